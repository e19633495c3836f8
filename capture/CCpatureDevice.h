#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include <dshow.h>
#include <ks.h>
#include <ksproxy.h>

#include "capture/CSampleGrabberCB.h"
#include "capture/CrossbarRouting.h"
#include "capture/IDeviceInfo.h"
#include "capture/ISampleCaptureGraphBuilder.h"
#include "capture/IVantrixCamCallback.h"
#include "capture/IVideoRendererControl.h"
#include "capture/MediaTypes.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// The one capture device of the process: opens a camera of the camera list as a DirectShow
// capture graph (capture filter, its format, then the camera's own renderer or a 32-bit RGB
// sample grabber), runs it and tells the live camera object the format of the frames to come.
// The live camera object reaches it only through the flat functions below.
//
// Under Wine every filter graph leaves an event open at its last release, and every search of
// the filter mapper (the platform's intelligent connect searches it for a filter that turns the
// camera's frames into what the end takes, a decompressor) leaves 37 registry keys open: 38
// handles each time a camera was opened and closed. So the device keeps one graph, emptied at
// each close, and remembers the filters the connection put on the way from the camera to the
// end, by the camera's subtype and the end: the next build adds them to the graph first, where
// the connection takes them without a search.
//
// Failures are written to the debugger output (one line each, see Trace in the source), never
// to the program's log.
//
// Threads: opens run on the preview pane's start-up thread or the user-interface thread,
// closes and the interface queries on the user-interface thread; the format callback runs
// inside the open, on the opening thread. One re-entrant lock serialises open and close and
// guards the capture filter, which the queries read under it. While the opening thread holds
// it, it stops and starts graphs (a stop waits for the streaming thread) and calls the
// callback's OnVideoFormat, which only posts to windows: nothing under the lock waits on the
// user-interface thread, which may be waiting for the lock in a query. Lock order: this lock,
// then the canvas lock the callback takes. Frames reach the callback on the graph's streaming
// thread without this lock.
class CCpatureDevice {
public:
    CCpatureDevice();
    ~CCpatureDevice();
    CCpatureDevice(const CCpatureDevice&) = delete;
    CCpatureDevice& operator=(const CCpatureDevice&) = delete;

    // Opens the video device (the audio device may be null) with callback; a previous camera
    // is closed first. E_FAIL for a null callback or device, a device without a moniker, filters
    // that cannot be set up, or a preview graph that cannot be built or run.
    HRESULT Open(IVantrixCamCallback* callback, IDeviceInfo* video, IDeviceInfo* audio);
    // Stops and takes down the graph, frees the filters and lets go of the callback; 0. The audio
    // moniker, the kept media type and the emptied graph stay until the next open.
    int Close();

    bool InitCapFilters();
    bool BuildPreviewGraph();
    bool StartPreview();
    bool StopPreview();

    // One interface of the open camera's capture filter, with a reference; E_FAIL when no
    // camera is open, else what the filter answers.
    HRESULT QueryCaptureFilter(REFIID iid, void** object);

    // Operations the program's own paths do not call.

    // The video input devices into the device's own lists (monikers and friendly names), with
    // the extension-unit control of the last device that has one.
    HRESULT EnumerateDevices();
    // Opens the first device of the own lists for preview with callback (the kept one when
    // null; a close lets go of it).
    HRESULT OpenFirstDevice(IVantrixCamCallback* callback);
    // Adds the audio input device of that index in the camera list's (empty) audio list.
    HRESULT SelectAudioDevice(int index);
    // The preview graph, then the audio capture pin into an audio sample grabber and a null
    // renderer, reporting the audio format.
    bool BuildCaptureGraph();
    bool StartCapture();
    bool StopCapture();
    // Rebuilds the graph with a new kept media type, as an open does.
    HRESULT ChangeFormat(const AM_MEDIA_TYPE* type);
    HRESULT GetStreamConfig(IAMStreamConfig** config);
    void GetFrameCounts(long* dropped, long* notDropped) const;
    // A manual focus value through IAMCameraControl; E_FAIL outside the camera's range.
    HRESULT SetFocus(long value);
    // The still pin into trigger mode (IAMVideoControl::SetMode with the trigger flags).
    HRESULT TriggerStill();
    // The camera's registers behind its extension unit (through the control EnumerateDevices
    // took): the 16-bit address as property 2, the byte as property 3.
    HRESULT WriteRegister(USHORT address, BYTE value);
    HRESULT ReadRegister(USHORT address, BYTE* value);

    // The platform objects the device builds its graph with.
    static HRESULT CreateBuilder(std::unique_ptr<ISampleCaptureGraphBuilder>* builder);
    static HRESULT CreateFilterGraph(IGraphBuilder** graph);
    // Adds a filter to the graph under a name; VFW_S_DUPLICATE_NAME counts as added.
    HRESULT AddFilterToGraph(IBaseFilter* filter, const wchar_t* name);

private:
    // What a learned way from the camera to the end of the preview is for: the camera's subtype
    // and whether the end is the camera's own renderer.
    struct LinkKey {
        GUID subtype;
        bool renderer;
        bool operator==(const LinkKey& other) const { return subtype == other.subtype && renderer == other.renderer; }
    };
    struct LearnedLink {
        LinkKey key;
        // The class ids of the filters on the way, upstream first.
        std::vector<CLSID> filters;
    };

    HRESULT RebuildGraph(IMoniker* video, IMoniker* audio);
    // The subtype of the camera's capture format; GUID_NULL when it tells none.
    GUID CaptureSubtype() const;
    // Adds the filters learned for the key to the graph and forgets them; those added.
    std::vector<ComPtr<IBaseFilter>> AddLearnedLink(const LinkKey& key);
    // Once the preview is built: takes the added filters the connection did not use out of the
    // graph and learns the filters on the way from the camera to the end.
    void LearnLink(const LinkKey& key, IBaseFilter* end, const std::vector<ComPtr<IBaseFilter>>& added);
    void KeepAudioMoniker(IMoniker* audio);
    void SetCaptureFormat();
    bool BuildRendererBranch();
    bool BuildGrabberBranch(ComPtr<IBaseFilter>* nullRenderer);
    bool ReadConnectedType(AM_MEDIA_TYPE* type);
    // Stops the graph; what the media-control query or the stop answers.
    HRESULT StopGraph();
    void TearDownGraph();
    void NukeDownstream(IBaseFilter* filter);
    void FreeCapFilters();
    HRESULT RegisterRequest(ULONG propertyId, bool get, void* data, ULONG size);

    bool m_previewWanted = false;
    ComPtr<IMoniker> m_videoMoniker;
    ComPtr<IMoniker> m_audioMoniker;
    bool m_previewing = false;
    bool m_previewGraphBuilt = false;
    bool m_captureGraphBuilt = false;
    bool m_capturing = false;
    bool m_audioWanted = false;
    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IAMDroppedFrames> m_droppedFrames;
    ComPtr<IBaseFilter> m_captureFilter;
    ComPtr<IBaseFilter> m_audioFilter;
    ComPtr<IAMStreamConfig> m_streamConfig;
    ComPtr<IAMStreamControl> m_streamControl;
    std::unique_ptr<CrossbarRouting> m_crossbar;
    bool m_noPreviewPin = false;
    std::unique_ptr<ISampleCaptureGraphBuilder> m_builder;
    std::wstring m_friendlyName;
    ComPtr<IBaseFilter> m_renderer;
    ComPtr<IVideoRendererControl> m_rendererControl;
    ComPtr<IBaseFilter> m_grabberFilter;
    ComPtr<ISampleGrabber> m_grabber;
    ComPtr<IBaseFilter> m_audioGrabberFilter;
    CSampleGrabberCB m_videoCallback;
    CSampleGrabberCB m_audioCallback;
    ComPtr<IKsControl> m_extensionUnit;
    UniqueMediaType m_keptType;
    long m_droppedCount = 0;
    long m_notDroppedCount = 0;
    std::vector<ComPtr<IMoniker>> m_deviceMonikers;
    std::vector<std::wstring> m_deviceNames;
    std::recursive_mutex m_lock;
    ComPtr<IVantrixCamCallback> m_callback;
    std::vector<LearnedLink> m_learnedLinks;
};

// The live camera object's way in. COM must be usable on the calling thread.

// Opens video device videoIndex of the camera list (the audio index finds no device: the
// camera list keeps no audio devices); 0 on success, -1 otherwise.
int OpenCaptureDevice(int videoIndex, int audioIndex, IVantrixCamCallback* callback);
int CloseCaptureDevice();
// 0 with a new reference when a camera is open and its capture filter answers the interface,
// -1 otherwise.
int GetCaptureCameraControl(IAMCameraControl** control);
int GetCaptureVideoProcAmp(IAMVideoProcAmp** amplifier);
int GetCaptureKsControl(IKsControl** control);

// Functions the program's own paths do not call.

// Enumerates the video input devices and opens the first for preview, with the callback kept
// from an earlier open, or with the one given.
HRESULT InitCaptureDevice();
HRESULT InitCaptureDeviceWithCallback(IVantrixCamCallback* callback);
// The module whose instance the camera list's device notifier registers its window class with.
void SetCaptureModuleInstance(HINSTANCE instance);
// Stops the preview and starts the capture graph; stops the capture and previews again.
HRESULT StartCaptureDeviceCapture();
HRESULT StopCaptureDeviceCapture();
// Opens the current camera again with another format.
HRESULT ChangeCaptureFormat(const AM_MEDIA_TYPE* type);
HRESULT GetCaptureStreamConfig(IAMStreamConfig** config);
void GetCaptureFrameCounts(long* dropped, long* notDropped);
// The interface queries again, answering the query's HRESULT (E_FAIL without a camera).
HRESULT QueryCaptureCameraControl(IAMCameraControl** control);
HRESULT QueryCaptureVideoProcAmp(IAMVideoProcAmp** amplifier);
HRESULT QueryCaptureKsControl(IKsControl** control);
HRESULT SetCaptureFocus(long value);
HRESULT TriggerCaptureStill();
HRESULT WriteCaptureRegister(USHORT address, BYTE value);
HRESULT ReadCaptureRegister(USHORT address, BYTE* value);
// Writes text as the whole of "USB_Microscope_log.txt" in the temporary folder (UTF-8).
HRESULT WriteCaptureLogFile(const wchar_t* text);

} // namespace Quillmark
