#pragma once

#include <windows.h>

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include "framework/ComBase.h"
#include "framework/ComPtr.h"
#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_CLASS_ID(Quillmark, InlineImage, "1DE84D4E-1AD2-40EC-82B3-1B5B93471C65",
                           0x1de84d4e, 0x1ad2, 0x40ec, 0x82, 0xb3, 0x1b, 0x5b, 0x93, 0x47, 0x1c, 0x65)

namespace Quillmark {

// An image shown inside a text as if it were one character, drawn through the program's text
// renderers. It shows the whole image, or one square cell of a horizontal strip of cells as
// high as the image.
//
// Threads: immutable after construction.
class InlineImage final : public ComBase<QiListSelf<InlineImage, QiList<IDWriteInlineObject, QiListNil>>> {
public:
    // index -1 shows the whole image, n the n-th cell of the strip.
    InlineImage(IWICBitmapSource* image, int index);

    HRESULT STDMETHODCALLTYPE Draw(void* context, IDWriteTextRenderer* renderer, FLOAT originX, FLOAT originY,
                                   BOOL isSideways, BOOL isRightToLeft, IUnknown* effect) noexcept override;
    HRESULT STDMETHODCALLTYPE GetMetrics(DWRITE_INLINE_OBJECT_METRICS* metrics) noexcept override;
    HRESULT STDMETHODCALLTYPE GetOverhangMetrics(DWRITE_OVERHANG_METRICS* overhangs) noexcept override;
    HRESULT STDMETHODCALLTYPE GetBreakConditions(DWRITE_BREAK_CONDITION* before,
                                                 DWRITE_BREAK_CONDITION* after) noexcept override;

private:
    ComPtr<IWICBitmapSource> m_image;
    D2D1_RECT_F m_cell{};
    float m_baseline = 0.0f;
};

// The bytes of a resource of the program's own module; E_FAIL when it is missing or empty.
HRESULT LoadResourceData(const wchar_t* name, const wchar_t* type, const void** data, DWORD* size);

// The first frame of an image, as 32-bit premultiplied BGRA.
HRESULT LoadWicImageFromResource(const wchar_t* name, const wchar_t* type, IWICBitmapSource** image);
HRESULT LoadWicImageFromFile(const wchar_t* path, IWICBitmapSource** image);

} // namespace Quillmark
