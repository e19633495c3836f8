// The pointer, keyboard and tool operations of a canvas, its done and redo lists, erasing and
// the copies of a selection: each takes the canvas lock and hands the work to the tool
// controller or the annotation document.
#include "canvas/DrawDevice.h"

#include "canvas/ShapeKind.h"
#include "common/Localization.h"
#include "common/UniqueHandle.h"

namespace Quillmark {

ToolSurface DrawDevice::Surface() const
{
    ToolSurface surface;
    surface.window = m_hwnd;
    surface.layer = m_pHwndCRT.Get();
    surface.scale = m_scale;
    surface.videoRect = m_videoRect;
    surface.font = &m_fontFormat;
    surface.d2dFactory = m_pD2DFactory.Get();
    surface.dwriteFactory = m_pDWriteFactory.Get();
    surface.textFormat = m_pTextFormat.Get();
    return surface;
}

HRESULT DrawDevice::OnMouseEnter(float, float)
{
    CriticalSectionLock lock(m_lock);
    m_mouseInside = TRUE;
    m_tools.Enter();
    Repaint(LayerChange::None);
    return S_OK;
}

HRESULT DrawDevice::OnMouseLeave()
{
    CriticalSectionLock lock(m_lock);
    m_tools.Leave();
    m_mouseInside = FALSE;
    Repaint(LayerChange::None);
    return S_OK;
}

HRESULT DrawDevice::OnLeftButtonDown(float x, float y)
{
    CriticalSectionLock lock(m_lock);
    m_tools.Press(Surface(), x, y);
    return S_OK;
}

HRESULT DrawDevice::OnMouseMove(float x, float y)
{
    return OnMouseMoveAlong({}, x, y);
}

HRESULT DrawDevice::OnMouseMoveAlong(const std::vector<D2D1_POINT_2F>& passed, float x, float y)
{
    CriticalSectionLock lock(m_lock);
    m_tools.Move(Surface(), passed, x, y);
    return S_OK;
}

HRESULT DrawDevice::OnLeftButtonUp(float x, float y)
{
    CriticalSectionLock lock(m_lock);
    return m_tools.Release(Surface(), x, y);
}

void DrawDevice::UpdateHoverCursor(D2D1_POINT_2F point)
{
    CriticalSectionLock lock(m_lock);
    m_tools.UpdateHoverCursor(Surface(), point);
}

BOOL DrawDevice::OnContextMenu(float screenX, float screenY)
{
    const POINT screen{static_cast<LONG>(screenX), static_cast<LONG>(screenY)};
    HWND owner = nullptr;
    {
        CriticalSectionLock lock(m_lock);
        POINT client = screen;
        ScreenToClient(m_hwnd, &client);
        const D2D1_POINT_2F window = PixelToWindowUnits(client);
        if (!m_tools.TextMenuAt(Surface(), window.x, window.y)) {
            return FALSE;
        }
        owner = m_hwnd;
    }
    // The menu's own message loop runs without the canvas lock, so frames go on meanwhile. A
    // choice comes back as a command to the canvas window.
    const MenuHandle menu(CreatePopupMenu());
    if (!menu) {
        return FALSE;
    }
    const struct {
        UINT command;
        const wchar_t* key;
    } items[] = {
        {TextEditCopy, L"lqW-xM-9jm.title"},
        {TextEditPaste, L"zlr-uF-yTw.title"},
        {TextEditCut, L"LVH-vr-clz.title"},
    };
    for (const auto& item : items) {
        AppendMenuW(menu.Get(), MF_STRING, item.command, Localize(item.key).c_str());
    }
    TrackPopupMenu(menu.Get(), TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr);
    return TRUE;
}

HRESULT DrawDevice::OnEditCommand(UINT command)
{
    CriticalSectionLock lock(m_lock);
    return m_tools.EditCommand(Surface(), command);
}

HRESULT DrawDevice::OnChar(UINT character)
{
    CriticalSectionLock lock(m_lock);
    m_tools.Character(Surface(), character);
    return S_OK;
}

HRESULT DrawDevice::OnKeyDown(UINT virtualKey)
{
    CriticalSectionLock lock(m_lock);
    m_tools.Key(Surface(), virtualKey);
    return S_OK;
}

HRESULT DrawDevice::SetTool(int32_t tool)
{
    CriticalSectionLock lock(m_lock);
    m_tools.SetTool(Surface(), static_cast<ShapeKind>(tool));
    return S_OK;
}

HRESULT DrawDevice::SetLineColor(const D2D1_COLOR_F* color)
{
    CriticalSectionLock lock(m_lock);
    return m_tools.SetLineColor(color);
}

HRESULT DrawDevice::SetFillColor(const D2D1_COLOR_F* color)
{
    CriticalSectionLock lock(m_lock);
    return m_tools.SetFillColor(color);
}

HRESULT DrawDevice::SetStrokeWidth(float width)
{
    CriticalSectionLock lock(m_lock);
    return m_tools.SetStrokeWidth(width);
}

HRESULT DrawDevice::SetOperationText(const std::wstring& text)
{
    CriticalSectionLock lock(m_lock);
    return m_tools.SetOperationText(text);
}

HRESULT DrawDevice::Undo()
{
    return StepHistory(&ToolController::Undo);
}

HRESULT DrawDevice::Redo()
{
    return StepHistory(&ToolController::Redo);
}

HRESULT DrawDevice::StepHistory(HRESULT (ToolController::*step)())
{
    CriticalSectionLock lock(m_lock);
    const HRESULT hr = (m_tools.*step)();
    if (SUCCEEDED(hr)) {
        Redraw();
    }
    return hr;
}

HRESULT DrawDevice::EraseAll()
{
    CriticalSectionLock lock(m_lock);
    return m_tools.EraseAll(Surface());
}

void DrawDevice::DuplicateSelection()
{
    CriticalSectionLock lock(m_lock);
    m_tools.DuplicateSelection(Surface());
}

void DrawDevice::CutSelection()
{
    CriticalSectionLock lock(m_lock);
    m_tools.CutSelection(Surface());
}

HRESULT DrawDevice::CopyRegionToBitmap(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** region, ID2D1Bitmap* source)
{
    CriticalSectionLock lock(m_lock);
    return m_tools.CopyRegionToBitmap(target, region, source);
}

HRESULT DrawDevice::CopySelectionOffscreen(ID2D1Bitmap** region)
{
    CriticalSectionLock lock(m_lock);
    return m_tools.CopySelectionOffscreen(region);
}

void DrawDevice::SaveSelectionToFile(const std::wstring& path)
{
    CriticalSectionLock lock(m_lock);
    m_tools.SaveSelectionToFile(path);
}

} // namespace Quillmark
