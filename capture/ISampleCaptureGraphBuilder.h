#pragma once

#include <windows.h>

#include <dshow.h>

#include "framework/ComPtr.h"

namespace Quillmark {

// The capture device's graph builder: the platform's capture-graph builder with two paths of
// its own. RenderStream of MEDIATYPE_Stream builds an MPEG-2 program-stream chain (the
// source's MPEG-2 pin, or hardware encoders and a multiplexer found by their pin mediums,
// into the MPEG-2 demultiplexer); SetOutputFileName of the dump type adds a file writer.
// Every other call goes to the platform builder unchanged. When the platform builder could
// not be made, every operation answers E_FAIL.
//
// A plain object: its owner creates and deletes it. The filters the own paths added stay in
// its members until it is destroyed; a filter whose connection failed is taken out of the
// graph again.
//
// Threads: the capture device's (one call at a time, under its open/close lock).
class ISampleCaptureGraphBuilder {
public:
    ISampleCaptureGraphBuilder();
    virtual ~ISampleCaptureGraphBuilder() = default;
    ISampleCaptureGraphBuilder(const ISampleCaptureGraphBuilder&) = delete;
    ISampleCaptureGraphBuilder& operator=(const ISampleCaptureGraphBuilder&) = delete;

    virtual HRESULT AllocCapFile(LPCOLESTR file, DWORDLONG size);
    virtual HRESULT ControlStream(const GUID* category, const GUID* type, IBaseFilter* filter, REFERENCE_TIME* start,
                                  REFERENCE_TIME* stop, WORD startCookie, WORD stopCookie);
    virtual HRESULT CopyCaptureFile(LPOLESTR oldFile, LPOLESTR newFile, int allowEscAbort,
                                    IAMCopyCaptureFileProgress* callback);
    virtual HRESULT FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter, REFIID iid,
                                  void** object);
    virtual HRESULT FindPin(IUnknown* source, PIN_DIRECTION direction, const GUID* category, const GUID* type,
                            BOOL unconnected, int index, IPin** pin);
    virtual HRESULT GetFiltergraph(IGraphBuilder** graph);
    virtual HRESULT RenderStream(const GUID* category, const GUID* type, IUnknown* source, IBaseFilter* compressor,
                                 IBaseFilter* renderer);
    virtual HRESULT SetFiltergraph(IGraphBuilder* graph);
    virtual HRESULT SetOutputFileName(const GUID* type, LPCOLESTR file, IBaseFilter** multiplexer,
                                      IFileSinkFilter** sink);

private:
    HRESULT BuildMpeg2Path(IBaseFilter* source);
    HRESULT FindEncoder(IPin* pin, const wchar_t* name, bool video);
    HRESULT TryEncoder(IBaseFilter* encoder, IPin* pin, const wchar_t* name, bool video, bool emptyMedium);
    HRESULT ConnectOnward(IBaseFilter* encoder, bool video, bool emptyMedium);
    HRESULT ConnectPinToFilter(IPin* pin, IBaseFilter* filter);
    HRESULT ConnectFilters(IBaseFilter* from, IBaseFilter* to);
    HRESULT ConfigureDemultiplexer();
    void RemoveFromGraph(IBaseFilter* filter);

    ComPtr<IBaseFilter> m_multiplexer;
    ComPtr<IBaseFilter> m_videoEncoder;
    ComPtr<IBaseFilter> m_demultiplexer;
    ComPtr<ICaptureGraphBuilder2> m_builder;
    ComPtr<IGraphBuilder> m_graph;
    ULONG m_videoStreamId = 0xE0;
    ULONG m_audioStreamId = 0xC0;
};

} // namespace Quillmark
