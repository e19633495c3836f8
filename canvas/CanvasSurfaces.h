#pragma once

#include <windows.h>

#include <d2d1.h>
#include <wincodec.h>

// The canvas's off-screen surfaces: premultiplied BGRA bitmaps in memory with software
// Direct2D targets on them, for snapshots, exports, recording frames and selection copies.
//
// Threads: any thread; the factories passed in must be usable on it.
namespace Quillmark::CanvasSurfaces {

// Pixels and units are the same on the off-screen surfaces, whatever the desktop's DPI.
inline constexpr float kSurfaceDpi = 96.0f;

inline constexpr D2D1_COLOR_F kTransparent{0.0f, 0.0f, 0.0f, 0.0f};

// 32-bit B, G, R, A with premultiplied alpha.
D2D1_BITMAP_PROPERTIES PremultipliedBitmap(float dpiX, float dpiY);

// A bitmap of width x height with a software render target on it; D2DERR_NOT_INITIALIZED
// without a factory.
HRESULT CreateSurface(IWICImagingFactory* wic, ID2D1Factory* d2d, UINT width, UINT height, IWICBitmap** bitmap,
                      ID2D1RenderTarget** target);

// The whole of a target, in its units.
D2D1_RECT_F WholeTarget(ID2D1RenderTarget* target);

} // namespace Quillmark::CanvasSurfaces
