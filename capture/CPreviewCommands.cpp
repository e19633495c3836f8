// The canvas object's facade: the preview pane's drawing, view and pointer commands, passed to
// the DrawDevice with their arguments unchanged.
#include "capture/CPreview.h"

namespace Quillmark {

// Forwards the canvas commands of the pane to m_drawDevice, which holds the drawing state they act
// on. Two result conventions run side by side: some methods return the device's HRESULT, while the
// others, such as Undo and SetTool, return S_OK whatever the device did, so success there proves
// only that the call was made. The zoom pair may go to HardwareZoom instead, and OpenPicture
// closes the current source first. No method here takes m_objectLock itself.
HRESULT CPreview::SetRotation(float degrees)
{
    return m_drawDevice.SetRotation(degrees);
}

HRESULT CPreview::SetZoom(float factor)
{
    return m_drawDevice.SetZoom(factor);
}

HRESULT CPreview::ZoomOut(bool pressed)
{
    // m_hardwareZoom is read anew on each call, press and release alike, and picks the route;
    // direction 1 is out, and ZoomIn passes 0.
    return m_hardwareZoom != 0 ? HardwareZoom(1, pressed) : m_drawDevice.ZoomOutHold(pressed);
}

HRESULT CPreview::ZoomIn(bool pressed)
{
    return m_hardwareZoom != 0 ? HardwareZoom(0, pressed) : m_drawDevice.ZoomInHold(pressed);
}

HRESULT CPreview::SetFillColor(const D2D1_COLOR_F* color)
{
    return m_drawDevice.SetFillColor(color);
}

HRESULT CPreview::SetLineColor(const D2D1_COLOR_F* color)
{
    return m_drawDevice.SetLineColor(color);
}

HRESULT CPreview::SetStrokeWidth(float width)
{
    return m_drawDevice.SetStrokeWidth(width);
}

HRESULT CPreview::SetFlipHorizontal(bool on)
{
    return m_drawDevice.SetFlipHorizontal(on ? TRUE : FALSE);
}

HRESULT CPreview::SetFlipVertical(bool on)
{
    return m_drawDevice.SetFlipVertical(on ? TRUE : FALSE);
}

HRESULT CPreview::SaveSnapshot(const std::wstring& folder)
{
    return m_drawDevice.SaveSnapshot(folder);
}

HRESULT CPreview::OpenPicture(const std::wstring& path)
{
    // Closed before the path is tried, as the camera and media file opens do, so a picture that
    // fails to load still leaves the former source closed.
    CloseCamera();
    return m_drawDevice.ShowPicture(path);
}

HRESULT CPreview::ImportPicture(const std::wstring& path)
{
    // Unlike OpenPicture, this leaves an open camera or file reader running.
    return m_drawDevice.ImportPicture(path);
}

HRESULT CPreview::ExportPicture(const std::wstring& path)
{
    return m_drawDevice.ExportPicture(path);
}

HRESULT CPreview::SetFreeze(bool freeze)
{
    // Leaves m_readingEnabled alone, so freezing is separate from PauseReading.
    return m_drawDevice.SetFreeze(freeze);
}

HRESULT CPreview::OnMouseEnter(float x, float y)
{
    return m_drawDevice.OnMouseEnter(x, y);
}

HRESULT CPreview::OnMouseLeave()
{
    return m_drawDevice.OnMouseLeave();
}

HRESULT CPreview::OnLeftButtonDown(float x, float y)
{
    m_drawDevice.OnLeftButtonDown(x, y);
    return S_OK;
}

HRESULT CPreview::OnLeftButtonUp(float x, float y)
{
    m_drawDevice.OnLeftButtonUp(x, y);
    return S_OK;
}

HRESULT CPreview::OnMouseMove(float x, float y)
{
    m_drawDevice.OnMouseMove(x, y);
    return S_OK;
}

HRESULT CPreview::OnMouseMoveAlong(const std::vector<D2D1_POINT_2F>& passed, float x, float y)
{
    m_drawDevice.OnMouseMoveAlong(passed, x, y);
    return S_OK;
}

HRESULT CPreview::OnContextMenu(POINT point)
{
    // Only the number type changes, with no offset or scale: (120, 45) arrives as 120.0f, 45.0f.
    m_drawDevice.OnContextMenu(static_cast<float>(point.x), static_cast<float>(point.y));
    return S_OK;
}

HRESULT CPreview::OnEditCommand(int command)
{
    // A negative command wraps in the cast: -1 arrives as 4294967295.
    m_drawDevice.OnEditCommand(static_cast<UINT>(command));
    return S_OK;
}

// The unnamed second argument is dropped, so each call passes the character on once whatever that
// argument holds.
HRESULT CPreview::OnChar(UINT character, UINT)
{
    return m_drawDevice.OnChar(character);
}

HRESULT CPreview::OnKeyDown(UINT virtualKey)
{
    return m_drawDevice.OnKeyDown(virtualKey);
}

HRESULT CPreview::Undo()
{
    m_drawDevice.Undo();
    return S_OK;
}

HRESULT CPreview::Redo()
{
    m_drawDevice.Redo();
    return S_OK;
}

HRESULT CPreview::SetTool(int tool)
{
    m_drawDevice.SetTool(tool);
    return S_OK;
}

HRESULT CPreview::EraseAll()
{
    m_drawDevice.EraseAll();
    return S_OK;
}

HRESULT CPreview::DuplicateSelection()
{
    m_drawDevice.DuplicateSelection();
    return S_OK;
}

HRESULT CPreview::CutSelection()
{
    m_drawDevice.CutSelection();
    return S_OK;
}

HRESULT CPreview::SetTextFont(FontFormat font)
{
    return m_drawDevice.SetTextFont(font);
}

HRESULT CPreview::SetPageColor(float r, float g, float b, float a)
{
    return m_drawDevice.SetPageColor(r, g, b, a);
}

HRESULT CPreview::SetBackgroundColor(float r, float g, float b, float a)
{
    return m_drawDevice.SetBackgroundColor(r, g, b, a);
}

// Does nothing and reports success, so a caller can't tell it from a completed command.
HRESULT CPreview::ReservedCanvasCall()
{
    return S_OK;
}

HRESULT CPreview::SetOperationText(const std::wstring& text)
{
    return m_drawDevice.SetOperationText(text);
}

// The four arguments are ignored, whatever their values.
HRESULT CPreview::ReservedCanvasCommand(int, int, int, int)
{
    return S_OK;
}

} // namespace Quillmark
