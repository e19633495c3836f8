/*
 * Keeps the two things a media-type record owns, its format block and its optional object, paired
 * with their release. The create and delete functions only add the record's own allocation around
 * the copy and free functions.
 */
#include "capture/MediaTypes.h"

#include <cstring>

#include <objbase.h>

namespace Quillmark {

HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) noexcept
{
    if (target == nullptr || source == nullptr) {
        return E_POINTER;
    }
    *target = *source;
    // The assignment above copied the source's pointer; clearing it keeps both records from
    // freeing one block.
    target->pbFormat = nullptr;
    target->cbFormat = 0;
    if (source->cbFormat != 0 && source->pbFormat != nullptr) {
        target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
        if (target->pbFormat == nullptr) {
            // No reference has been added yet, so a later FreeMediaType must not find this pointer
            // and release the source's object.
            target->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
        target->cbFormat = source->cbFormat;
    }
    if (target->pUnk != nullptr) {
        target->pUnk->AddRef();
    }
    return S_OK;
}

void FreeMediaType(AM_MEDIA_TYPE& type) noexcept
{
    if (type.pbFormat != nullptr) {
        CoTaskMemFree(type.pbFormat);
    }
    type.pbFormat = nullptr;
    type.cbFormat = 0;
    if (type.pUnk != nullptr) {
        type.pUnk->Release();
        type.pUnk = nullptr;
    }
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) noexcept
{
    if (source == nullptr) {
        return nullptr;
    }
    auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (type == nullptr) {
        return nullptr;
    }
    if (FAILED(CopyMediaType(type, source))) {
        // A failed copy leaves no format block or object reference behind, so freeing the record
        // alone is enough.
        CoTaskMemFree(type);
        return nullptr;
    }
    return type;
}

void DeleteMediaType(AM_MEDIA_TYPE* type) noexcept
{
    if (type == nullptr) {
        return;
    }
    FreeMediaType(*type);
    CoTaskMemFree(type);
}

} // namespace Quillmark
