/*
 * Places an image in a DirectWrite layout as if it were one glyph, and loads such images from the
 * program's resources or from a file. The constructor fixes which part of the image shows; the
 * layout then asks GetMetrics how much room to keep, and Draw paints the part where the layout put
 * it. Both loaders obtain a decoder and end in ConvertFirstFrame, each step running only when the
 * one before it succeeded.
 */
#include "canvas/InlineImage.h"

#include "canvas/RenderTarget.h"
#include "framework/GraphicsApiHelpers.h"

namespace Quillmark {

InlineImage::InlineImage(IWICBitmapSource* image, int index) : m_image(image)
{
    // Without an image both stay 0, so the cell and the metrics are empty.
    UINT width = 0;
    UINT height = 0;
    if (image != nullptr) {
        image->GetSize(&width, &height);
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    if (index == -1) {
        m_cell = D2D1::RectF(0.0f, 0.0f, w, h);
    } else {
        // Cells are squares as wide as the image is high: in a 64 x 16 strip, index 2 gives left
        // 32 and right 48.
        const float left = static_cast<float>(index) * h;
        m_cell = D2D1::RectF(left, 0.0f, left + h, h);
    }
    // A baseline equal to the height stands the image on the line of the text, with nothing below
    // it.
    m_baseline = h;
}

HRESULT InlineImage::Draw(void*, IDWriteTextRenderer* renderer, FLOAT originX, FLOAT originY, BOOL, BOOL,
                          IUnknown*) noexcept
{
    ComPtr<RenderTarget> target;
    // Asks for the program's own renderer class behind the interface; any renderer that does not
    // answer to it gets the failure back and nothing is drawn.
    const HRESULT hr = renderer->QueryInterface(__uuidof(RenderTarget), reinterpret_cast<void**>(&target));
    if (FAILED(hr)) {
        return hr;
    }
    // The destination has the size of the cell, so nothing is scaled: cell 32 to 48 at origin x
    // 100 goes to 100 to 116.
    const D2D1_RECT_F destination = D2D1::RectF(originX, originY, originX + (m_cell.right - m_cell.left),
                                                originY + (m_cell.bottom - m_cell.top));
    target->DrawImage(m_image.Get(), &m_cell, destination);
    return S_OK;
}

HRESULT InlineImage::GetMetrics(DWRITE_INLINE_OBJECT_METRICS* metrics) noexcept
{
    metrics->width = m_cell.right - m_cell.left;
    metrics->height = m_cell.bottom - m_cell.top;
    metrics->baseline = m_baseline;
    metrics->supportsSideways = FALSE;
    return S_OK;
}

HRESULT InlineImage::GetOverhangMetrics(DWRITE_OVERHANG_METRICS* overhangs) noexcept
{
    *overhangs = DWRITE_OVERHANG_METRICS{};
    return S_OK;
}

// Neutral on both sides leaves the decision about a line break to the neighbouring text.
HRESULT InlineImage::GetBreakConditions(DWRITE_BREAK_CONDITION* before, DWRITE_BREAK_CONDITION* after) noexcept
{
    *before = DWRITE_BREAK_CONDITION_NEUTRAL;
    *after = DWRITE_BREAK_CONDITION_NEUTRAL;
    return S_OK;
}

HRESULT LoadResourceData(const wchar_t* name, const wchar_t* type, const void** data, DWORD* size)
{
    if (data == nullptr || size == nullptr) {
        return E_POINTER;
    }
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, name, type);
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    // The bytes lie in the loaded module itself: they are read only, need no release and stay
    // valid as long as the module is loaded.
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    const DWORD length = found != nullptr ? SizeofResource(module, found) : 0;
    if (bytes == nullptr || length == 0) {
        return E_FAIL;
    }
    *data = bytes;
    *size = length;
    return S_OK;
}

namespace {

// Writes the result only on success and hands its reference to the caller. The converter keeps the
// frame and converts pixels when they are asked for.
HRESULT ConvertFirstFrame(IWICImagingFactory* wic, IWICBitmapDecoder* decoder, IWICBitmapSource** image)
{
    ComPtr<IWICBitmapFrameDecode> frame;
    HRESULT hr = decoder->GetFrame(0, &frame);
    ComPtr<IWICFormatConverter> converter;
    if (SUCCEEDED(hr)) {
        hr = wic->CreateFormatConverter(&converter);
    }
    if (SUCCEEDED(hr)) {
        hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                   0.0, WICBitmapPaletteTypeMedianCut);
    }
    if (SUCCEEDED(hr)) {
        *image = converter.Detach();
    }
    return hr;
}

} // namespace

HRESULT LoadWicImageFromResource(const wchar_t* name, const wchar_t* type, IWICBitmapSource** image)
{
    if (image == nullptr) {
        return E_POINTER;
    }
    *image = nullptr;
    const void* data = nullptr;
    DWORD size = 0;
    HRESULT hr = LoadResourceData(name, type, &data, &size);
    ComPtr<IWICImagingFactory> wic;
    if (SUCCEEDED(hr)) {
        hr = GraphicsApiHelpers::GetWicFactory(&wic);
    }
    ComPtr<IWICStream> stream;
    if (SUCCEEDED(hr)) {
        hr = wic->CreateStream(&stream);
    }
    if (SUCCEEDED(hr)) {
        // The stream reads the bytes in place without copying them, which works after the return
        // because resource data stays loaded.
        hr = stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(data)), size);
    }
    ComPtr<IWICBitmapDecoder> decoder;
    if (SUCCEEDED(hr)) {
        hr = wic->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnLoad, &decoder);
    }
    if (SUCCEEDED(hr)) {
        hr = ConvertFirstFrame(wic.Get(), decoder.Get(), image);
    }
    return hr;
}

HRESULT LoadWicImageFromFile(const wchar_t* path, IWICBitmapSource** image)
{
    if (image == nullptr) {
        return E_POINTER;
    }
    *image = nullptr;
    ComPtr<IWICImagingFactory> wic;
    HRESULT hr = GraphicsApiHelpers::GetWicFactory(&wic);
    ComPtr<IWICBitmapDecoder> decoder;
    if (SUCCEEDED(hr)) {
        // Only metadata is cached here; pixels are read later, so the image may keep the file open
        // until it is released.
        hr = wic->CreateDecoderFromFilename(path, nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad, &decoder);
    }
    if (SUCCEEDED(hr)) {
        hr = ConvertFirstFrame(wic.Get(), decoder.Get(), image);
    }
    return hr;
}

} // namespace Quillmark
