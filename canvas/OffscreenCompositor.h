#pragma once

#include <optional>
#include <string>

#include <windows.h>

#include <d2d1.h>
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
// Threads: snapshots, exports and selection pictures on the user-interface thread, recording
// frames on the recorder's writer thread, the surfaces made by layouts on whichever thread
// lays the canvas out. The canvas calls every operation under its lock.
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

    // The snapshot surface of the drawing size, with a target for the shapes over it.
    HRESULT MakeDrawingSurfaces(D2D1_SIZE_U drawing);
    bool HasDrawingSurfaces() const { return static_cast<bool>(m_pWicDRT); }
    // The target of the shapes at the drawing size, where selection copies are rendered.
    ID2D1BitmapRenderTarget* OffscreenLayer() const { return m_pWicCRT.Get(); }
    // The still picture, shown by snapshots while no frame is kept; null for none.
    HRESULT SetStillPicture(IWICBitmapSource* picture);

    // The recording surfaces of the size; they keep it until the next call.
    HRESULT MakeRecordingSurfaces(D2D1_SIZE_U size);
    // The size of the recording surfaces, or the fallback before there are any.
    D2D1_SIZE_U RecordingSurfaceSize(D2D1_SIZE_U fallback) const;
    bool HasRecordingSurfaces() const;

    // The snapshot at the drawing size, left on the snapshot surface.
    HRESULT RenderSnapshot(const Scene& scene, D2D1_SIZE_U drawing);
    IWICBitmap* Snapshot() const { return m_pWicBitmap.Get(); }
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

    HRESULT DrawView(ID2D1RenderTarget* target, const Scene& scene, D2D1_SIZE_U size, ID2D1Bitmap* picture,
                     ID2D1Bitmap* annotations);

    AnnotationDocument& m_document;
    const FrameIntake& m_intake;
    ComPtr<IWICImagingFactory> m_pWicFactory;
    ComPtr<ID2D1Factory> m_pD2DFactory;
    ComPtr<IWICBitmap> m_pWicBitmap;
    ComPtr<ID2D1RenderTarget> m_pWicDRT;
    ComPtr<ID2D1BitmapRenderTarget> m_pWicCRT;
    ComPtr<IWICBitmapSource> m_stillPicture;
    ComPtr<ID2D1Bitmap> m_pPictureWicBitmap;
    ComPtr<IWICBitmap> m_pRecordingWicBitmap;
    ComPtr<ID2D1RenderTarget> m_pRecordDRT;
    ComPtr<ID2D1BitmapRenderTarget> m_pRecordCRT;
    PixelBuffer m_recordingBuffer;
};

} // namespace Quillmark
