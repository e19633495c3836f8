#pragma once

#include <mutex>

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

// The process-wide graphics factories and bitmap loading.
//
// Threads: the factory accessors are called from the user-interface thread, the widgets'
// resource threads, the preview pane's start-up thread and the canvas threads; the first
// creation of each factory happens exactly once however many threads ask at the same moment,
// because Direct2D resources of one factory cannot be used with render targets of another.
// The loaders take no lock: the WIC factory may be called from any thread and the render
// target belongs to the caller.
namespace Quillmark::GraphicsApiHelpers {

// Each accessor creates its factory on first use and hands it out with a reference of its
// own; a failed creation is returned, the out-parameter is left untouched and the next call
// tries again. The Direct2D and DirectWrite factories then last as long as the process.
HRESULT GetD2DFactory(ID2D1Factory** factory);      // multi-threaded
HRESULT GetDWriteFactory(IDWriteFactory** factory); // shared
HRESULT GetWicFactory(IWICImagingFactory** factory);

// The stored factory, or null with S_OK when none was made yet; never creates one.
HRESULT PeekD2DFactory(ID2D1Factory** factory);
HRESULT PeekDWriteFactory(IDWriteFactory** factory);
HRESULT PeekWicFactory(IWICImagingFactory** factory);

// Lets go of the WIC factory; called at shut-down while COM is still initialised. A later
// load makes a fresh one.
void ReleaseWicFactory();

// Held around every draw on a target of the Direct2D factory, from its BeginDraw to its EndDraw,
// by whichever thread draws: Wine draws every target of the factory through one Direct3D device,
// whose state each draw sets call by call, so two threads drawing at once would each draw with
// the other's state. The thread that holds it may take it again.
std::recursive_mutex& DrawingLock();

// Decodes frame 0 of an image file into a premultiplied BGRA bitmap of the render target.
// A width or height of 0 takes it from the image, keeping its aspect ratio; both 0 keep the
// image's size. The out-parameter is written only on success.
HRESULT LoadBitmapFromFile(ID2D1RenderTarget* renderTarget, const wchar_t* path, UINT width, UINT height,
                           ID2D1Bitmap** bitmap);

// The same for an image embedded in the program file, found by integer id and type name
// ("PNG"). A missing or empty resource gives E_FAIL.
HRESULT LoadBitmapFromResource(ID2D1RenderTarget* renderTarget, int resourceId, const wchar_t* resourceType,
                               UINT width, UINT height, ID2D1Bitmap** bitmap);

} // namespace Quillmark::GraphicsApiHelpers
