/*
 * Gives tests two bases for replacing a Media Foundation source reader. PassingReader forwards to
 * a reader it holds, so a derived class changes only the calls it overrides and reaches the real
 * behaviour through the base method. FakeSourceReader has no reader behind it: reads, flushes and
 * position changes run functions supplied by the test, and a flag owned by the test records its
 * destruction. Neither class takes a lock, so functions and overrides must do their own locking if
 * calls come from several threads.
 */
#pragma once

#include <atomic>
#include <functional>
#include <utility>

#include <windows.h>

#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include "framework/ComBase.h"
#include "framework/ComPtr.h"

namespace Quillmark::CaptureTests {

// A source reader that passes every call on to another: a test's reader overrides the calls it
// changes.
class PassingReader : public ComBase<QiList<IMFSourceReader, QiListNil>> {
public:
    // The reader is used without a null check in every method, so it must not be null.
    explicit PassingReader(IMFSourceReader* reader) : m_reader(reader) {}

    // Results and output pointers go straight through, so the caller sees just what the inner
    // reader answers. An override that wants to fail some calls only can return early and
    // otherwise call this one.
    HRESULT STDMETHODCALLTYPE ReadSample(DWORD stream, DWORD flags, DWORD* index, DWORD* streamFlags, LONGLONG* time,
                                         IMFSample** sample) override
    {
        return m_reader->ReadSample(stream, flags, index, streamFlags, time, sample);
    }
    HRESULT STDMETHODCALLTYPE Flush(DWORD stream) override { return m_reader->Flush(stream); }
    HRESULT STDMETHODCALLTYPE GetStreamSelection(DWORD stream, BOOL* selected) override
    {
        return m_reader->GetStreamSelection(stream, selected);
    }
    HRESULT STDMETHODCALLTYPE SetStreamSelection(DWORD stream, BOOL selected) override
    {
        return m_reader->SetStreamSelection(stream, selected);
    }
    HRESULT STDMETHODCALLTYPE GetNativeMediaType(DWORD stream, DWORD index, IMFMediaType** type) override
    {
        return m_reader->GetNativeMediaType(stream, index, type);
    }
    HRESULT STDMETHODCALLTYPE GetCurrentMediaType(DWORD stream, IMFMediaType** type) override
    {
        return m_reader->GetCurrentMediaType(stream, type);
    }
    HRESULT STDMETHODCALLTYPE SetCurrentMediaType(DWORD stream, DWORD* reserved, IMFMediaType* type) override
    {
        return m_reader->SetCurrentMediaType(stream, reserved, type);
    }
    HRESULT STDMETHODCALLTYPE SetCurrentPosition(REFGUID format, REFPROPVARIANT position) override
    {
        return m_reader->SetCurrentPosition(format, position);
    }
    HRESULT STDMETHODCALLTYPE GetServiceForStream(DWORD stream, REFGUID service, REFIID iid, void** object) override
    {
        return m_reader->GetServiceForStream(stream, service, iid, object);
    }
    HRESULT STDMETHODCALLTYPE GetPresentationAttribute(DWORD stream, REFGUID attribute, PROPVARIANT* value) override
    {
        return m_reader->GetPresentationAttribute(stream, attribute, value);
    }

private:
    // Private, so derived classes reach the inner reader only through the forwarding methods.
    ComPtr<IMFSourceReader> m_reader;
};

// A source reader whose reads, flushes and positions answer what the test gives them, of a
// source that can seek; it says when it goes. It answers nothing by itself: the test calls the
// callbacks a real reader would.
class FakeSourceReader final : public ComBase<QiList<IMFSourceReader, QiListNil>> {
public:
    // The functions run on whichever thread makes the call. The flag is held by reference and
    // written in the destructor, so it must outlive the last reference to the reader, not just the
    // test's own pointer. Without a position function, seeking answers E_NOTIMPL.
    FakeSourceReader(std::function<HRESULT()> read, std::function<HRESULT()> flush, std::atomic<bool>& gone,
                     std::function<HRESULT()> position = [] { return E_NOTIMPL; })
        : m_read(std::move(read)), m_flush(std::move(flush)), m_position(std::move(position)), m_gone(gone)
    {
    }
    // Runs when the object is destroyed, which lets a test check that the code under test did not
    // keep a reference.
    ~FakeSourceReader() override { m_gone = true; }

    HRESULT STDMETHODCALLTYPE ReadSample(DWORD, DWORD, DWORD*, DWORD*, LONGLONG*, IMFSample**) override
    {
        // The arguments are dropped and no output is written, so the function's result is all the
        // caller gets; a test that wants a sample delivered calls the reader callback itself.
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
        // Only the source's characteristics are known; other attributes are answered as absent,
        // with the value left untouched.
        if (attribute != MF_SOURCE_READER_MEDIASOURCE_CHARACTERISTICS) {
            return MF_E_ATTRIBUTENOTFOUND;
        }
        PropVariantInit(value);
        // The characteristics are a set of flags in an unsigned 32-bit value, so the type tag must
        // be VT_UI4 for a caller to read ulVal.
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
