/*
 * Links a camera to the canvas. Opening a camera passes this object to the capture device as its
 * callback; the format callback keeps the video format and sizes the canvas, and the sample
 * callback checks each frame against that kept format before drawing it. Until a format has been
 * kept, samples are not drawn. While a recording runs, samples also drive its clock, and both
 * closing the camera and destroying the object end it. The camera settings fetch the control
 * interface anew on each call, so no reference outlives the camera it came from.
 */
#include "capture/DShowPreview.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <uuids.h>

#include "capture/CCpatureDevice.h"
#include "capture/DeviceEnumeratorImpl.h"
#include "capture/ExtensionUnit.h"
#include "common/Log.h"

namespace Quillmark {

namespace {

// The power-line frequency property of IAMVideoProcAmp.
constexpr long kPowerLineFrequency = 13;

// The brightness as the tip shows it: the value's place in the range mapped onto -3..3, drawn
// to the whole number when within 0.1 of it.
float BrightnessShown(LONG value, LONG minimum, LONG maximum)
{
    // An empty range would divide by zero below; it is shown as the middle, 0.
    if (maximum == minimum) {
        return 0.0f;
    }
    // In a range of 0 to 255, 200 gives 200 * 6 / 255 - 3 = 1.71 and stays as it is, while 209
    // gives 1.92 and becomes 2.
    float shown = static_cast<float>(value - minimum) * 6 / static_cast<float>(maximum - minimum) - 3;
    const float whole = std::trunc(shown);
    const float fraction = std::fabs(shown) - std::fabs(whole);
    if (fraction >= 0.9f) {
        // The sign comes from shown, since whole is 0 for anything between -1 and 1: 0.95 must go
        // to 1 and -0.95 to -1.
        shown = shown > 0 ? whole + 1 : whole - 1;
    } else if (fraction <= 0.1f) {
        shown = whole;
    }
    return shown;
}

} // namespace

HRESULT DShowPreview::CreateInstance(HWND canvasWindow, HWND ownerWindow, DShowPreview** out)
{
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return HandOut(new (std::nothrow) DShowPreview(canvasWindow, ownerWindow), out);
}

DShowPreview::DShowPreview(HWND canvasWindow, HWND ownerWindow)
    : CPreview(canvasWindow, ownerWindow),
      m_sampleEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_recordingEndEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
}

DShowPreview::~DShowPreview()
{
    // The writer thread works on this object: it ends before the object does.
    EndRecording();
    if (m_aviWriter) {
        m_aviWriter->Close();
    }
}

HRESULT STDMETHODCALLTYPE DShowPreview::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    if (iid == __uuidof(IVantrixCamCallback)) {
        *object = static_cast<IVantrixCamCallback*>(this);
        // The caller receives a reference of its own and has to release it.
        AddRef();
        return S_OK;
    }
    return CPreview::QueryInterface(iid, object);
}

HRESULT DShowPreview::OpenCamera(int videoIndex, int audioIndex)
{
    ComPtr<IDeviceInfo> device;
    const HRESULT hr = DeviceEnumeratorImpl::GetInstance()->GetDevice(videoIndex, true, &device);
    if (FAILED(hr)) {
        return hr;
    }
    m_capability = 1;
    IsSupportedCamera(device->GetDevicePath().c_str());
    const int opened = OpenCaptureDevice(videoIndex, audioIndex, this);
    WriteLog("OpenCamera:ret = %d", opened);
    // The result is a plain int with 0 for success, so FAILED would let positive error codes pass.
    if (opened != 0) {
        return E_FAIL;
    }
    Notify(NotifyDeviceOpened, 1);
    return S_OK;
}

HRESULT DShowPreview::CloseCamera()
{
    Notify(NotifyDeviceOpened, 0);
    m_drawDevice.SetVideoActive(FALSE);
    // The recording ends while the capture device is still open, and StopRecord returns only after
    // the writer thread has been joined.
    if (m_recording) {
        StopRecord();
    }
    const int closed = CloseCaptureDevice();
    WriteLog("CloseCamera:ret = %d", closed);
    return S_OK;
}

HRESULT DShowPreview::SetAudioDevice(const std::wstring& endpointId)
{
    std::lock_guard<std::mutex> hold(m_audioDeviceLock);
    m_audioEndpointId = endpointId;
    return S_OK;
}

std::wstring DShowPreview::AudioEndpointId()
{
    std::lock_guard<std::mutex> hold(m_audioDeviceLock);
    // The copy is made before the lock is let go, so a change from another thread cannot touch the
    // string the caller holds.
    return m_audioEndpointId;
}

HRESULT STDMETHODCALLTYPE DShowPreview::OnVideoFormat(GUID subtype, const VIDEOINFOHEADER* format)
{
    if (format != nullptr) {
        // A copy, so later samples do not depend on the caller's memory. A null format leaves the
        // previous one in place.
        m_videoFormat = std::make_unique<VIDEOINFOHEADER>(*format);
    }
    if (subtype == MEDIASUBTYPE_RGB24 || subtype == MEDIASUBTYPE_RGB32 || subtype == MEDIASUBTYPE_RGB565 ||
        subtype == MEDIASUBTYPE_RGB555) {
        // These store their rows bottom-up.
        m_drawDevice.SetSourceFlip(FALSE, TRUE);
    }
    m_drawDevice.SetVideoActive(TRUE);
    HRESULT hr = S_OK;
    if (m_videoFormat) {
        const LONG width = m_videoFormat->bmiHeader.biWidth;
        const LONG height = m_videoFormat->bmiHeader.biHeight;
        // The height is negative for top-down frames, hence the absolute value here and in
        // OnSample.
        hr = SetFrameSize(width, std::abs(height));
        WriteLog("Preview Resolution:%d X %d", static_cast<int>(width), static_cast<int>(height));
    }
    // The capture device's lock is held: these take their references under it again.
    ComPtr<IAMCameraControl> camera;
    ComPtr<IAMVideoProcAmp> amplifier;
    GetCaptureCameraControl(&camera);
    GetCaptureVideoProcAmp(&amplifier);
    ReadCameraRanges(camera.Get(), amplifier.Get());
    return hr;
}

HRESULT STDMETHODCALLTYPE DShowPreview::OnAudioFormat(const WAVEFORMATEX* format)
{
    if (format == nullptr) {
        return E_POINTER;
    }
    m_audioFormat = std::make_unique<WAVEFORMATEX>(*format);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DShowPreview::OnSample(BYTE* buffer, long length, GUID majorType, GUID subtype, double)
{
    // Runs before the drawing checks, so sound samples and frames that are not drawn also move the
    // recording time on; only video samples wake the writer thread.
    if (m_recording) {
        KeepRecordingClock(majorType == MEDIATYPE_Video);
    }
    if (majorType != MEDIATYPE_Video || m_active == 0 || !m_videoFormat || buffer == nullptr) {
        return S_OK;
    }
    // The canvas reads width x height 4-byte pixels: only 32-bit RGB frames that fill them are
    // drawn (a renderer may hand other types; a short buffer would be read past its end).
    const LONG width = m_videoFormat->bmiHeader.biWidth;
    const LONG height = std::abs(m_videoFormat->bmiHeader.biHeight);
    // 4LL makes the product 64-bit, so large sizes do not overflow; 1920 x 1080 needs 8,294,400
    // bytes.
    const long long needed = 4LL * width * height;
    if (subtype != MEDIASUBTYPE_RGB32 || width <= 0 || length < needed) {
        return S_OK;
    }
    m_drawDevice.DrawFrame(buffer, static_cast<size_t>(length), static_cast<UINT32>(width) * 4);
    return S_OK;
}

HRESULT DShowPreview::SetPowerLineFrequency(int value)
{
    ComPtr<IAMVideoProcAmp> amplifier;
    // Without the control the setting is skipped and still reported as success.
    if (GetCaptureVideoProcAmp(&amplifier) != 0) {
        return S_OK;
    }
    return amplifier->Set(kPowerLineFrequency, value, VideoProcAmp_Flags_Manual);
}

HRESULT DShowPreview::SetBrightness(int percent)
{
    ComPtr<IAMVideoProcAmp> amplifier;
    if (GetCaptureVideoProcAmp(&amplifier) != 0) {
        return S_OK;
    }
    const LONG minimum = m_brightness.minimum;
    const LONG maximum = m_brightness.maximum;
    // An empty range leaves one value to set: its minimum.
    const LONG value = minimum + (maximum - minimum) * percent / 100;
    const HRESULT hr = amplifier->Set(VideoProcAmp_Brightness, value, VideoProcAmp_Flags_Manual);
    wchar_t shown[32];
    std::swprintf(shown, 32, L"%.1f", static_cast<double>(BrightnessShown(value, minimum, maximum)));
    SendBrightnessTip(shown);
    return hr;
}

HRESULT DShowPreview::SetAutoFocus(bool on)
{
    ComPtr<IAMCameraControl> camera;
    if (GetCaptureCameraControl(&camera) != 0) {
        return S_OK;
    }
    return SetFocusMode(camera.Get(), on);
}

HRESULT DShowPreview::ExtensionUnitProperty(GUID propertySet, ULONG propertyId, ULONG nodeId, void* data,
                                            ULONG dataSize, bool get)
{
    ComPtr<IKsControl> control;
    // Unlike the setters above, this reports a failure, because a caller reading a property would
    // otherwise take its unfilled data for an answer.
    if (GetCaptureKsControl(&control) != 0) {
        return -1;
    }
    return ExtensionUnitRequest(control.Get(), propertySet, propertyId, nodeId, get, data, dataSize);
}

} // namespace Quillmark
