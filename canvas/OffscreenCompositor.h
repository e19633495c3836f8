#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <windows.h>

#include <d2d1.h>
#include <d2d1_1.h>
#include <wincodec.h>

#include "canvas/AnnotationDocument.h"
#include "canvas/CanvasLayout.h"
#include "canvas/FrameIntake.h"
#include "canvas/PixelBuffer.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// The off-screen pictures of a canvas: snapshots at the drawing size, exports of the
// annotations, recording frames at the recording size and pictures of a selected region. It
// owns the memory surfaces these are composed on, with software Direct2D targets, and the WIC
// factory that makes and writes them. A snapshot or a recording frame is the kept frame (or
// the still picture) with the view as set, and every shape the window shows over it, the
// current one and the text being typed included, as they will show once finished: without
// handles, a text box's frame or the caret. An export holds those shapes alone, without the
// frame; a selection's pictures hold the finished shapes alone.
//
// A snapshot is composed on the device of the window's annotation layer rather than in memory:
// there the layer keeps the picture of the finished shapes, which a copy takes in one draw, so
// a snapshot of a full page costs what one of an empty page does. Only the composition is drawn
// under the canvas lock; the pixels are copied to where the processor reads them and read out
// afterwards, under the drawing lock alone, and encoded outside every lock.
//
// Threads: snapshots' compositions and readings on the snapshot worker's thread, exports and
// selection pictures on the user-interface thread, recording frames on the recorder's writer
// thread, the surfaces made by layouts on whichever thread lays the canvas out. The canvas calls
// every operation under its lock but ReadSnapshot, which the snapshot worker calls with no lock
// held: it uses the WIC factory, made once before any snapshot, and the snapshot's surfaces,
// which only that thread touches.
class OffscreenCompositor {
public:
    // What an off-screen picture shows besides the frame and the shapes on the lists.
    struct Scene {
        CanvasLayout::ViewState view;
        D2D1_COLOR_F page;
        // The text being typed into the current text shape's box; none while none is typed.
        std::optional<std::wstring> typedText;
    };

    OffscreenCompositor(AnnotationDocument& document, const FrameIntake& intake);

    // The canvas's WIC factory and the process-wide Direct2D factory; kept once made, so a
    // target made again after a lost device, perhaps on a thread without COM, keeps them.
    HRESULT CreateFactories();
    IWICImagingFactory* WicFactory() const { return m_pWicFactory.Get(); }

    // The surface of the drawing size, with a target for the shapes over it.
    HRESULT MakeDrawingSurfaces(D2D1_SIZE_U drawing);
    bool HasDrawingSurfaces() const { return static_cast<bool>(m_pWicDRT); }
    // The target of the shapes at the drawing size, where selection copies are rendered.
    ID2D1BitmapRenderTarget* OffscreenLayer() const { return m_pWicCRT.Get(); }

    // The recording surfaces of the size; they keep it until the next call.
    HRESULT MakeRecordingSurfaces(D2D1_SIZE_U size);
    // The size of the recording surfaces, or the fallback before there are any.
    D2D1_SIZE_U RecordingSurfaceSize(D2D1_SIZE_U fallback) const;
    bool HasRecordingSurfaces() const;

    // The snapshot at the drawing size, composed on a surface compatible with the window's
    // annotation layer: the kept frame, or else the still picture (a bitmap of the window's
    // device; null for none), with the view as set; the picture of the first finished shapes
    // (null when it shows none), and the other shapes the window shows, as they will show once
    // finished. composed is the picture on that surface, which the next composition draws over.
    HRESULT ComposeSnapshot(ID2D1BitmapRenderTarget* layer, const Scene& scene, D2D1_SIZE_U drawing,
                            ID2D1Bitmap* stillPicture, ID2D1Bitmap* finished, size_t finishedShown,
                            ID2D1Bitmap** composed);
    // The pixels of the snapshot last composed, in the picture in memory that the compositor keeps
    // for its snapshots until the next is composed. Reading them takes the drawing lock, for no
    // longer than the copy of the pixels.
    HRESULT ReadSnapshot(IWICBitmap** picture);
    // The shapes a snapshot shows of the scene, alone at the reference width, transparent
    // elsewhere.
    HRESULT RenderAnnotations(const Scene& scene, D2D1_SIZE_U drawing, IWICBitmap** picture, UINT* width,
                              UINT* height);
    // The recording frame of the surfaces' size in a buffer of the compositor that lives until
    // the next call (see DrawDevice::ComposeRecordingFrame); recordingScale is recording pixels
    // per drawing pixel.
    BYTE* ComposeRecordingFrame(const Scene& scene, float recordingScale, D2D1_SIZE_U fallback, int* width,
                                int* height);
    // The finished shapes at the drawing size on the off-screen layer.
    HRESULT RenderDoneShapes(ID2D1Bitmap** layer);
    // A region bitmap of the off-screen layer as pixels in memory, width x height.
    HRESULT RenderRegion(ID2D1Bitmap* region, UINT width, UINT height, IWICBitmap** picture);
    // Writes the picture into the file in the container of the path's extension.
    HRESULT WritePicture(IWICBitmapSource* picture, const std::wstring& path, UINT width, UINT height);

private:
    // The tests read the surfaces through it.
    friend class DrawDeviceProbe;

    // The page and the picture with the view, and what over draws on them, in one draw.
    HRESULT DrawView(ID2D1RenderTarget* target, const Scene& scene, D2D1_SIZE_U size, ID2D1Bitmap* picture,
                     const std::function<void(const D2D1_RECT_F& whole)>& over);

    AnnotationDocument& m_document;
    const FrameIntake& m_intake;
    ComPtr<IWICImagingFactory> m_pWicFactory;
    ComPtr<ID2D1Factory> m_pD2DFactory;
    ComPtr<IWICBitmap> m_pWicBitmap;
    ComPtr<ID2D1RenderTarget> m_pWicDRT;
    ComPtr<ID2D1BitmapRenderTarget> m_pWicCRT;
    // The surface snapshots are composed on, and the window's layer it was made for: the shapes
    // keep what they made for it from one snapshot to the next. With it, made once for its size
    // and filled anew by each snapshot, so that a snapshot keeps nothing of its own: the kept
    // frame's bitmap on it, the copy of it that the processor reads, and the picture in memory
    // that is written.
    ComPtr<ID2D1BitmapRenderTarget> m_snapshotLayer;
    ComPtr<ID2D1BitmapRenderTarget> m_snapshotTarget;
    ComPtr<ID2D1Bitmap> m_snapshotFrame;
    ComPtr<ID2D1Bitmap1> m_snapshotReadable;
    ComPtr<IWICBitmap> m_snapshotPicture;
    ComPtr<IWICBitmap> m_pRecordingWicBitmap;
    ComPtr<ID2D1RenderTarget> m_pRecordDRT;
    ComPtr<ID2D1BitmapRenderTarget> m_pRecordCRT;
    PixelBuffer m_recordingBuffer;
};

} // namespace Quillmark
