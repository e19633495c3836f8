#pragma once

#include <atomic>
#include <functional>
#include <utility>

#include <windows.h>

#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include "framework/ComBase.h"

namespace Quillmark::CaptureTests {

// A source reader whose reads, flushes and positions answer what the test gives them, of a
// source that can seek; it says when it goes. It answers nothing by itself: the test calls the
// callbacks a real reader would.
class FakeSourceReader final : public ComBase<QiList<IMFSourceReader, QiListNil>> {
public:
    FakeSourceReader(std::function<HRESULT()> read, std::function<HRESULT()> flush, std::atomic<bool>& gone,
                     std::function<HRESULT()> position = [] { return E_NOTIMPL; })
        : m_read(std::move(read)), m_flush(std::move(flush)), m_position(std::move(position)), m_gone(gone)
    {
    }
    ~FakeSourceReader() override { m_gone = true; }

    HRESULT STDMETHODCALLTYPE ReadSample(DWORD, DWORD, DWORD*, DWORD*, LONGLONG*, IMFSample**) override
    {
        return m_read();
    }
    HRESULT STDMETHODCALLTYPE Flush(DWORD) override { return m_flush(); }
    HRESULT STDMETHODCALLTYPE GetStreamSelection(DWORD, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStreamSelection(DWORD, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNativeMediaType(DWORD, DWORD, IMFMediaType**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentMediaType(DWORD, IMFMediaType**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCurrentMediaType(DWORD, DWORD*, IMFMediaType*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCurrentPosition(REFGUID, REFPROPVARIANT) override { return m_position(); }
    HRESULT STDMETHODCALLTYPE GetServiceForStream(DWORD, REFGUID, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPresentationAttribute(DWORD, REFGUID attribute, PROPVARIANT* value) override
    {
        if (attribute != MF_SOURCE_READER_MEDIASOURCE_CHARACTERISTICS) {
            return MF_E_ATTRIBUTENOTFOUND;
        }
        PropVariantInit(value);
        value->vt = VT_UI4;
        value->ulVal = MFMEDIASOURCE_CAN_SEEK;
        return S_OK;
    }

private:
    std::function<HRESULT()> m_read;
    std::function<HRESULT()> m_flush;
    std::function<HRESULT()> m_position;
    std::atomic<bool>& m_gone;
};

} // namespace Quillmark::CaptureTests
