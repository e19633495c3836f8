#include "capture/CPreview.h"

#include <cstdio>
#include <iterator>
#include <new>

#include "capture/DirectShowDefinitions.h"
#include "capture/SourceReaderCallback.h"
#include "capture/SupportedCameraIds.h"
#include "capture/ExtensionUnit.h"
#include "common/AppDirectory.h"
#include "common/Localization.h"

namespace Quillmark {

namespace {

struct ZoomCommand {
    ULONG command;
    const wchar_t* tip; // null: no tip
    const wchar_t* image;
    int imageId;
};

constexpr ZoomCommand kZoomCommands[] = {
    {0x010000A1, L"Zoom In", L"Resources\\button_zoom_in.png", 239},
    {0x010000A2, L"Zoom Out", L"Resources\\button_zoom_out.png", 240},
    {0x010000C1, nullptr, nullptr, 0},
};

} // namespace

HRESULT CPreview::CreateInstance(HWND canvasWindow, HWND ownerWindow, CPreview** out)
{
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return HandOut(new (std::nothrow) CPreview(canvasWindow, ownerWindow), out);
}

CPreview::CPreview(HWND canvasWindow, HWND ownerWindow)
    : m_platform(&SystemMediaPlatform()),
      m_canvasWindow(canvasWindow),
      m_ownerWindow(ownerWindow),
      m_sampleQueueEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_pacingEnd(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    // A seek's move is made on the reader's side after its calls have returned: one that fails
    // there is told to the owner, as a failed resume is.
    m_readerReads.TellFailedMoves([this](HRESULT failure) { PostError(failure); });
}

CPreview::~CPreview()
{
    CPreview::CloseCamera();
    if (m_readerAskThread) {
        m_readerAsksEnd = true;
        // The end changes no count the thread waits on, so a wake between its look at the end
        // and its wait would be lost: it is woken until it has gone.
        do {
            WakeByAddressAll(&m_readerAsksPut);
        } while (WaitForSingleObject(m_readerAskThread.Get(), 10) == WAIT_TIMEOUT);
    }
    m_drawDevice.ReleaseResources();
}

HRESULT STDMETHODCALLTYPE CPreview::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IReaderCallBack)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IReaderCallBack*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CPreview::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_referenceCount));
}

ULONG STDMETHODCALLTYPE CPreview::Release()
{
    const LONG count = InterlockedDecrement(&m_referenceCount);
    if (count == 0) {
        delete this;
    }
    return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE CPreview::OnFlush(DWORD, void* context)
{
    if (context == nullptr) {
        const ReaderRequests::Callback answer(m_soundReads, ReaderRequests::Answer::Flush);
        return S_OK;
    }
    // The move this answer may make waits until a frame being shown on another of the reader's
    // threads has been shown, so that no frame handed out before the move is shown after it: a
    // frame is checked against the moves and shown under the object lock, and one checked since
    // the move was asked is not shown. The lock is not held over the move: the reader's calls
    // there may wait for its other threads, whose callbacks take the lock.
    {
        CriticalSectionLock shown(m_objectLock);
    }
    const ReaderRequests::Callback answer(m_readerReads, ReaderRequests::Answer::Flush);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPreview::OnEvent(DWORD, IMFMediaEvent*, void* context)
{
    const ReaderRequests::Callback answer(RequestsOf(context), ReaderRequests::Answer::Event);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPreview::GetParameters(DWORD*, DWORD*)
{
    return E_NOTIMPL;
}

HRESULT CPreview::Initialize()
{
    m_videoContext = 1;
    HRESULT hr = SourceReaderCallback::CreateInstance(this, &m_videoContext, &m_videoCallback);
    if (SUCCEEDED(hr)) {
        hr = SourceReaderCallback::CreateInstance(this, nullptr, &m_audioCallback);
    }
    if (SUCCEEDED(hr)) {
        m_readerAskThread.Reset(CreateThread(nullptr, 0, ReaderAskThread, this, 0, nullptr));
        if (!m_readerAskThread) {
            hr = HRESULT_FROM_WIN32(GetLastError());
        }
    }
    if (SUCCEEDED(hr)) {
        hr = m_drawDevice.CreateDeviceResources(m_canvasWindow);
        // Under Wine only the window's own thread makes the window's target; an object made on
        // another thread (the preview pane's start-up thread) gets it at its first repaint there.
        if (hr == RPC_E_WRONG_THREAD) {
            hr = S_OK;
        }
    }
    return hr;
}

HRESULT CPreview::ReleaseCallbacks()
{
    m_videoCallback = nullptr;
    m_audioCallback = nullptr;
    return S_OK;
}

HRESULT CPreview::SetActive(bool active, const D2D1_COLOR_F* pageColour, bool dropFrames)
{
    m_active = active ? 1 : 0;
    m_drawDevice.SetActive(active, pageColour, dropFrames);
    return S_OK;
}

HRESULT CPreview::SetFrameSize(int width, int height)
{
    return m_drawDevice.SetFrameSize(static_cast<UINT32>(width), static_cast<UINT32>(height));
}

HRESULT CPreview::Repaint()
{
    return m_drawDevice.ShowAtWindowSize();
}

int CPreview::Notify(unsigned code, LPARAM value)
{
    if (m_ownerWindow != nullptr) {
        PostMessageW(m_ownerWindow, WM_COMMAND, MAKEWPARAM(NotifyCommand, code), value);
    }
    return 0;
}

void CPreview::SendTip()
{
    if (m_ownerWindow != nullptr) {
        SendMessageW(m_ownerWindow, WM_COMMAND, MAKEWPARAM(NotifyCommand, NotifyTip), reinterpret_cast<LPARAM>(&m_tip));
    }
}

void CPreview::SendBrightnessTip(const wchar_t* shown)
{
    m_tip.m_text = Localize(L"Brightness") + L"\n" + shown;
    m_tip.m_imagePath = GetAppDirectory() + L"Resources\\tip_brightness.png";
    m_tip.m_imageId = 229;
    SendTip();
}

bool CPreview::SourceInterface(REFIID iid, void** object) const
{
    return m_pMediaSource && SUCCEEDED(m_pMediaSource->QueryInterface(iid, object));
}

HRESULT CPreview::CloseCamera()
{
    const HRESULT recording = EndReaderRecording();
    ComPtr<IMFSourceReader> reader;
    {
        CriticalSectionLock hold(m_objectLock);
        // A frame waiting for its time gives up; its callback ends before the reader goes.
        SetEvent(m_pacingEnd.Get());
        reader = std::move(m_pReader);
        m_readerReads.Stop();
        m_drawDevice.SetVideoActive(FALSE);
        CoTaskMemFree(m_symbolicLink);
        m_symbolicLink = nullptr;
        m_symbolicLinkLength = 0;
        m_pAudioStreamSink = nullptr;
        if (m_pAudioRenderer) {
            m_pAudioRenderer->Shutdown();
            m_pAudioRenderer = nullptr;
        }
        if (m_pAudioTransform) {
            m_pAudioTransform->ProcessMessage(MFT_MESSAGE_COMMAND_FLUSH, 0);
            m_pAudioTransform->ProcessMessage(MFT_MESSAGE_NOTIFY_END_OF_STREAM, 0);
            m_pAudioTransform->ProcessMessage(MFT_MESSAGE_NOTIFY_END_STREAMING, 0);
            m_pAudioTransform = nullptr;
        }
        m_pClock = nullptr;
        m_pColorConverter = nullptr;
        m_pMediaSource = nullptr;
        m_hardwareZoom = 0;
    }
    // The asks of seeks put before the close ask nothing now; none is left for the next reader.
    WaitForReaderAsks();
    const HRESULT released = m_readerReads.Release(reader);
    Notify(NotifyRecordingStopped, 1);
    return FAILED(recording) ? recording : released;
}

HRESULT CPreview::SetMediaSource(IMFMediaSource* source)
{
    m_pMediaSource = source;
    if (source == nullptr) {
        return S_OK;
    }
    ComPtr<IAMCameraControl> camera;
    ComPtr<IAMVideoProcAmp> amplifier;
    source->QueryInterface(IID_IAMCameraControl, reinterpret_cast<void**>(&camera));
    source->QueryInterface(IID_IAMVideoProcAmp, reinterpret_cast<void**>(&amplifier));
    ReadCameraRanges(camera.Get(), amplifier.Get());
    return S_OK;
}

void CPreview::ReadCameraRanges(IAMCameraControl* camera, IAMVideoProcAmp* amplifier)
{
    if (camera != nullptr) {
        camera->GetRange(CameraControl_Focus, &m_focus.minimum, &m_focus.maximum, &m_focus.step, &m_focus.defaultValue,
                         &m_focus.capabilities);
        camera->Get(CameraControl_Focus, &m_focus.value, &m_focus.flags);
    }
    if (amplifier == nullptr) {
        return;
    }
    const HRESULT range = amplifier->GetRange(VideoProcAmp_Brightness, &m_brightness.minimum, &m_brightness.maximum,
                                              &m_brightness.step, &m_brightness.defaultValue, &m_brightness.capabilities);
    const HRESULT value = amplifier->Get(VideoProcAmp_Brightness, &m_brightness.value, &m_brightness.flags);
    if (SUCCEEDED(range) && SUCCEEDED(value) && m_brightness.maximum != m_brightness.minimum) {
        Notify(NotifyBrightness,
               (m_brightness.value - m_brightness.minimum) * 100 / (m_brightness.maximum - m_brightness.minimum));
    }
}

HRESULT CPreview::SetFocusMode(IAMCameraControl* camera, bool on)
{
    long value = 0;
    long flags = 0;
    HRESULT hr = camera->Get(CameraControl_Focus, &value, &flags);
    if (SUCCEEDED(hr)) {
        hr = camera->Set(CameraControl_Focus, value, CameraControl_Flags_Manual);
    }
    if (SUCCEEDED(hr)) {
        hr = camera->Set(CameraControl_Focus, value, on ? CameraControl_Flags_Auto : CameraControl_Flags_Manual);
    }
    return hr;
}

HRESULT CPreview::SetBrightness(int percent)
{
    ComPtr<IAMVideoProcAmp> amplifier;
    if (!SourceInterface(IID_IAMVideoProcAmp, reinterpret_cast<void**>(&amplifier))) {
        return S_OK;
    }
    const LONG value = m_brightness.minimum + percent * (m_brightness.maximum - m_brightness.minimum) / 100;
    const HRESULT hr = amplifier->Set(VideoProcAmp_Brightness, value, VideoProcAmp_Flags_Manual);
    wchar_t shown[32];
    std::swprintf(shown, 32, L"%.1f", value * 5 / 100.0);
    SendBrightnessTip(shown);
    return hr;
}

HRESULT CPreview::SetAutoFocus(bool on)
{
    ComPtr<IAMCameraControl> camera;
    if (!SourceInterface(IID_IAMCameraControl, reinterpret_cast<void**>(&camera))) {
        return S_OK;
    }
    return SetFocusMode(camera.Get(), on);
}

HRESULT CPreview::ExtensionUnitProperty(GUID propertySet, ULONG propertyId, ULONG nodeId, void* data, ULONG dataSize,
                                        bool get)
{
    if (!m_pMediaSource) {
        return S_OK;
    }
    ComPtr<IKsTopologyInfo> topology;
    HRESULT hr = m_pMediaSource->QueryInterface(__uuidof(IKsTopologyInfo), reinterpret_cast<void**>(&topology));
    ComPtr<IUnknown> node;
    if (SUCCEEDED(hr)) {
        hr = topology->CreateNodeInstance(nodeId, IID_IUnknown, reinterpret_cast<void**>(&node));
    }
    ComPtr<IKsControl> control;
    if (SUCCEEDED(hr)) {
        hr = node->QueryInterface(IID_IKsControl, reinterpret_cast<void**>(&control));
    }
    if (FAILED(hr)) {
        return hr;
    }
    return ExtensionUnitRequest(control.Get(), propertySet, propertyId, nodeId, get, data, dataSize);
}

int CPreview::IsSupportedCamera(const wchar_t* devicePath)
{
    if (devicePath == nullptr) {
        return 0;
    }
    const std::wstring path = UpperCaseAscii(devicePath);
    for (const std::wstring& id : HardwareZoomCameraIds) {
        if (path.find(id) != std::wstring::npos) {
            m_hardwareZoom = 1;
            return 1;
        }
    }
    for (const std::wstring& id : OtherCameraIds) {
        if (path.find(id) != std::wstring::npos) {
            return 1;
        }
    }
    return 0;
}

HRESULT CPreview::HardwareZoom(int mode, bool pressed)
{
    if (mode < 0 || mode >= static_cast<int>(std::size(kZoomCommands))) {
        return E_INVALIDARG;
    }
    const ZoomCommand& zoom = kZoomCommands[mode];
    if (zoom.tip != nullptr) {
        m_tip.m_text = Localize(L"Zoom") + L"\n" + Localize(zoom.tip);
        m_tip.m_imagePath = GetAppDirectory() + zoom.image;
        m_tip.m_imageId = zoom.imageId;
        Notify(NotifyTip, reinterpret_cast<LPARAM>(&m_tip));
    }
    ULONG command = zoom.command;
    HRESULT hr = ExtensionUnitProperty(kZoomExtensionUnitSet, kZoomCommandProperty, kZoomExtensionUnitNode, &command,
                                       sizeof(command), false);
    if (SUCCEEDED(hr)) {
        ULONG button = pressed ? 1 : 0;
        hr = ExtensionUnitProperty(kZoomExtensionUnitSet, kZoomButtonProperty, kZoomExtensionUnitNode, &button,
                                   sizeof(button), false);
    }
    return hr;
}

} // namespace Quillmark
