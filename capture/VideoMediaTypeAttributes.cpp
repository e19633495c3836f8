/*
 * Describes uncompressed progressive video on a media type the caller has already created. The
 * attributes are set one after another, and the first failure skips the rest, so a failed call can
 * leave the type partly filled.
 */
#include "capture/VideoMediaTypeAttributes.h"

#include <mfapi.h>

namespace Quillmark {

HRESULT SetVideoMediaTypeAttributes(IMFMediaType* type, const GUID& subtype, UINT32 width, UINT32 height,
                                    UINT32 rateNumerator, UINT32 rateDenominator, UINT32 aspectNumerator,
                                    UINT32 aspectDenominator)
{
    if (type == nullptr) {
        return E_POINTER;
    }
    HRESULT hr = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    if (SUCCEEDED(hr)) {
        hr = type->SetGUID(MF_MT_SUBTYPE, subtype);
    }
    if (SUCCEEDED(hr)) {
        hr = MFSetAttributeSize(type, MF_MT_FRAME_SIZE, width, height);
    }
    if (SUCCEEDED(hr)) {
        // The two halves share one 64-bit attribute, numerator in the upper 32 bits, so 30000 over
        // 1001 is kept exactly and not rounded.
        hr = MFSetAttributeRatio(type, MF_MT_FRAME_RATE, rateNumerator, rateDenominator);
    }
    if (SUCCEEDED(hr)) {
        hr = MFSetAttributeRatio(type, MF_MT_PIXEL_ASPECT_RATIO, aspectNumerator, aspectDenominator);
    }
    if (SUCCEEDED(hr)) {
        hr = type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    }
    if (SUCCEEDED(hr)) {
        hr = type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
    }
    if (SUCCEEDED(hr)) {
        hr = type->SetUINT32(MF_MT_FIXED_SIZE_SAMPLES, TRUE);
    }
    return hr;
}

} // namespace Quillmark
