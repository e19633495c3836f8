#include "canvas/OffscreenCompositor.h"

#include <algorithm>
#include <cstdint>

#include <d2derr.h>

#include "canvas/CanvasSurfaces.h"
#include "canvas/ImageFiles.h"
#include "framework/GraphicsApiHelpers.h"

namespace Quillmark {

using namespace CanvasSurfaces;

namespace {

constexpr size_t kBytesPerPixel = 4;

uint8_t ColorByte(float component)
{
    return static_cast<uint8_t>(std::clamp(component, 0.0f, 1.0f) * 255.0f + 0.5f);
}

} // namespace

OffscreenCompositor::OffscreenCompositor(AnnotationDocument& document, const FrameIntake& intake)
    : m_document(document), m_intake(intake)
{
}

HRESULT OffscreenCompositor::CreateFactories()
{
    HRESULT hr = m_pD2DFactory ? S_OK : GraphicsApiHelpers::GetD2DFactory(&m_pD2DFactory);
    if (SUCCEEDED(hr) && !m_pWicFactory) {
        hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_pWicFactory));
    }
    return hr;
}

HRESULT OffscreenCompositor::MakeDrawingSurfaces(D2D1_SIZE_U drawing)
{
    m_pWicBitmap = nullptr;
    m_pWicDRT = nullptr;
    m_pWicCRT = nullptr;
    m_pPictureWicBitmap = nullptr;
    const HRESULT hr = CreateSurface(m_pWicFactory.Get(), m_pD2DFactory.Get(), drawing.width, drawing.height,
                                     &m_pWicBitmap, &m_pWicDRT);
    if (FAILED(hr)) {
        return hr;
    }
    m_pWicDRT->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    m_pWicDRT->CreateCompatibleRenderTarget(&m_pWicCRT);
    if (m_stillPicture) {
        m_pWicDRT->CreateBitmapFromWicBitmap(m_stillPicture.Get(), &m_pPictureWicBitmap);
    }
    return hr;
}

HRESULT OffscreenCompositor::SetStillPicture(IWICBitmapSource* picture)
{
    m_stillPicture = picture;
    m_pPictureWicBitmap = nullptr;
    if (picture == nullptr) {
        return S_OK;
    }
    return m_pWicDRT ? m_pWicDRT->CreateBitmapFromWicBitmap(picture, &m_pPictureWicBitmap) : D2DERR_NOT_INITIALIZED;
}

HRESULT OffscreenCompositor::MakeRecordingSurfaces(D2D1_SIZE_U size)
{
    m_pRecordingWicBitmap = nullptr;
    m_pRecordDRT = nullptr;
    m_pRecordCRT = nullptr;
    // What the shapes made for the surfaces these replace goes with them.
    m_document.ReleaseDeviceResources();
    HRESULT hr = CreateSurface(m_pWicFactory.Get(), m_pD2DFactory.Get(), size.width, size.height,
                               &m_pRecordingWicBitmap, &m_pRecordDRT);
    if (SUCCEEDED(hr)) {
        hr = m_pRecordDRT->CreateCompatibleRenderTarget(&m_pRecordCRT);
    }
    return hr;
}

D2D1_SIZE_U OffscreenCompositor::RecordingSurfaceSize(D2D1_SIZE_U fallback) const
{
    UINT width = 0;
    UINT height = 0;
    if (m_pRecordingWicBitmap && SUCCEEDED(m_pRecordingWicBitmap->GetSize(&width, &height))) {
        return D2D1::SizeU(width, height);
    }
    return fallback;
}

bool OffscreenCompositor::HasRecordingSurfaces() const
{
    return m_pRecordingWicBitmap && m_pRecordDRT && m_pRecordCRT;
}

HRESULT OffscreenCompositor::RenderSnapshot(const Scene& scene, D2D1_SIZE_U drawing)
{
    if (!m_pWicDRT) {
        return D2DERR_NOT_INITIALIZED;
    }
    ComPtr<ID2D1Bitmap> picture;
    HRESULT hr = m_intake.KeptFrameBitmap(m_pWicDRT.Get(), &picture);
    if (SUCCEEDED(hr) && !picture) {
        picture = m_pPictureWicBitmap;
    }
    ComPtr<ID2D1Bitmap> annotations;
    if (SUCCEEDED(hr) && m_pWicCRT) {
        hr = m_document.RenderShownShapes(m_pWicCRT.Get(), &annotations, 1.0f, scene.typedText);
    }
    if (FAILED(hr)) {
        return hr;
    }
    return DrawView(m_pWicDRT.Get(), scene, drawing, picture.Get(), annotations.Get());
}

HRESULT OffscreenCompositor::RenderAnnotations(const Scene& scene, D2D1_SIZE_U drawing, IWICBitmap** picture,
                                               UINT* width, UINT* height)
{
    if (drawing.width == 0) {
        return D2DERR_NOT_INITIALIZED;
    }
    *width = CanvasLayout::kReferenceWidth;
    *height = drawing.height * CanvasLayout::kReferenceWidth / drawing.width;
    ComPtr<IWICBitmap> bitmap;
    ComPtr<ID2D1RenderTarget> target;
    HRESULT hr = CreateSurface(m_pWicFactory.Get(), m_pD2DFactory.Get(), *width, *height, &bitmap, &target);
    if (FAILED(hr)) {
        return hr;
    }
    // The annotations are the whole export: without them there is nothing to write.
    ComPtr<ID2D1BitmapRenderTarget> shapes;
    ComPtr<ID2D1Bitmap> layer;
    hr = target->CreateCompatibleRenderTarget(&shapes);
    if (SUCCEEDED(hr)) {
        hr = m_document.RenderShownShapes(
            shapes.Get(), &layer,
            static_cast<float>(CanvasLayout::kReferenceWidth) / static_cast<float>(drawing.width), scene.typedText);
        // The target lives only for this export; the shapes keep nothing made for it.
        m_document.ReleaseDeviceResources();
    }
    if (FAILED(hr)) {
        return hr;
    }
    target->BeginDraw();
    target->Clear(kTransparent);
    target->DrawBitmap(layer.Get(), WholeTarget(target.Get()), 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    hr = target->EndDraw();
    if (SUCCEEDED(hr)) {
        *picture = bitmap.Detach();
    }
    return hr;
}

BYTE* OffscreenCompositor::ComposeRecordingFrame(const Scene& scene, float recordingScale, D2D1_SIZE_U fallback,
                                                 int* width, int* height)
{
    // The recorder's media type was made for the size the surfaces have; a layout during the
    // recording changes the drawing, not the frames.
    const D2D1_SIZE_U size = RecordingSurfaceSize(fallback);
    const size_t bytes = static_cast<size_t>(size.width) * size.height * kBytesPerPixel;
    if (bytes != m_recordingBuffer.Size()) {
        if (!m_recordingBuffer.Resize(bytes)) {
            *width = 0;
            *height = 0;
            return nullptr;
        }
        // Until a composition succeeds, a new buffer shows the page.
        const uint8_t page[kBytesPerPixel] = {ColorByte(scene.page.b), ColorByte(scene.page.g),
                                              ColorByte(scene.page.r), 0xFF};
        for (size_t i = 0; i < bytes; i += kBytesPerPixel) {
            std::copy(page, page + kBytesPerPixel, m_recordingBuffer.Data() + i);
        }
    }
    *width = static_cast<int>(size.width);
    *height = static_cast<int>(size.height);

    ComPtr<ID2D1Bitmap> frame;
    HRESULT hr = m_pRecordDRT ? m_intake.KeptFrameBitmap(m_pRecordDRT.Get(), &frame) : S_OK;
    ComPtr<ID2D1Bitmap> annotations;
    if (m_pRecordCRT && SUCCEEDED(hr)) {
        hr = m_document.RenderShownShapes(m_pRecordCRT.Get(), &annotations, recordingScale, scene.typedText);
    }
    // A frozen window does not freeze the recording: the kept frame is the latest one.
    if (SUCCEEDED(hr) && m_pRecordDRT &&
        SUCCEEDED(DrawView(m_pRecordDRT.Get(), scene, size, frame.Get(), annotations.Get()))) {
        const WICRect rect{0, 0, static_cast<INT>(size.width), static_cast<INT>(size.height)};
        m_pRecordingWicBitmap->CopyPixels(&rect, size.width * static_cast<UINT>(kBytesPerPixel),
                                          static_cast<UINT>(bytes), m_recordingBuffer.Data());
    }
    return m_recordingBuffer.Data();
}

HRESULT OffscreenCompositor::DrawView(ID2D1RenderTarget* target, const Scene& scene, D2D1_SIZE_U size,
                                      ID2D1Bitmap* picture, ID2D1Bitmap* annotations)
{
    const D2D1_RECT_F whole = D2D1::RectF(0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height));
    target->BeginDraw();
    target->Clear(scene.page);
    D2D1_MATRIX_3X2_F previous{};
    target->GetTransform(&previous);
    // The view as set now, not as the window last showed it.
    target->SetTransform(
        CanvasLayout::ViewTransform(previous, scene.view, D2D1::Point2F(whole.right / 2, whole.bottom / 2)));
    if (picture != nullptr) {
        target->DrawBitmap(picture, whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    target->SetTransform(previous);
    if (annotations != nullptr) {
        target->DrawBitmap(annotations, whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    return target->EndDraw();
}

HRESULT OffscreenCompositor::RenderDoneShapes(ID2D1Bitmap** layer)
{
    return m_pWicCRT ? m_document.RenderDoneShapes(m_pWicCRT.Get(), layer, 1.0f) : D2DERR_NOT_INITIALIZED;
}

HRESULT OffscreenCompositor::RenderRegion(ID2D1Bitmap* region, UINT width, UINT height, IWICBitmap** picture)
{
    ComPtr<IWICBitmap> bitmap;
    ComPtr<ID2D1RenderTarget> target;
    HRESULT hr = CreateSurface(m_pWicFactory.Get(), m_pD2DFactory.Get(), width, height, &bitmap, &target);
    if (FAILED(hr)) {
        return hr;
    }
    target->BeginDraw();
    target->Clear(kTransparent);
    target->DrawBitmap(region, WholeTarget(target.Get()), 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    hr = target->EndDraw();
    if (SUCCEEDED(hr)) {
        *picture = bitmap.Detach();
    }
    return hr;
}

HRESULT OffscreenCompositor::WritePicture(IWICBitmapSource* picture, const std::wstring& path, UINT width, UINT height)
{
    return ImageFiles::WriteImageFile(m_pWicFactory.Get(), picture, path, width, height);
}

} // namespace Quillmark
