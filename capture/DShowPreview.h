#pragma once

#include <memory>

#include <windows.h>

#include "capture/CPreview.h"
#include "capture/IVantrixCamCallback.h"

namespace Quillmark {

// The canvas object of live mode: opens the chosen camera through the capture device with
// itself as the frame callback, draws the camera's frames on its DrawDevice, and sets the
// camera's brightness, focus, power-line frequency and extension-unit properties.
//
// Threads: OnVideoFormat runs on the thread that opens the camera, inside the capture device's
// lock, before frames flow; OnSample on the capture graph's streaming thread, without a lock of
// its own (the DrawDevice takes the canvas lock), reading the kept format, which changes only
// while no graph runs; everything else on the user-interface thread (the first open on the
// preview pane's start-up thread).
class DShowPreview final : public IVantrixCamCallback, public CPreview {
public:
    static HRESULT CreateInstance(HWND canvasWindow, HWND ownerWindow, DShowPreview** out);

    // IVantrixCamCallback answers that base; every other identifier is CPreview's.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return CPreview::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return CPreview::Release(); }

    HRESULT STDMETHODCALLTYPE OnVideoFormat(GUID subtype, const VIDEOINFOHEADER* format) override;
    HRESULT STDMETHODCALLTYPE OnAudioFormat(const WAVEFORMATEX* format) override;
    // Draws 32-bit RGB frames that fill the kept format's size while the object is active.
    HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, GUID majorType, GUID subtype,
                                       double sampleTime) override;

    // Opens camera videoIndex of the camera list; posts NotifyDeviceOpened (1) on success. The
    // camera list's failure (E_INVALIDARG past its end) or E_FAIL, with nothing posted.
    HRESULT OpenCamera(int videoIndex, int audioIndex);
    // Posts NotifyDeviceOpened (0) and closes the capture device; the hardware-zoom flag stays.
    HRESULT CloseCamera() override;
    HRESULT SetAudioDevice(int index);
    // The "VideoFlicker" setting (0 off, 1 50 Hz, 2 60 Hz) as the camera's power-line frequency.
    HRESULT SetPowerLineFrequency(int value);
    // Brightness in percent of the camera's range, with its tip (-3.0 to 3.0).
    HRESULT SetBrightness(int percent) override;
    HRESULT SetAutoFocus(bool on) override;
    // -1 without an open camera that has an IKsControl.
    HRESULT ExtensionUnitProperty(GUID propertySet, ULONG propertyId, ULONG nodeId, void* data, ULONG dataSize,
                                  bool get) override;

    int AudioDeviceIndex() const { return m_audioDeviceIndex; }

private:
    DShowPreview(HWND canvasWindow, HWND ownerWindow) : CPreview(canvasWindow, ownerWindow) {}
    ~DShowPreview() override = default;

    std::unique_ptr<VIDEOINFOHEADER> m_videoFormat;
    std::unique_ptr<WAVEFORMATEX> m_audioFormat;
    int m_audioDeviceIndex = 0;
};

} // namespace Quillmark
