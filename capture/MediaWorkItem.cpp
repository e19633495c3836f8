/*
 * Wraps a function in a reference-counted callback that a work queue can run. Put creates the item
 * and hands it over, the queue later calls Invoke, and the last Release deletes the item along
 * with the function and its captures.
 */
#include "capture/MediaWorkItem.h"

#include <new>

#include "framework/ComPtr.h"

namespace Quillmark {

HRESULT MediaWorkItem::Put(DWORD queue, std::function<void()> work)
{
    ComPtr<MediaWorkItem> item;
    // Attach takes over the initial count of 1 without adding to it.
    item.Attach(new (std::nothrow) MediaWorkItem(std::move(work)));
    if (!item) {
        return E_OUTOFMEMORY;
    }
    return MFPutWorkItem(queue, item.Get(), nullptr);
}

HRESULT STDMETHODCALLTYPE MediaWorkItem::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IMFAsyncCallback)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IMFAsyncCallback*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE MediaWorkItem::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_referenceCount));
}

ULONG STDMETHODCALLTYPE MediaWorkItem::Release()
{
    // The count is kept in a local because the member is gone after the delete.
    const LONG count = InterlockedDecrement(&m_referenceCount);
    if (count == 0) {
        delete this;
    }
    return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE MediaWorkItem::GetParameters(DWORD*, DWORD*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE MediaWorkItem::Invoke(IMFAsyncResult*)
{
    m_work();
    return S_OK;
}

} // namespace Quillmark
