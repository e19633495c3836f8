#include "capture/DeviceEnumeratorImpl.h"
#include "panes/CanvasObjects.h"

namespace Quillmark {

namespace {

// The program's camera list. The canvas objects and the audio endpoint list are not part of
// the program yet: the pane runs without canvas objects and hears of no audio change.
class ProgramCapture final : public CaptureServices {
public:
    HRESULT CreateDrawingBoard(HWND, HWND, ICanvasObject**) override { return E_NOTIMPL; }
    HRESULT CreatePlayer(HWND, HWND, IFilePlayerObject**) override { return E_NOTIMPL; }
    HRESULT CreateLiveCamera(HWND, HWND, ILiveCameraObject**) override { return E_NOTIMPL; }
    IDeviceEnumerator* GetDeviceEnumerator() override { return DeviceEnumeratorImpl::GetInstance(); }
    HRESULT AddAudioChangeListener(IAudioChangeListener*) override { return E_NOTIMPL; }
    HRESULT RemoveAudioChangeListener(IAudioChangeListener*) override { return E_NOTIMPL; }
};

} // namespace

CaptureServices& ProgramCaptureServices()
{
    static ProgramCapture capture;
    return capture;
}

} // namespace Quillmark
