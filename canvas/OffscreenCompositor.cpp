/*
 * Composes the canvas's off-screen pictures with Direct2D and moves their pixels into memory
 * through WIC. CreateFactories must succeed before the surfaces can be made, and ComposeSnapshot
 * before ReadSnapshot has anything to read. Snapshots and recording frames both go through
 * DrawView, which lays page, picture and shapes down in one draw; exports and region pictures use
 * a surface made for that one call. The snapshot surfaces and the recording buffer are reused
 * between calls, so a result stays valid only until the next one overwrites it.
 */
#include "canvas/OffscreenCompositor.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include <d2derr.h>

#include "canvas/CanvasSurfaces.h"
#include "canvas/IDrawGeometryOperation.h"
#include "canvas/ImageFiles.h"
#include "framework/DrawingTurn.h"
#include "framework/GraphicsApiHelpers.h"

namespace Quillmark {

using namespace CanvasSurfaces;

namespace {

// Blue, green, red and alpha, one byte each, as in the 32bppPBGRA pictures made here.
constexpr size_t kBytesPerPixel = 4;

bool SameSize(D2D1_SIZE_U a, D2D1_SIZE_U b)
{
    return a.width == b.width && a.height == b.height;
}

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
    // Each factory is made only while it is missing, so a call after a partial failure retries
    // just the part that failed.
    if (SUCCEEDED(hr) && !m_pWicFactory) {
        hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_pWicFactory));
    }
    return hr;
}

HRESULT OffscreenCompositor::MakeDrawingSurfaces(D2D1_SIZE_U drawing)
{
    // The old surfaces are let go before new ones are made, so a failure does not leave targets of
    // the former size in use.
    m_pWicBitmap = nullptr;
    m_pWicDRT = nullptr;
    m_pWicCRT = nullptr;
    const HRESULT hr = CreateSurface(m_pWicFactory.Get(), m_pD2DFactory.Get(), drawing.width, drawing.height,
                                     &m_pWicBitmap, &m_pWicDRT);
    if (FAILED(hr)) {
        return hr;
    }
    m_pWicDRT->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    // A compatible target takes its size, resolution and format from its parent, and its bitmap
    // can be drawn on the parent directly.
    m_pWicDRT->CreateCompatibleRenderTarget(&m_pWicCRT);
    return hr;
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
    // All three are checked because MakeRecordingSurfaces can fail at its last step, with the
    // bitmap and its target already made.
    return m_pRecordingWicBitmap && m_pRecordDRT && m_pRecordCRT;
}

HRESULT OffscreenCompositor::ComposeSnapshot(ID2D1BitmapRenderTarget* layer, const Scene& scene, D2D1_SIZE_U drawing,
                                             ID2D1Bitmap* stillPicture, ID2D1Bitmap* finished, size_t finishedShown,
                                             ID2D1Bitmap** composed)
{
    if (layer == nullptr || drawing.width == 0 || drawing.height == 0) {
        return D2DERR_NOT_INITIALIZED;
    }
    HRESULT hr = S_OK;
    // The surface is reused while layer and size stay the same. m_snapshotLayer holds a reference,
    // so a new layer cannot turn up at the old one's address and be mistaken for it.
    if (m_snapshotLayer.Get() != layer || !m_snapshotTarget || !SameSize(m_snapshotTarget->GetPixelSize(), drawing)) {
        // These go together: the frame's bitmap belongs to the old target, and the readable copy
        // and the memory picture have its size. ReadSnapshot makes the last two again when it
        // finds them null.
        m_snapshotLayer = nullptr;
        m_snapshotTarget = nullptr;
        m_snapshotFrame = nullptr;
        m_snapshotReadable = nullptr;
        m_snapshotPicture = nullptr;
        // One unit to a pixel, as on the layer.
        hr = layer->CreateCompatibleRenderTarget(
            D2D1::SizeF(static_cast<float>(drawing.width), static_cast<float>(drawing.height)), drawing,
            &m_snapshotTarget);
        if (FAILED(hr)) {
            return hr;
        }
        m_snapshotTarget->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
        // Recorded only once the target exists, so a failed creation is tried again by the next
        // snapshot.
        m_snapshotLayer = layer;
    }
    hr = m_intake.KeptFrameBitmap(m_snapshotTarget.Get(), m_snapshotFrame);
    if (FAILED(hr)) {
        return hr;
    }
    ID2D1RenderTarget* target = m_snapshotTarget.Get();
    // The still picture stands in only when the intake left no kept frame. Bitmaps drawn here must
    // belong to the layer's device, or EndDraw fails.
    hr = DrawView(target, scene, drawing, m_snapshotFrame ? m_snapshotFrame.Get() : stillPicture,
                  [&](const D2D1_RECT_F& whole) {
                      // This picture already has the drawing's size, so nearest neighbour copies
                      // it pixel for pixel without softening the shapes.
                      if (finished != nullptr) {
                          target->DrawBitmap(finished, whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
                      }
                      // A shape both finished and still current is drawn once, as it will show once
                      // finished.
                      IImageOperation* current = m_document.Current();
                      // Continues where the finished picture stops: with finishedShown 3 and five
                      // finished shapes, indices 3 and 4 are drawn over it, in list order.
                      for (size_t index = finishedShown; index < m_document.Done().size(); ++index) {
                          if (m_document.Done()[index].Get() != current) {
                              m_document.DrawDone(target, index, index + 1);
                          }
                      }
                      if (const ComPtr<IDrawGeometryOperation> shape = m_document.CurrentShape()) {
                          shape->DrawFinished(target, scene.typedText ? &*scene.typedText : nullptr);
                      }
                  });
    if (SUCCEEDED(hr)) {
        hr = m_snapshotTarget->GetBitmap(composed);
    }
    return hr;
}

HRESULT OffscreenCompositor::ReadSnapshot(IWICBitmap** picture)
{
    if (!m_snapshotTarget || !m_pWicFactory) {
        return D2DERR_NOT_INITIALIZED;
    }
    const D2D1_SIZE_U size = m_snapshotTarget->GetPixelSize();
    ComPtr<ID2D1Bitmap> composed;
    HRESULT hr = m_snapshotTarget->GetBitmap(&composed);
    // Read back through a copy the processor can map: the picture itself lives where only the
    // device reads it.
    if (SUCCEEDED(hr) && !m_snapshotReadable) {
        // Bitmaps the processor can map came with Direct2D 1.1, so the target's device context has
        // to make this one.
        ComPtr<ID2D1DeviceContext> context;
        hr = m_snapshotTarget->QueryInterface(IID_PPV_ARGS(&context));
        const D2D1_BITMAP_PROPERTIES1 properties =
            D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                                    composed->GetPixelFormat(), kSurfaceDpi, kSurfaceDpi);
        if (SUCCEEDED(hr)) {
            hr = context->CreateBitmap(size, nullptr, 0, &properties, &m_snapshotReadable);
        }
    }
    if (SUCCEEDED(hr) && !m_snapshotPicture) {
        hr = m_pWicFactory->CreateBitmap(size.width, size.height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad,
                                         &m_snapshotPicture);
    }
    const WICRect rect{0, 0, static_cast<INT>(size.width), static_cast<INT>(size.height)};
    ComPtr<IWICBitmapLock> lock;
    if (SUCCEEDED(hr)) {
        // The memory picture is made and locked before the drawing lock is taken, so that lock
        // covers only the device's work and the copying of rows.
        hr = m_snapshotPicture->Lock(&rect, WICBitmapLockWrite, &lock);
    }
    UINT stride = 0;
    UINT length = 0;
    BYTE* pixels = nullptr;
    if (SUCCEEDED(hr)) {
        hr = lock->GetStride(&stride);
    }
    if (SUCCEEDED(hr)) {
        hr = lock->GetDataPointer(&length, &pixels);
    }
    if (FAILED(hr)) {
        return hr;
    }
    {
        // The copy and the mapping wait for the device to finish the composition, which it
        // shares with every target of the factory.
        GraphicsApiHelpers::DrawingTurn turn;
        std::unique_lock<std::recursive_mutex> drawing(GraphicsApiHelpers::DrawingLock(), std::defer_lock);
        // A turn is asked for only when another thread holds the lock; an uncontended snapshot
        // goes straight on.
        if (!drawing.try_lock()) {
            turn.Ask();
            drawing.lock();
        }
        // Until the device is done: the window's thread does not wait behind it.
        const GraphicsApiHelpers::LongDrawingHold readBack;
        hr = m_snapshotReadable->CopyFromBitmap(nullptr, composed.Get(), nullptr);
        D2D1_MAPPED_RECT mapped{};
        if (SUCCEEDED(hr)) {
            hr = m_snapshotReadable->Map(D2D1_MAP_OPTIONS_READ, &mapped);
        }
        if (FAILED(hr)) {
            return hr;
        }
        // Rows may be padded differently on each side, so only the bytes both hold are copied. At
        // width 100, a pitch of 512 and a stride of 400 give a row of 400; the 112 bytes of
        // padding are skipped.
        const size_t row = std::min<size_t>(std::min(stride, mapped.pitch), size_t{size.width} * kBytesPerPixel);
        // The second condition stops before a row would run past the locked buffer: with stride
        // and row 400 and length 40000, row 99 ends exactly at 40000 and is still copied.
        for (UINT y = 0; y < size.height && size_t{y} * stride + row <= length; ++y) {
            std::copy_n(mapped.bits + size_t{y} * mapped.pitch, row, pixels + size_t{y} * stride);
        }
        // Unmapped while the drawing lock is still held; the next snapshot could not copy into a
        // bitmap that is still mapped.
        hr = m_snapshotReadable->Unmap();
    }
    // The write lock must end before the picture is handed out, since WIC refuses other access
    // while it is held.
    lock = nullptr;
    if (SUCCEEDED(hr)) {
        *picture = ComPtr<IWICBitmap>(m_snapshotPicture).Detach();
    }
    return hr;
}

// Scales the shapes so that the drawing's width becomes the reference width, and the height in
// proportion. If the reference width were 1600, an 800 x 450 drawing would give a height of 900
// and a shape scale of 2. The picture is set only on success, the width and height even when a
// later step fails.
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

// Returns null only when there is no buffer. If composing fails, the copy at the end is skipped
// and the buffer still holds the previous frame, or the page colour if it is new, so the recorder
// gets a picture either way.
BYTE* OffscreenCompositor::ComposeRecordingFrame(const Scene& scene, float recordingScale, D2D1_SIZE_U fallback,
                                                 int* width, int* height)
{
    // The recorder's media type was made for the size the surfaces have; a layout during the
    // recording changes the drawing, not the frames.
    const D2D1_SIZE_U size = RecordingSurfaceSize(fallback);
    // Widened before multiplying, so the product is computed in size_t: 1920 x 1080 x 4 is 8294400
    // bytes.
    const size_t bytes = static_cast<size_t>(size.width) * size.height * kBytesPerPixel;
    if (bytes != m_recordingBuffer.Size()) {
        // Also fails for a size of zero, so an empty surface ends here with zero width and height.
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
    HRESULT hr = m_pRecordDRT ? m_intake.KeptFrameBitmap(m_pRecordDRT.Get(), frame) : S_OK;
    ComPtr<ID2D1Bitmap> annotations;
    // The shapes are rendered to their own layer before DrawView begins drawing on the target that
    // takes it.
    if (m_pRecordCRT && SUCCEEDED(hr)) {
        hr = m_document.RenderShownShapes(m_pRecordCRT.Get(), &annotations, recordingScale, scene.typedText);
    }
    // A frozen window does not freeze the recording: the kept frame is the latest one.
    ID2D1RenderTarget* target = m_pRecordDRT.Get();
    const auto drawAnnotations = [&](const D2D1_RECT_F& whole) {
        if (annotations) {
            target->DrawBitmap(annotations.Get(), whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        }
    };
    // The pixels may be read from the WIC bitmap only after EndDraw has succeeded, which
    // DrawView's result reports.
    if (SUCCEEDED(hr) && target != nullptr && SUCCEEDED(DrawView(target, scene, size, frame.Get(), drawAnnotations))) {
        const WICRect rect{0, 0, static_cast<INT>(size.width), static_cast<INT>(size.height)};
        m_pRecordingWicBitmap->CopyPixels(&rect, size.width * static_cast<UINT>(kBytesPerPixel),
                                          static_cast<UINT>(bytes), m_recordingBuffer.Data());
    }
    return m_recordingBuffer.Data();
}

// Applies the view to the picture alone; over draws with the target's own transform, so zooming or
// moving the view leaves the shapes in place.
HRESULT OffscreenCompositor::DrawView(ID2D1RenderTarget* target, const Scene& scene, D2D1_SIZE_U size,
                                      ID2D1Bitmap* picture, const std::function<void(const D2D1_RECT_F& whole)>& over)
{
    const D2D1_RECT_F whole = D2D1::RectF(0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height));
    target->BeginDraw();
    // Clear ignores the transform, so the page also fills what the moved or shrunken picture
    // leaves bare.
    target->Clear(scene.page);
    D2D1_MATRIX_3X2_F previous{};
    target->GetTransform(&previous);
    // The view as set now, not as the window last showed it.
    target->SetTransform(
        CanvasLayout::ViewTransform(previous, scene.view, D2D1::Point2F(whole.right / 2, whole.bottom / 2)));
    if (picture != nullptr) {
        target->DrawBitmap(picture, whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    // Restored before the shapes are drawn, and also because targets are reused: the next draw
    // builds on this transform, and views would otherwise add up.
    target->SetTransform(previous);
    over(whole);
    // Direct2D reports errors of the drawing calls here, not where they are made.
    return target->EndDraw();
}

HRESULT OffscreenCompositor::RenderDoneShapes(ID2D1Bitmap** layer)
{
    // The layer exists only after MakeDrawingSurfaces. A scale of 1 keeps the shapes at the
    // drawing size.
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
    // Clearing to transparent keeps the see-through parts of the region see-through in the copy.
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
