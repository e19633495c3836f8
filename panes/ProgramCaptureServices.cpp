#include "capture/AudioEnumerator.h"
#include "capture/CPreview.h"
#include "capture/DShowPreview.h"
#include "capture/DeviceEnumeratorImpl.h"
#include "panes/CanvasObjectAdapter.h"
#include "panes/CanvasObjects.h"

namespace Quillmark {

namespace {

// The program's capture library. The file player is not part of the program yet: the pane runs
// without it.
class ProgramCapture final : public CaptureServices {
public:
    HRESULT CreateDrawingBoard(HWND window, HWND owner, ICanvasObject** object) override
    {
        return CreateCanvasObject<CPreview>(window, owner, object);
    }
    HRESULT CreatePlayer(HWND, HWND, IFilePlayerObject**) override { return E_NOTIMPL; }
    HRESULT CreateLiveCamera(HWND window, HWND owner, ILiveCameraObject** object) override
    {
        return CreateCanvasObject<DShowPreview>(window, owner, object);
    }
    IDeviceEnumerator* GetDeviceEnumerator() override { return DeviceEnumeratorImpl::GetInstance(); }
    HRESULT AddAudioChangeListener(IAudioChangeListener* listener) override
    {
        return AudioEnumerator::GetInstance().AddAudioChangeListener(listener);
    }
    HRESULT RemoveAudioChangeListener(IAudioChangeListener* listener) override
    {
        return AudioEnumerator::GetInstance().RemoveAudioChangeListener(listener);
    }
};

} // namespace

CaptureServices& ProgramCaptureServices()
{
    static ProgramCapture capture;
    return capture;
}

} // namespace Quillmark
