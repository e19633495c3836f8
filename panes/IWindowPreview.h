#pragma once

#include <d2d1.h>

#include "common/CommandId.h"
#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IWindowPreview, "CAE8CC49-4215-4732-BE2A-743DFA8D8A4E",
                               0xcae8cc49, 0x4215, 0x4732, 0xbe, 0x2a, 0x74, 0x3d, 0xfa, 0x8d, 0x8a, 0x4e)

// The preview pane as the application's command router drives it: recording, the view of the
// live camera, the annotation attributes of all three canvases, freezing and the modes.
struct IWindowPreview : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ShowSettingsDialog() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartRecording() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopRecording() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRotation(float degrees) = 0;
    // Accepted from 1.0 to 4.0.
    virtual HRESULT STDMETHODCALLTYPE SetZoom(float factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F* color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F* color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) = 0;
    // Asked before a change to playback or drawing: S_FALSE when the user keeps a running
    // recording or interval timer, which refuses the change; S_OK when the pane agrees.
    virtual HRESULT STDMETHODCALLTYPE ConfirmStop(int reserved) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMode(Quillmark::UiMode mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFreeze(bool freeze) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMainWindowMoved() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartPreview() = 0;
};

namespace Quillmark {

// The preview pane's interface of an object, typically its message handler; E_NOINTERFACE
// from anything else, E_POINTER for no object.
inline HRESULT QueryWindowPreviewInterface(IUnknown* object, IWindowPreview** preview)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    return object->QueryInterface(__uuidof(IWindowPreview), reinterpret_cast<void**>(preview));
}

} // namespace Quillmark
