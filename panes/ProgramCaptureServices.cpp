#include "capture/AudioEnumerator.h"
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

    // The capture library's audio endpoint list.
    int GetAudioDeviceCount() override;
    HRESULT GetAudioDevice(int index, AudioDeviceChoices* device) override;
    HRESULT SetAudioFormatIndex(int device, int format) override;
};

int ProgramCapture::GetAudioDeviceCount()
{
    return AudioEnumerator::GetInstance().GetDeviceCount();
}

HRESULT ProgramCapture::GetAudioDevice(int index, AudioDeviceChoices* choices)
{
    std::shared_ptr<AudioDevice> device;
    const HRESULT hr = AudioEnumerator::GetInstance().GetDevice(index, &device);
    if (FAILED(hr)) {
        return hr;
    }
    choices->friendlyName = device->GetFriendlyName();
    choices->formats.clear();
    const AudioFormat* format = nullptr;
    for (int i = 0; SUCCEEDED(device->GetFormat(i, &format)); ++i) {
        choices->formats.push_back(format->name);
    }
    choices->currentFormat = device->GetCurrentFormatIndex();
    return S_OK;
}

HRESULT ProgramCapture::SetAudioFormatIndex(int index, int format)
{
    std::shared_ptr<AudioDevice> device;
    const HRESULT hr = AudioEnumerator::GetInstance().GetDevice(index, &device);
    return FAILED(hr) ? hr : device->SetCurrentFormatIndex(format);
}

} // namespace

CaptureServices& ProgramCaptureServices()
{
    static ProgramCapture capture;
    return capture;
}

} // namespace Quillmark
