// The pictures of a canvas: its snapshots, taken and written on the snapshot worker's thread;
// the export of its annotations; the still picture it shows in place of frames and the pictures
// imported as shapes; and the renders of its shapes onto a target the caller gives.
//
// Threads: snapshots are asked for on the window's thread and taken on the snapshot worker's
// (see TakeSnapshot for the locks it holds); the rest on the thread that calls, under the canvas
// lock, on the window's thread in the pointer's queue; a picture is decoded before, without it.
#include "canvas/DrawDevice.h"

#include <algorithm>
#include <utility>

#include <d2derr.h>

#include "canvas/ImageFiles.h"
#include "common/Log.h"
#include "framework/PostedPayload.h"

namespace Quillmark {

namespace {

// The log names the source file without its extension.
constexpr char kSourceName[] = "DrawDevicePictures";

constexpr wchar_t kSnapshotExtension[] = L".jpg";
// What the top bar tells of a snapshot that could not be saved.
constexpr wchar_t kSnapshotFailedText[] = L"Image could not be saved";

// The picture beside the snapshot's tip, a file of the program folder and the same image as a
// resource.
constexpr wchar_t kSnapshotTipImage[] = L"Resources\\button_snapshoot.png";
constexpr int kSnapshotTipImageId = 217;

} // namespace

HRESULT DrawDevice::SaveSnapshot(const std::wstring& folder)
{
    SYSTEMTIME now{};
    m_services.localTime(&now);
    AwaitFlash();
    // Queued behind what the user did before the click: an undo or Erase All still waiting for the
    // canvas would otherwise be overtaken by the worker, which takes the canvas as soon as it is
    // free, and the picture would hold the ink just taken away.
    PointerInput snapshot{PointerInput::Kind::Snapshot, {}, 0.0f, 0.0f};
    snapshot.call = [this, folder, now] {
        ++m_snapshotsToCompose;
        m_snapshots.Add([this, folder, now] { TakeSnapshot(folder, now); });
        return S_OK;
    };
    TakePointer(std::move(snapshot));
    return S_OK;
}

void DrawDevice::WriteWaitingSnapshots()
{
    const auto snapshotWaits = [this] {
        return std::any_of(m_pendingPointer.begin(), m_pendingPointer.end(),
                           [](const PointerInput& input) { return input.kind == PointerInput::Kind::Snapshot; });
    };
    while (OnWindowThread() && snapshotWaits()) {
        {
            const CanvasLock lock(*this);
        }
        m_snapshots.WaitUntilDone();
    }
    m_snapshots.WaitUntilDone();
}

void DrawDevice::TakeSnapshot(const std::wstring& folder, const SYSTEMTIME& time)
{
    ComPtr<IWICImagingFactory> factory;
    D2D1_SIZE_U size{};
    HRESULT hr = S_OK;
    {
        // Taken as the window shows it when the canvas is next free: input that comes meanwhile
        // waits for it, and the window's thread does not. Under the lock the page is only
        // copied, from the picture of the finished shapes that the window's layer keeps: drawn
        // anew, the shapes of a full page would hold the canvas for a second.
        CanvasLock lock(*this);
        size_t shown = 0;
        const ComPtr<ID2D1Bitmap> finished = m_liveLayer.FinishedPicture(m_document, &shown);
        ComPtr<ID2D1Bitmap> composed;
        hr = m_compositor.ComposeSnapshot(m_pHwndCRT.Get(), OffscreenScene(), m_drawingSize, m_pPictureBitmap.Get(),
                                          finished.Get(), shown, &composed);
        factory = m_compositor.WicFactory();
        size = m_drawingSize;
        // The composed picture stays on the window's device as it is until the next snapshot: it
        // is the thumbnail.
        m_pSnapshotThumbnail = SUCCEEDED(hr) ? composed : nullptr;
        // Timed from here, as the user sees the thumbnail no sooner.
        ShowFlash(SUCCEEDED(hr));
        // The input that came after the click may reach the tools now.
        --m_snapshotsToCompose;
    }
    ComPtr<IWICBitmap> picture;
    if (SUCCEEDED(hr)) {
        hr = m_compositor.ReadSnapshot(&picture);
    }
    std::wstring fileName;
    if (SUCCEEDED(hr)) {
        hr = ImageFiles::WriteTimeStampedImageFile(factory.Get(), picture.Get(), folder, time, kSnapshotExtension,
                                                   size.width, size.height, &fileName);
    }
    if (SUCCEEDED(hr)) {
        PostTip(L"Save Image", fileName, kSnapshotTipImage, kSnapshotTipImageId);
    } else {
        WriteLog("%s:%d:SaveSnapshot Result = %x", kSourceName, __LINE__, static_cast<unsigned>(hr));
        PostTip(kSnapshotFailedText, std::wstring(), kSnapshotTipImage, kSnapshotTipImageId);
    }
}

OffscreenCompositor::Scene DrawDevice::OffscreenScene() const
{
    return OffscreenCompositor::Scene{CurrentView(), m_pageColor, m_tools.TypedText()};
}

HRESULT DrawDevice::ExportPicture(const std::wstring& path)
{
    return QueueCall([this, path] { return ExportPictureNow(path); }, PaintStep::WaitFor,
                     [this, path] { PostFileFailure(NotifyExportNotSaved, path); });
}

HRESULT DrawDevice::ExportPictureNow(const std::wstring& path)
{
    ComPtr<IWICBitmap> picture;
    UINT width = 0;
    UINT height = 0;
    HRESULT hr = S_OK;
    if (m_tools.SelectionPending()) {
        hr = m_tools.RenderSelectionPicture(&picture, &width, &height);
    } else {
        hr = m_compositor.RenderAnnotations(OffscreenScene(), m_drawingSize, &picture, &width, &height);
    }
    // A pending selection without its region's copy writes nothing.
    if (hr == S_FALSE) {
        return S_OK;
    }
    if (SUCCEEDED(hr)) {
        hr = m_compositor.WritePicture(picture.Get(), path, width, height);
    }
    return hr;
}

HRESULT DrawDevice::ShowPicture(const std::wstring& path)
{
    // Kept in memory, so a new target shows the picture again whatever became of its file.
    ComPtr<IWICBitmap> picture;
    const HRESULT decoded = DecodePicture(path, &picture);
    if (FAILED(decoded)) {
        return decoded;
    }
    return QueueCall(
        [this, picture]() -> HRESULT {
            if (!m_pRenderTarget) {
                return D2DERR_NOT_INITIALIZED;
            }
            ComPtr<ID2D1Bitmap> shown;
            const HRESULT hr = m_pRenderTarget->CreateBitmapFromWicBitmap(picture.Get(), &shown);
            if (FAILED(hr)) {
                return hr;
            }
            m_stillPicture = picture;
            m_pPictureBitmap = shown;
            m_sourceSize = shown->GetPixelSize();
            UpdateLayout(false);
            // Snapshots now show the still picture.
            m_intake.Forget();
            return S_OK;
        },
        PaintStep::WaitFor, [this, path] { PostFileFailure(NotifyPictureNotShown, path); });
}

HRESULT DrawDevice::ClearSource()
{
    // Before a file's open, which holds the window's thread: queued behind the paint of a frame of
    // the file before, the clear would come only after the open, with the new file's first frames.
    return QueueCall(
        [this] {
            m_pFrameBitmap = nullptr;
            m_pShownFrameBitmap = nullptr;
            m_pFrozenBitmap = nullptr;
            m_display.Forget();
            m_intake.Forget();
            m_stillPicture = nullptr;
            m_pPictureBitmap = nullptr;
            return Redraw();
        },
        PaintStep::WaitFor);
}

HRESULT DrawDevice::ImportPicture(const std::wstring& path)
{
    // Decoded once: the shape keeps the picture in memory and makes a bitmap of it for each
    // target it is drawn on.
    ComPtr<IWICBitmap> picture;
    UINT width = 0;
    UINT height = 0;
    HRESULT decoded = DecodePicture(path, &picture);
    if (SUCCEEDED(decoded)) {
        decoded = picture->GetSize(&width, &height);
    }
    // A file that does not decode was told at once.
    std::function<void()> toldLate;
    if (SUCCEEDED(decoded)) {
        toldLate = [this, path] { PostFileFailure(NotifyImportNotPlaced, path); };
    }
    const HRESULT placed = QueueCall(
        [this, picture, width, height, decoded]() -> HRESULT {
            const HRESULT hr = FAILED(decoded) ? decoded : m_pHwndCRT ? S_OK : D2DERR_NOT_INITIALIZED;
            if (FAILED(hr)) {
                m_tools.CancelImport();
                return hr;
            }
            const CanvasLayout::Corners corners = CanvasLayout::ImportedPictureCorners(
                D2D1::SizeU(width, height), m_drawingSize.width, m_pHwndCRT->GetSize());
            m_tools.PlaceImportedPicture(Surface(), picture.Get(), corners);
            return S_OK;
        },
        PaintStep::WaitFor, std::move(toldLate));
    // A file that does not decode fails at once, whether or not the tool is given back yet.
    return FAILED(decoded) ? decoded : placed;
}

void DrawDevice::PostFileFailure(NotifyCode code, const std::wstring& path)
{
    WindowApiHelpers::PostPayload(m_hwnd, WM_COMMAND, MAKEWPARAM(NotifyCommand, code), path);
}

HRESULT DrawDevice::DecodePicture(const std::wstring& path, IWICBitmap** picture)
{
    // The imaging factory is made once with the canvas's resources, before the user can ask for a
    // picture, and goes only with the canvas: a picture is decoded without the canvas lock, which
    // a file of many pixels would otherwise hold for as long as its decoding takes.
    IWICImagingFactory* factory = m_compositor.WicFactory();
    return factory != nullptr ? m_services.decodePicture(factory, path.c_str(), picture) : D2DERR_NOT_INITIALIZED;
}

HRESULT DrawDevice::BindOperations(ID2D1RenderTarget* target, int32_t, int32_t, float)
{
    CanvasLock lock(*this);
    return m_document.BindOperations(target);
}

HRESULT DrawDevice::RenderOperationList(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer, float scale)
{
    CanvasLock lock(*this);
    return m_document.RenderOperationList(target, layer, scale);
}

HRESULT DrawDevice::RenderAnnotationLayer(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** layer)
{
    CanvasLock lock(*this);
    return m_document.RenderAnnotationLayer(target, layer, m_tools.TextBoxToDraw());
}

} // namespace Quillmark
