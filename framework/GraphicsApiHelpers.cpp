#include "framework/GraphicsApiHelpers.h"

#include <mutex>

#include "framework/ComPtr.h"

namespace Quillmark::GraphicsApiHelpers {

namespace {

// One lock serialises the first creation of every factory; later calls take it only to
// copy the pointer. It is never held while calling out to anything but the creation itself.
std::mutex g_factoryLock;
// The Direct2D and DirectWrite factories live as long as the process and are never released.
// The Direct2D factory owns the Direct3D device under the render targets, and releasing the
// device ends its command thread without waiting for it: under Wine a thread still on its way
// out while the process ends makes the whole process die of a segmentation fault after main
// has returned. The DirectWrite factory is the process's shared one.
ID2D1Factory* g_d2dFactory = nullptr;
IDWriteFactory* g_dwriteFactory = nullptr;
// Released explicitly by ReleaseWicFactory before COM goes away.
IWICImagingFactory* g_wicFactory = nullptr;

template <class I, class Create>
HRESULT GetOrCreate(I*& stored, I** factory, Create create)
{
    if (factory == nullptr) {
        return E_POINTER;
    }
    std::lock_guard<std::mutex> lock(g_factoryLock);
    if (stored == nullptr) {
        I* created = nullptr;
        const HRESULT hr = create(&created);
        if (FAILED(hr)) {
            return hr;
        }
        stored = created;
    }
    stored->AddRef();
    *factory = stored;
    return S_OK;
}

template <class I>
HRESULT Peek(I* const& stored, I** factory)
{
    if (factory == nullptr) {
        return E_POINTER;
    }
    std::lock_guard<std::mutex> lock(g_factoryLock);
    *factory = stored;
    if (stored != nullptr) {
        stored->AddRef();
    }
    return S_OK;
}

HRESULT CreateWicFactory(IWICImagingFactory** factory)
{
    return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(factory));
}

// Frame 0 of the decoder, optionally scaled, converted to premultiplied BGRA and made into a
// bitmap of the render target.
HRESULT BitmapFromDecoder(IWICImagingFactory* wic, IWICBitmapDecoder* decoder, ID2D1RenderTarget* renderTarget,
                          UINT width, UINT height, ID2D1Bitmap** bitmap)
{
    ComPtr<IWICBitmapFrameDecode> frame;
    HRESULT hr = decoder->GetFrame(0, &frame);

    ComPtr<IWICFormatConverter> converter;
    if (SUCCEEDED(hr)) {
        hr = wic->CreateFormatConverter(&converter);
    }

    ComPtr<IWICBitmapSource> source = frame;
    if (SUCCEEDED(hr) && (width != 0 || height != 0)) {
        UINT imageWidth = 0;
        UINT imageHeight = 0;
        hr = frame->GetSize(&imageWidth, &imageHeight);
        if (SUCCEEDED(hr) && (imageWidth == 0 || imageHeight == 0)) {
            hr = E_FAIL;
        }
        if (SUCCEEDED(hr)) {
            if (width == 0) {
                width = static_cast<UINT>(imageWidth * (static_cast<float>(height) / imageHeight));
            } else if (height == 0) {
                height = static_cast<UINT>(imageHeight * (static_cast<float>(width) / imageWidth));
            }
        }
        ComPtr<IWICBitmapScaler> scaler;
        if (SUCCEEDED(hr)) {
            hr = wic->CreateBitmapScaler(&scaler);
        }
        if (SUCCEEDED(hr)) {
            hr = scaler->Initialize(frame.Get(), width, height, WICBitmapInterpolationModeCubic);
        }
        if (SUCCEEDED(hr)) {
            source = scaler;
        }
    }
    if (SUCCEEDED(hr)) {
        hr = converter->Initialize(source.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeMedianCut);
    }
    ComPtr<ID2D1Bitmap> created;
    if (SUCCEEDED(hr)) {
        hr = renderTarget->CreateBitmapFromWicBitmap(converter.Get(), nullptr, &created);
    }
    if (SUCCEEDED(hr)) {
        hr = created.CopyTo(bitmap);
    }
    return hr;
}

} // namespace

std::recursive_mutex& DrawingLock()
{
    static std::recursive_mutex lock;
    return lock;
}

HRESULT GetD2DFactory(ID2D1Factory** factory)
{
    return GetOrCreate(g_d2dFactory, factory, [](ID2D1Factory** created) {
        return D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory), nullptr,
                                 reinterpret_cast<void**>(created));
    });
}

HRESULT GetDWriteFactory(IDWriteFactory** factory)
{
    return GetOrCreate(g_dwriteFactory, factory, [](IDWriteFactory** created) {
        return DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown**>(created));
    });
}

HRESULT GetWicFactory(IWICImagingFactory** factory)
{
    return GetOrCreate(g_wicFactory, factory, CreateWicFactory);
}

HRESULT PeekD2DFactory(ID2D1Factory** factory)
{
    return Peek(g_d2dFactory, factory);
}

HRESULT PeekDWriteFactory(IDWriteFactory** factory)
{
    return Peek(g_dwriteFactory, factory);
}

HRESULT PeekWicFactory(IWICImagingFactory** factory)
{
    return Peek(g_wicFactory, factory);
}

void ReleaseWicFactory()
{
    IWICImagingFactory* released = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_factoryLock);
        released = g_wicFactory;
        g_wicFactory = nullptr;
    }
    if (released != nullptr) {
        released->Release();
    }
}

HRESULT LoadBitmapFromFile(ID2D1RenderTarget* renderTarget, const wchar_t* path, UINT width, UINT height,
                           ID2D1Bitmap** bitmap)
{
    if (renderTarget == nullptr || path == nullptr || bitmap == nullptr) {
        return E_POINTER;
    }
    ComPtr<IWICImagingFactory> wic;
    HRESULT hr = GetWicFactory(&wic);
    ComPtr<IWICBitmapDecoder> decoder;
    if (SUCCEEDED(hr)) {
        hr = wic->CreateDecoderFromFilename(path, nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad, &decoder);
    }
    if (SUCCEEDED(hr)) {
        hr = BitmapFromDecoder(wic.Get(), decoder.Get(), renderTarget, width, height, bitmap);
    }
    return hr;
}

HRESULT LoadBitmapFromResource(ID2D1RenderTarget* renderTarget, int resourceId, const wchar_t* resourceType,
                               UINT width, UINT height, ID2D1Bitmap** bitmap)
{
    if (renderTarget == nullptr || resourceType == nullptr || bitmap == nullptr) {
        return E_POINTER;
    }
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resourceId), resourceType);
    const HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    const DWORD size = found != nullptr ? SizeofResource(module, found) : 0;
    if (bytes == nullptr || size == 0) {
        return E_FAIL;
    }

    ComPtr<IWICImagingFactory> wic;
    HRESULT hr = GetWicFactory(&wic);
    ComPtr<IWICStream> stream;
    if (SUCCEEDED(hr)) {
        hr = wic->CreateStream(&stream);
    }
    if (SUCCEEDED(hr)) {
        // The resource stays mapped for the life of the module, so the stream may point into it.
        hr = stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), size);
    }
    ComPtr<IWICBitmapDecoder> decoder;
    if (SUCCEEDED(hr)) {
        hr = wic->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnLoad, &decoder);
    }
    if (SUCCEEDED(hr)) {
        hr = BitmapFromDecoder(wic.Get(), decoder.Get(), renderTarget, width, height, bitmap);
    }
    return hr;
}

} // namespace Quillmark::GraphicsApiHelpers
