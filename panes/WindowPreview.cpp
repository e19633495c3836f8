#include "panes/WindowPreview.h"

namespace Quillmark {

HRESULT WindowPreview::Attach(void* host)
{
    m_window = static_cast<IWindow*>(host);
    return S_OK;
}

HRESULT WindowPreview::Detach()
{
    m_window = nullptr;
    return S_OK;
}

HRESULT WindowPreview::Initialize()
{
    return S_OK;
}

// The settings dialog, recording and the camera come with the canvas objects.
HRESULT WindowPreview::ShowSettingsDialog()
{
    return E_NOTIMPL;
}

HRESULT WindowPreview::StartRecording()
{
    return E_NOTIMPL;
}

HRESULT WindowPreview::StartPreview()
{
    return E_NOTIMPL;
}

// With no recording running there is nothing to stop.
HRESULT WindowPreview::StopRecording()
{
    return S_OK;
}

// The view and the annotation attributes belong to canvas objects that do not exist yet.
HRESULT WindowPreview::SetRotation(float)
{
    return S_OK;
}

HRESULT WindowPreview::SetZoom(float)
{
    return S_OK;
}

HRESULT WindowPreview::SetFillColor(const D2D1_COLOR_F*)
{
    return S_OK;
}

HRESULT WindowPreview::SetLineColor(const D2D1_COLOR_F*)
{
    return S_OK;
}

HRESULT WindowPreview::SetStrokeWidth(float)
{
    return S_OK;
}

HRESULT WindowPreview::SetFreeze(bool)
{
    return S_OK;
}

HRESULT WindowPreview::OnMainWindowMoved()
{
    return S_OK;
}

// Neither a recording nor the interval timer can run yet, so nothing is asked.
HRESULT WindowPreview::ConfirmStop(int)
{
    return S_OK;
}

HRESULT WindowPreview::SetMode(UiMode mode)
{
    m_mode = mode;
    return S_OK;
}

HRESULT WindowPreview::OnMouseEnter(D2D1_POINT_2F)
{
    return WindowApiHelpers::SetArrowCursor();
}

} // namespace Quillmark
