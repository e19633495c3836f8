#pragma once

#include <windows.h>

#include <mfidl.h>

namespace Quillmark {

// Fills a Media Foundation media type for uncompressed video: major type video, the subtype,
// the frame size, the frame rate and the pixel aspect ratio (each two 32-bit halves),
// progressive frames, every sample independent and of a fixed size. The first failure of the
// type's setters, else S_OK; E_POINTER for a null type.
//
// Threads: the caller's, on a type it alone holds.
HRESULT SetVideoMediaTypeAttributes(IMFMediaType* type, const GUID& subtype, UINT32 width, UINT32 height,
                                    UINT32 rateNumerator, UINT32 rateDenominator, UINT32 aspectNumerator,
                                    UINT32 aspectDenominator);

} // namespace Quillmark
