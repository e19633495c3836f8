#pragma once

#include <string>

#include <d2d1.h>
#include <dwrite.h>

#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IText, "59A139D7-0C7B-425E-A1FA-93FB4E9D3F33",
                               0x59a139d7, 0x0c7b, 0x425e, 0xa1, 0xfa, 0x93, 0xfb, 0x4e, 0x9d, 0x3f, 0x33)

// The drawn label of the bars: a text, optionally an image at its left, and timed tips.
// Operations run on the user-interface thread.
struct IText : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetImageId(UINT resourceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetImagePath(const std::wstring& path) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetText(const std::wstring& text) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowTimedText(const std::wstring& text, int lineCount) = 0;
    // The colour of a brush that no drawing uses.
    virtual HRESULT STDMETHODCALLTYPE SetTextColor(D2D1_COLOR_F color) = 0;
    // The colour in which the text is drawn.
    virtual HRESULT STDMETHODCALLTYPE SetForegroundColor(D2D1_COLOR_F color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTextFormat(const wchar_t* family, IDWriteFontCollection* collection,
                                                    DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style,
                                                    DWRITE_FONT_STRETCH stretch, float size,
                                                    const wchar_t* locale) = 0;
    virtual HRESULT STDMETHODCALLTYPE DrawClientArea() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDeviceResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDeviceIndependentResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE DiscardDeviceResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadImageFromResource() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadImageFromFile() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTextLayout() = 0;
};

namespace Quillmark {

inline HRESULT QueryTextInterface(IUnknown* object, IText** text)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    return object->QueryInterface(IID_PPV_ARGS(text));
}

} // namespace Quillmark
