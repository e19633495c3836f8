#pragma once

#include <windows.h>

#include <dshow.h>

#include "capture/DirectShowDefinitions.h"
#include "common/UniqueHandle.h"

namespace Quillmark {

// The playback graph's grabber callback: hands every buffer of the graph's sample grabber to the
// playback graph, which adds the connected video format and passes it to the player. Not
// reference-counted: it lives inside the process's playback graph, and QueryInterface, AddRef
// and Release only answer. It can also keep a shared-memory frame buffer named "DataMap" for
// another process; nothing writes frames into it.
//
// Threads: BufferCB runs on the graph's streaming thread without a lock; CreateDataMap on the
// user-interface thread.
class CPalySampleGrabberCB final : public ISampleGrabberCB {
public:
    CPalySampleGrabberCB() = default;
    ~CPalySampleGrabberCB();
    CPalySampleGrabberCB(const CPalySampleGrabberCB&) = delete;
    CPalySampleGrabberCB& operator=(const CPalySampleGrabberCB&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE SampleCB(double sampleTime, IMediaSample* sample) override;
    // E_POINTER for a null buffer; otherwise S_OK whatever the playback graph makes of it.
    HRESULT STDMETHODCALLTYPE BufferCB(double sampleTime, BYTE* buffer, long length) override;

    // Maps "DataMap": an 8-byte header of two zero words and a frame of width x height at the
    // screen's bits per pixel, replacing a mapping made before. E_FAIL when it cannot be made.
    HRESULT CreateDataMap(int width, int height);
    // The frame bytes behind the header, null before CreateDataMap.
    BYTE* DataMapFrame() const { return m_frame; }
    int DataMapFrameSize() const { return m_frameSize; }

private:
    void ReleaseDataMap();

    int m_width = 0;
    int m_height = 0;
    int m_frameSize = 0;
    UniqueHandle<KernelHandleTraits> m_mapping;
    void* m_view = nullptr;
    BYTE* m_frame = nullptr;
};

} // namespace Quillmark
