#pragma once

#include <memory>

#include <windows.h>

#include <strmif.h>

// Media-type records of DirectShow, allocated and freed the way the platform's filters expect
// (the record and its format block with CoTaskMemAlloc, the optional object by reference).
//
// Threads: any thread; a record belongs to one holder at a time.
namespace Quillmark {

// A new record holding a copy of source and of its format block; null when source is null
// or memory runs out. DeleteMediaType frees it.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) noexcept;

// Frees a record of CreateMediaType or of a platform call that hands one out (IEnumMediaTypes,
// IAMStreamConfig); null does nothing.
void DeleteMediaType(AM_MEDIA_TYPE* type) noexcept;

// Copies source into target, format block included; target's own blocks are not freed first.
// E_POINTER for a null argument, E_OUTOFMEMORY when the format block cannot be copied (target
// then holds the fields with no format block).
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) noexcept;

// Frees the format block and the object a record holds and clears them; the record stays.
void FreeMediaType(AM_MEDIA_TYPE& type) noexcept;

struct MediaTypeDeleter {
    void operator()(AM_MEDIA_TYPE* type) const noexcept { DeleteMediaType(type); }
};

// An owned record of CreateMediaType or of the platform.
using UniqueMediaType = std::unique_ptr<AM_MEDIA_TYPE, MediaTypeDeleter>;

} // namespace Quillmark
