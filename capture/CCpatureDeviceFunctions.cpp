// The live camera object's way in to the one capture device of the process: opening and
// closing a camera of the camera list, the capture's start and stop, the format, the frame
// counts, the camera's interfaces and controls, and the log file.
//
// Threads: as the device's (CCpatureDevice.h): opens on the preview pane's start-up thread or the
// user-interface thread, everything else on the user-interface thread.
#include "capture/CCpatureDevice.h"

#include <cstdio>
#include <string>

#include "capture/DeviceEnumeratorImpl.h"

namespace Quillmark {

namespace {

// The capture device of the process, made before the program starts and destroyed at exit.
CCpatureDevice g_captureDevice;

} // namespace

int OpenCaptureDevice(int videoIndex, int audioIndex, IVantrixCamCallback* callback)
{
    // The caller's apartment, or a new one on a thread without COM.
    CoInitialize(nullptr);
    IDeviceEnumerator* cameras = DeviceEnumeratorImpl::GetInstance();
    ComPtr<IDeviceInfo> video;
    if (FAILED(cameras->GetDevice(videoIndex, true, &video))) {
        return -1;
    }
    // The camera list keeps no audio devices, so no audio device is passed.
    ComPtr<IDeviceInfo> audio;
    cameras->GetDevice(audioIndex, false, &audio);
    return SUCCEEDED(g_captureDevice.Open(callback, video.Get(), audio.Get())) ? 0 : -1;
}

int CloseCaptureDevice()
{
    return g_captureDevice.Close();
}

int GetCaptureCameraControl(IAMCameraControl** control)
{
    return SUCCEEDED(QueryCaptureCameraControl(control)) ? 0 : -1;
}

int GetCaptureVideoProcAmp(IAMVideoProcAmp** amplifier)
{
    return SUCCEEDED(QueryCaptureVideoProcAmp(amplifier)) ? 0 : -1;
}

int GetCaptureKsControl(IKsControl** control)
{
    return SUCCEEDED(QueryCaptureKsControl(control)) ? 0 : -1;
}

HRESULT InitCaptureDevice()
{
    return InitCaptureDeviceWithCallback(nullptr);
}

HRESULT InitCaptureDeviceWithCallback(IVantrixCamCallback* callback)
{
    CoInitialize(nullptr);
    const HRESULT hr = g_captureDevice.EnumerateDevices();
    return FAILED(hr) ? hr : g_captureDevice.OpenFirstDevice(callback);
}

void SetCaptureModuleInstance(HINSTANCE instance)
{
    DeviceEnumeratorImpl::SetNotifierModule(instance);
}

HRESULT StartCaptureDeviceCapture()
{
    g_captureDevice.StopPreview();
    return g_captureDevice.StartCapture() ? S_OK : E_FAIL;
}

HRESULT StopCaptureDeviceCapture()
{
    if (!g_captureDevice.StopCapture()) {
        return E_FAIL;
    }
    return g_captureDevice.BuildPreviewGraph() && g_captureDevice.StartPreview() ? S_OK : E_FAIL;
}

HRESULT ChangeCaptureFormat(const AM_MEDIA_TYPE* type)
{
    return g_captureDevice.ChangeFormat(type);
}

HRESULT GetCaptureStreamConfig(IAMStreamConfig** config)
{
    return g_captureDevice.GetStreamConfig(config);
}

void GetCaptureFrameCounts(long* dropped, long* notDropped)
{
    g_captureDevice.GetFrameCounts(dropped, notDropped);
}

HRESULT QueryCaptureCameraControl(IAMCameraControl** control)
{
    return g_captureDevice.QueryCaptureFilter(IID_IAMCameraControl, reinterpret_cast<void**>(control));
}

HRESULT QueryCaptureVideoProcAmp(IAMVideoProcAmp** amplifier)
{
    return g_captureDevice.QueryCaptureFilter(IID_IAMVideoProcAmp, reinterpret_cast<void**>(amplifier));
}

HRESULT QueryCaptureKsControl(IKsControl** control)
{
    return g_captureDevice.QueryCaptureFilter(IID_IKsControl, reinterpret_cast<void**>(control));
}

HRESULT SetCaptureFocus(long value)
{
    return g_captureDevice.SetFocus(value);
}

HRESULT TriggerCaptureStill()
{
    return g_captureDevice.TriggerStill();
}

HRESULT WriteCaptureRegister(USHORT address, BYTE value)
{
    return g_captureDevice.WriteRegister(address, value);
}

HRESULT ReadCaptureRegister(USHORT address, BYTE* value)
{
    return g_captureDevice.ReadRegister(address, value);
}

HRESULT WriteCaptureLogFile(const wchar_t* text)
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || text == nullptr) {
        return E_FAIL;
    }
    const std::wstring path = std::wstring(folder) + L"USB_Microscope_log.txt";
    FILE* file = _wfopen(path.c_str(), L"w+,ccs=utf-8");
    if (file == nullptr) {
        return E_FAIL;
    }
    fputws(text, file);
    fclose(file);
    return S_OK;
}

} // namespace Quillmark
