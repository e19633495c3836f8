/*
 * Gives the panes one object through which they create capture objects and reach the device lists.
 * The three creation calls differ only in the class they hand to CreateCanvasObject, and the
 * device calls go on to the capture library's singletons, so the object keeps no state of its own.
 * For audio it turns the enumerator's device objects into plain values in an AudioDeviceChoices
 * and takes a choice back as a device index and a format index.
 */
#include "capture/AudioEnumerator.h"
#include "capture/CPreview.h"
#include "capture/DShowPlay.h"
#include "capture/DShowPreview.h"
#include "capture/DeviceEnumeratorImpl.h"
#include "panes/CanvasObjectAdapter.h"
#include "panes/CanvasObjects.h"

namespace Quillmark {

namespace {

// The program's capture library: the drawing board, the file player and the live camera.
class ProgramCapture final : public CaptureServices {
public:
    HRESULT CreateDrawingBoard(HWND window, HWND owner, ICanvasObject** object) override
    {
        return CreateCanvasObject<CPreview>(window, owner, object);
    }
    HRESULT CreatePlayer(HWND window, HWND owner, IFilePlayerObject** object) override
    {
        return CreateCanvasObject<DShowPlay>(window, owner, object);
    }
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
    // Holds a share of the device for the whole call, so it outlives the reads below even if the
    // enumerator drops it meanwhile.
    std::shared_ptr<AudioDevice> device;
    const HRESULT hr = AudioEnumerator::GetInstance().GetDevice(index, &device);
    // Returns before choices is touched, so a refused index leaves the caller's contents as they
    // were.
    if (FAILED(hr)) {
        return hr;
    }
    choices->friendlyName = device->GetFriendlyName();
    choices->formats.clear();
    const AudioFormat* format = nullptr;
    // The first index that GetFormat refuses ends the list: with three formats, 0, 1 and 2 are
    // copied and 3 stops the loop. A name's place is thus its format index.
    for (int i = 0; SUCCEEDED(device->GetFormat(i, &format)); ++i) {
        choices->formats.push_back(format->name);
    }
    choices->currentFormat = device->GetCurrentFormatIndex();
    choices->endpointId = device->GetEndpointId();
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
    // Built on the first call and shared by later ones; callers get a reference and must not
    // delete it.
    static ProgramCapture capture;
    return capture;
}

} // namespace Quillmark
