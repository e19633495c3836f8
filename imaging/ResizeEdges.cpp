/*
 * Gives the partly covered pixels just outside a resized rectangle their share of the neighbouring
 * inside pixel. Four edge positions become four coverages, and a side whose coverage is 0 is
 * skipped together with its corners. Blending and weighting share one walk and differ in a
 * template flag. The walk writes only the ring and touches each ring pixel at most once, so the
 * order of the sides does not affect the result.
 */
#include "imaging/ResizeEdges.h"

#include <cmath>
#include <cstddef>

#include "imaging/ResizeElementRounding.h"

namespace Quillmark::Imaging {

namespace {

double Fraction(double v)
{
    return v - std::trunc(v);
}

// The coverage of the ring row or column before the rectangle's first one, whose edge lies at
// edge, and of the one after its last.
double LeadingCoverage(double edge)
{
    // An edge at 2.25 leaves 0.75 of pixel 2 covered. A fraction of up to 1e-10 counts as a whole
    // number, so that side is left alone.
    const double f = Fraction(edge);
    return f > 1e-10 ? 1 - f : 0;
}

double TrailingCoverage(double edge)
{
    // An edge at 7.25 covers 0.25 of pixel 7. A fraction within 1e-10 of 1 gives 0, because the
    // geometry then counts that pixel as wholly covered and puts it in the rectangle.
    const double f = Fraction(edge);
    return f + 1e-10 >= 1 ? 0 : f;
}

std::uint8_t RoundToByte(float v)
{
    const float nudged = v + 0.5000001f;
    // The negated test also sends a NaN to 0.
    if (!(nudged > 0.0f)) {
        return 0;
    }
    return nudged >= 255.0f ? 255 : static_cast<std::uint8_t>(TruncateToInt32(nudged));
}

// One pass: each ring pixel follows its inside neighbour with its coverage. Lives for one call.
template <bool Smooth>
class EdgePass {
public:
    EdgePass(std::uint8_t* rectangle, std::int32_t step)
        : m_rectangle(rectangle)
        , m_step(step)
    {
    }

    // Ring pixel (x, y) from inside pixel (insideX, insideY), in pixels from the rectangle's first.
    void Follow(std::int32_t x, std::int32_t y, std::int32_t insideX, std::int32_t insideY, double coverage) const
    {
        const float k = static_cast<float>(coverage);
        std::uint8_t* ring = Pixel(x, y);
        const std::uint8_t* inside = Pixel(insideX, insideY);
        for (int c = 0; c < 3; ++c) {
            if constexpr (Smooth) {
                const float old = ring[c];
                // Old 100 and inside 200 at coverage 0.25 give 125; weighting would give 50.
                ring[c] = RoundToByte(static_cast<float>(inside[c] - ring[c]) * k + old);
            } else {
                ring[c] = RoundToByte(static_cast<float>(inside[c]) * k);
            }
        }
    }

private:
    std::uint8_t* Pixel(std::int32_t x, std::int32_t y) const
    {
        // The offsets are signed and pointer-wide, so that column -1, row -1 and a negative step
        // all address backwards.
        return m_rectangle + static_cast<std::ptrdiff_t>(y) * m_step + static_cast<std::ptrdiff_t>(x) * 4;
    }

    std::uint8_t* m_rectangle;
    std::ptrdiff_t m_step;
};

template <bool Smooth>
void ResizeEdges(std::uint8_t* rectangle, std::int32_t step, std::int32_t width, std::int32_t height, double left,
                 double right, double top, double bottom)
{
    const EdgePass<Smooth> pass(rectangle, step);
    const double ct = LeadingCoverage(top);
    const double cl = LeadingCoverage(left);
    const double cb = TrailingCoverage(bottom);
    const double cr = TrailingCoverage(right);
    const std::int32_t last = width - 1;
    const std::int32_t lastRow = height - 1;
    // With a coverage of 0 the ring line may lie outside the destination region, so it is not even
    // read.
    if (ct > 0) {
        for (std::int32_t x = 0; x < width; ++x) {
            pass.Follow(x, -1, x, 0, ct);
        }
        if (cl > 0) {
            pass.Follow(-1, -1, 0, 0, cl * ct);
        }
        if (cr > 0) {
            pass.Follow(width, -1, last, 0, ct * cr);
        }
    }
    if (cb > 0) {
        for (std::int32_t x = 0; x < width; ++x) {
            pass.Follow(x, height, x, lastRow, cb);
        }
        if (cl > 0) {
            pass.Follow(-1, height, 0, lastRow, cb * cl);
        }
        if (cr > 0) {
            pass.Follow(width, height, last, lastRow, cb * cr);
        }
    }
    if (cl > 0) {
        for (std::int32_t y = 0; y < height; ++y) {
            pass.Follow(-1, y, 0, y, cl);
        }
    }
    if (cr > 0) {
        for (std::int32_t y = 0; y < height; ++y) {
            pass.Follow(width, y, last, y, cr);
        }
    }
}

} // namespace

void SmoothResizeEdges(std::uint8_t* rectangle, std::int32_t step, std::int32_t width, std::int32_t height, double left,
                       double right, double top, double bottom)
{
    ResizeEdges<true>(rectangle, step, width, height, left, right, top, bottom);
}

void WeightResizeEdges(std::uint8_t* rectangle, std::int32_t step, std::int32_t width, std::int32_t height, double left,
                       double right, double top, double bottom)
{
    ResizeEdges<false>(rectangle, step, width, height, left, right, top, bottom);
}

} // namespace Quillmark::Imaging
