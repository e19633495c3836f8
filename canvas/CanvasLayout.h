#pragma once

#include <vector>

#include <windows.h>

#include <d2d1.h>

// The arithmetic of a canvas's layout: where the source picture lies in the window, the pixel
// size of the annotation layer (the drawing size), the scale between the two, the view
// transform of zoom, rotation and flips, and where an imported picture is placed.
//
// Threads: pure functions, callable from any thread.
namespace Quillmark::CanvasLayout {

// Exports and imported pictures are sized as if the drawing were this many pixels wide.
inline constexpr UINT32 kReferenceWidth = 1920;

// The rectangle of the source's aspect ratio, as large as fits, centred in the destination
// (integer arithmetic, halves rounded down). A source without area gives the destination.
RECT LetterboxRect(const RECT& source, const RECT& destination);

// The source size while its width is below the maximum width; otherwise the maximum width at
// the source's aspect ratio, or the maximum height when the source has no height.
D2D1_SIZE_U DrawingSizeFor(D2D1_SIZE_U source, D2D1_SIZE_U maximum);

// Drawing pixels per window unit: the larger of the two ratios, so the whole drawing fits the
// window; 1 for a drawing of 0 x 0. The window must have an area.
float DrawingScale(D2D1_SIZE_U drawing, float windowWidth, float windowHeight);

// The smaller of source width / drawing width and source height / drawing height; 1 when a
// source or drawing dimension is 0.
float SourceRatio(D2D1_SIZE_U source, D2D1_SIZE_U drawing);

// The next smaller drawing size to try when the window target cannot take the present one:
// widths of 1281 to 1920 become 1280, then 1080, 960, 720 and 640, the height following the
// width; any other width is halved with its height.
D2D1_SIZE_U ReducedDrawingSize(D2D1_SIZE_U drawing);

// The drawing at the scale, centred in a window target of the given size, in its units.
D2D1_RECT_F VideoRect(D2D1_SIZE_F target, D2D1_SIZE_U drawing, float scale);

// The snapshot's thumbnail: a quarter of the drawing at the scale, its right and bottom edges
// 20 units inside those of the target.
D2D1_RECT_F SnapshotThumbnailRect(D2D1_SIZE_F target, D2D1_SIZE_U drawing, float scale);

// What the view does to the picture.
struct ViewState {
    BOOL flipHorizontal = 0;
    BOOL flipVertical = 0;
    // The orientation of the source itself, such as bottom-up rows.
    BOOL sourceFlipHorizontal = 0;
    BOOL sourceFlipVertical = 0;
    float rotation = 0.0f; // degrees, clockwise on the screen
    float zoom = 1.0f;
};

// The flips, the source flips, the zoom and the rotation about the centre, applied to a point
// in that order after the current transform.
D2D1_MATRIX_3X2_F ViewTransform(const D2D1_MATRIX_3X2_F& current, const ViewState& view, D2D1_POINT_2F centre);

// The part of a source frame that the window can show through the view, and the size at which
// it is shown: what the window's bitmap of a frame holds, so that it holds no more pixels than
// the window shows.
struct ShownRegion {
    // In source pixels, centred on the source's centre.
    RECT source{};
    // The bitmap's size: the region at the pixels it takes in the window with the view's zoom,
    // never more than the region's own pixels.
    D2D1_SIZE_U bitmap{};
    // Where the region lies in the video rectangle before the view transform, as fractions of
    // its width and height (0 to 1 for the whole source).
    D2D1_RECT_F place{};
};

// The region of a source seen in a band of the given size in window pixels, through the view's
// zoom and rotation (flips show the same region, since it is centred), with a margin of one
// source pixel for the filter at its edges.
ShownRegion ShownRegionOf(D2D1_SIZE_U source, D2D1_SIZE_U band, const ViewState& view);

// Whether a rectangle drawn through the transform covers the whole target: the transform keeps
// the axes (turns of a multiple of 90 degrees, flips and scaling, within a thousandth) and the
// rectangle it makes contains the target's, within a thousandth of a unit.
bool Covers(const D2D1_RECT_F& drawn, const D2D1_MATRIX_3X2_F& transform, const D2D1_RECT_F& target);

// Up to four bands of a target of the given size, in its units at its DPI, that together hold
// every pixel not wholly inside the rectangle: whole rows above and below it, and the columns to
// its left and right between them. Their edges lie on pixel boundaries; empty bands are left out.
std::vector<D2D1_RECT_F> PixelsAround(D2D1_SIZE_F target, D2D1_POINT_2F dpi, const D2D1_RECT_F& inner);

struct Corners {
    D2D1_POINT_2F first;
    D2D1_POINT_2F last;
};

// An imported picture sized as on a drawing of the reference width, shrunk to fit the layer
// (never enlarged), whole pixels, centred on the layer.
Corners ImportedPictureCorners(D2D1_SIZE_U picture, UINT32 drawingWidth, D2D1_SIZE_F layer);

} // namespace Quillmark::CanvasLayout
