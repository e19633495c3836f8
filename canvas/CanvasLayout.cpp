/*
 * Computes the sizes, rectangles and transforms of the canvas from its arguments alone, keeping no
 * state. DrawingSizeFor picks the drawing's pixels, DrawingScale relates them to the window, and
 * VideoRect and SnapshotThumbnailRect divide by that scale to get back to window units.
 * ViewTransform then turns, zooms and flips about a centre; ShownRegionOf works the zoom and
 * rotation backwards to find the source pixels in view. Covers and PixelsAround tell which part of
 * a target a rectangle leaves uncovered.
 */
#include "canvas/CanvasLayout.h"

#include <algorithm>
#include <cmath>

namespace Quillmark::CanvasLayout {

namespace {

// Direct2D's device-independent units.
constexpr float kUnitsPerInch = 96.0f;
// An edge within this share of a pixel of a pixel boundary is on it: 10 units at 144 DPI are
// 15.000001 pixels in floats.
constexpr float kSlack = 1e-3f;

} // namespace

RECT LetterboxRect(const RECT& source, const RECT& destination)
{
    const int sourceWidth = source.right - source.left;
    const int sourceHeight = source.bottom - source.top;
    // Also keeps both divisors below above zero.
    if (sourceWidth <= 0 || sourceHeight <= 0) {
        return destination;
    }
    const int destinationWidth = destination.right - destination.left;
    const int destinationHeight = destination.bottom - destination.top;
    int width = 0;
    int height = 0;
    // Compares the width the source would have at the full destination height. A 1920 x 1080
    // source in 1000 x 1000 would need 1778, so the width limits: 1000 x 563, as MulDiv rounds
    // 562.5 up, with the top at 218.
    if (destinationWidth < MulDiv(sourceWidth, destinationHeight, sourceHeight)) {
        width = destinationWidth;
        height = MulDiv(destinationWidth, sourceHeight, sourceWidth);
    } else {
        width = MulDiv(destinationHeight, sourceWidth, sourceHeight);
        height = destinationHeight;
    }
    RECT rect;
    rect.left = (destinationWidth - width) / 2 + destination.left;
    rect.top = (destinationHeight - height) / 2 + destination.top;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    return rect;
}

// Only the width decides: 3840 x 2160 with a maximum of 1920 x 1080 gives 1920 x 1080. The maximum
// height is used only for a source without height.
D2D1_SIZE_U DrawingSizeFor(D2D1_SIZE_U source, D2D1_SIZE_U maximum)
{
    if (source.width < maximum.width) {
        return source;
    }
    if (source.height == 0) {
        return maximum;
    }
    return D2D1::SizeU(maximum.width,
                       static_cast<UINT32>(MulDiv(static_cast<int>(maximum.width), static_cast<int>(source.height),
                                                  static_cast<int>(source.width))));
}

float DrawingScale(D2D1_SIZE_U drawing, float windowWidth, float windowHeight)
{
    if (drawing.width == 0 && drawing.height == 0) {
        return 1.0f;
    }
    // A 1920 x 1080 drawing in a 960 x 1080 window gives ratios 2 and 1; at 2 it takes 960 x 540
    // units and fits.
    return std::max(static_cast<float>(drawing.width) / windowWidth, static_cast<float>(drawing.height) / windowHeight);
}

float SourceRatio(D2D1_SIZE_U source, D2D1_SIZE_U drawing)
{
    if (source.width == 0 || source.height == 0 || drawing.width == 0 || drawing.height == 0) {
        return 1.0f;
    }
    return std::min(static_cast<float>(source.width) / static_cast<float>(drawing.width),
                    static_cast<float>(source.height) / static_cast<float>(drawing.height));
}

D2D1_SIZE_U ReducedDrawingSize(D2D1_SIZE_U drawing)
{
    struct Step {
        UINT32 lowest;
        UINT32 highest;
        UINT32 width;
    };
    // The ranges join without gaps from 641 to 1920, and each width lies below its range, so
    // repeated calls keep shrinking the drawing.
    static constexpr Step kSteps[] = {
        {1281, 1920, 1280}, {1081, 1280, 1080}, {961, 1080, 960}, {721, 960, 720}, {641, 720, 640},
    };
    for (const Step& step : kSteps) {
        if (drawing.width >= step.lowest && drawing.width <= step.highest) {
            // Multiplied first, since the integer division drops the fraction: 1280 x 720 becomes
            // 1080 x 607.
            return D2D1::SizeU(step.width, drawing.height * step.width / drawing.width);
        }
    }
    return D2D1::SizeU(drawing.width / 2, drawing.height / 2);
}

// A 1920 x 1080 drawing at scale 2 in a 960 x 1080 target has margins 0 and 270, giving 0, 270 to
// 960, 810.
D2D1_RECT_F VideoRect(D2D1_SIZE_F target, D2D1_SIZE_U drawing, float scale)
{
    const float left = std::fabs((target.width - static_cast<float>(drawing.width) / scale) * 0.5f);
    const float top = std::fabs((target.height - static_cast<float>(drawing.height) / scale) * 0.5f);
    return D2D1::RectF(left, top, target.width - left, target.height - top);
}

bool Covers(const D2D1_RECT_F& drawn, const D2D1_MATRIX_3X2_F& transform, const D2D1_RECT_F& target)
{
    constexpr float kTolerance = 1e-3f;
    // One of the two pairs of off-axis terms must vanish; Rotation gives sin(180) as about 1e-7.
    const bool straight = std::fabs(transform._12) < kTolerance && std::fabs(transform._21) < kTolerance;
    const bool quarter = std::fabs(transform._11) < kTolerance && std::fabs(transform._22) < kTolerance;
    if (!straight && !quarter) {
        return false;
    }
    // With the axes kept, two opposite corners determine the whole rectangle. Flips and turns can
    // swap them, hence the min and max below.
    const D2D1::Matrix3x2F& matrix = *D2D1::Matrix3x2F::ReinterpretBaseType(&transform);
    const D2D1_POINT_2F first = matrix.TransformPoint(D2D1::Point2F(drawn.left, drawn.top));
    const D2D1_POINT_2F last = matrix.TransformPoint(D2D1::Point2F(drawn.right, drawn.bottom));
    return std::min(first.x, last.x) <= target.left + kTolerance && std::min(first.y, last.y) <= target.top + kTolerance &&
           std::max(first.x, last.x) >= target.right - kTolerance &&
           std::max(first.y, last.y) >= target.bottom - kTolerance;
}

std::vector<D2D1_RECT_F> PixelsAround(D2D1_SIZE_F target, D2D1_POINT_2F dpi, const D2D1_RECT_F& inner)
{
    const float perPixelX = dpi.x > 0.0f ? kUnitsPerInch / dpi.x : 1.0f;
    const float perPixelY = dpi.y > 0.0f ? kUnitsPerInch / dpi.y : 1.0f;
    // Whole pixels, computed in pixels so that a boundary is the same number at every use.
    const auto up = [](float pixels) { return std::ceil(pixels - kSlack); };
    const auto down = [](float pixels) { return std::floor(pixels + kSlack); };
    const float width = up(target.width / perPixelX);
    const float height = up(target.height / perPixelY);
    // The near edges round up and the far edges down, so a pixel the rectangle only partly covers
    // falls into a band. At 144 DPI a left edge of 10.2 units is 15.3 pixels and becomes 16.
    const float left = std::clamp(up(inner.left / perPixelX), 0.0f, width);
    // The lower bound of left keeps the edges in order; a rectangle off the target's side or
    // without width ends with both equal, and the bands then hold the whole target.
    const float right = std::clamp(down(inner.right / perPixelX), left, width);
    const float top = std::clamp(up(inner.top / perPixelY), 0.0f, height);
    const float bottom = std::clamp(down(inner.bottom / perPixelY), top, height);
    std::vector<D2D1_RECT_F> bands;
    const auto add = [&](float x0, float y0, float x1, float y1) {
        if (x1 > x0 && y1 > y0) {
            bands.push_back(D2D1::RectF(x0 * perPixelX, y0 * perPixelY, x1 * perPixelX, y1 * perPixelY));
        }
    };
    add(0.0f, 0.0f, width, top);
    add(0.0f, bottom, width, height);
    // The side bands run only from top to bottom, so no pixel is in two bands.
    add(0.0f, top, left, bottom);
    add(right, top, width, bottom);
    return bands;
}

D2D1_RECT_F SnapshotThumbnailRect(D2D1_SIZE_F target, D2D1_SIZE_U drawing, float scale)
{
    constexpr float kMargin = 20.0f;
    // A 1920 x 1080 drawing at scale 2 in a 960 x 540 target gives 240 x 135 units, from 700, 385
    // to 940, 520.
    return D2D1::RectF(target.width - kMargin - static_cast<float>(drawing.width) / scale / 4.0f,
                       target.height - kMargin - static_cast<float>(drawing.height) / scale / 4.0f,
                       target.width - kMargin, target.height - kMargin);
}

D2D1_MATRIX_3X2_F ViewTransform(const D2D1_MATRIX_3X2_F& current, const ViewState& view, D2D1_POINT_2F centre)
{
    const D2D1::Matrix3x2F flip =
        D2D1::Matrix3x2F::Scale(view.flipHorizontal ? -1.0f : 1.0f, view.flipVertical ? -1.0f : 1.0f, centre);
    const D2D1::Matrix3x2F sourceFlip = D2D1::Matrix3x2F::Scale(view.sourceFlipHorizontal ? -1.0f : 1.0f,
                                                                view.sourceFlipVertical ? -1.0f : 1.0f, centre);
    const D2D1::Matrix3x2F zoom = D2D1::Matrix3x2F::Scale(view.zoom, view.zoom, centre);
    const D2D1::Matrix3x2F rotation = D2D1::Matrix3x2F::Rotation(view.rotation, centre);
    // The leftmost factor acts first. The rotation comes after the flips, so they mirror the
    // picture along its own axes; a flip and a source flip on the same axis cancel out.
    return *D2D1::Matrix3x2F::ReinterpretBaseType(&current) * flip * sourceFlip * zoom * rotation;
}

ShownRegion ShownRegionOf(D2D1_SIZE_U source, D2D1_SIZE_U band, const ViewState& view)
{
    ShownRegion region;
    if (source.width == 0 || source.height == 0 || band.width == 0 || band.height == 0) {
        // An empty source or band gives the default region, all zeros.
        return region;
    }
    // The band seen through the view, mapped back onto the source: a rectangle of the band's
    // size shrunk by the zoom and turned by the rotation about the centre, whose bounds are what
    // shows.
    constexpr double kDegrees = 3.14159265358979323846 / 180.0;
    const double cosine = std::fabs(std::cos(view.rotation * kDegrees));
    const double sine = std::fabs(std::sin(view.rotation * kDegrees));
    const double zoom = view.zoom > 0.0f ? view.zoom : 1.0;
    const double bandWidth = band.width;
    const double bandHeight = band.height;
    // The bounds of the turned band as a share of the band, capped at the whole source. For a 1920
    // x 1080 band at 90 degrees and zoom 1, about 0.5625 of the width and all of the height show.
    const double shownWidth = std::min(1.0, (bandWidth * cosine + bandHeight * sine) / zoom / bandWidth);
    const double shownHeight = std::min(1.0, (bandWidth * sine + bandHeight * cosine) / zoom / bandHeight);
    // Whole source pixels, one more on each side for the filter, kept centred.
    const auto span = [](double share, UINT32 extent) {
        const UINT32 pixels = std::min(extent, static_cast<UINT32>(std::ceil(share * extent)) + 2);
        // An odd remainder adds one pixel, so that both margins are equal. For 52 of 101 pixels,
        // 49 are left over; 53 leaves 24 on each side. The sum cannot pass the extent.
        return pixels + (extent - pixels) % 2;
    };
    const UINT32 width = span(shownWidth, source.width);
    const UINT32 height = span(shownHeight, source.height);
    const auto left = static_cast<LONG>((source.width - width) / 2);
    const auto top = static_cast<LONG>((source.height - height) / 2);
    region.source = RECT{left, top, left + static_cast<LONG>(width), top + static_cast<LONG>(height)};
    // Multiplied before the division, so that a whole number of pixels comes out whole.
    const double magnified = std::max(1.0, zoom);
    region.bitmap = D2D1::SizeU(
        std::max<UINT32>(1, std::min(width, static_cast<UINT32>(std::ceil(width * bandWidth * magnified / source.width)))),
        std::max<UINT32>(1,
                         std::min(height, static_cast<UINT32>(std::ceil(height * bandHeight * magnified / source.height)))));
    region.place = D2D1::RectF(static_cast<float>(left) / source.width, static_cast<float>(top) / source.height,
                               static_cast<float>(left + width) / source.width,
                               static_cast<float>(top + height) / source.height);
    return region;
}

Corners ImportedPictureCorners(D2D1_SIZE_U picture, UINT32 drawingWidth, D2D1_SIZE_F layer)
{
    // On a drawing 960 wide the factor is 2, so an 800 x 600 picture becomes 400 x 300; centred on
    // a 960 x 540 layer it runs from 280, 120 to 680, 420.
    const float factor = static_cast<float>(kReferenceWidth) / static_cast<float>(drawingWidth);
    float width = std::trunc(static_cast<float>(picture.width) / factor);
    float height = std::trunc(static_cast<float>(picture.height) / factor);
    const float fit = std::min(layer.width / width, layer.height / height);
    // A side truncated to 0 divides to infinity and so never causes shrinking.
    if (fit < 1.0f) {
        width = std::trunc(width * fit);
        height = std::trunc(height * fit);
    }
    // The size is whole, but the corners can lie on half units when the layer and the picture
    // differ by an odd number.
    const D2D1_POINT_2F first = D2D1::Point2F((layer.width - width) * 0.5f, (layer.height - height) * 0.5f);
    return Corners{first, D2D1::Point2F(first.x + width, first.y + height)};
}

} // namespace Quillmark::CanvasLayout
