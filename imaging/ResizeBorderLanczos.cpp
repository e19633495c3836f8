#include "imaging/ResizeBorderLanczos.h"

#include <algorithm>
#include <cstddef>

#include "imaging/ResizeElementRounding.h"

namespace Quillmark::Imaging {

namespace {

// The distinct source rows or columns of one destination row or column, as element offsets, with
// their weights; coinciding taps merged where a run merges them. Made per row or column on the
// caller's thread.
struct Taps {
    int count = 0;
    std::ptrdiff_t offsets[6] = {};
    float weights[6] = {};

    void Add(std::ptrdiff_t offset, float weight)
    {
        offsets[count] = offset;
        weights[count] = weight;
        ++count;
    }
};

// Taps base - 2 .. base + 3 of an edge run at the start (base -1, 0 or 1): those clamped to index
// 0 are read once with the sum of their weights.
Taps LeadingTaps(const float* w, int base, std::ptrdiff_t distance)
{
    Taps taps;
    const int merged = 3 - base;
    float sum = w[0];
    for (int k = 1; k < merged; ++k) {
        sum += w[k];
    }
    taps.Add(0, sum);
    for (int k = merged; k < 6; ++k) {
        taps.Add((base - 2 + k) * distance, w[k]);
    }
    return taps;
}

// The same at the end (base last - 2, last - 1 or last): the taps clamped to index last merged.
Taps TrailingTaps(const float* w, int base, int last, std::ptrdiff_t distance)
{
    Taps taps;
    const int firstMerged = last - base + 2;
    for (int k = 0; k < firstMerged; ++k) {
        taps.Add((base - 2 + k) * static_cast<std::ptrdiff_t>(distance), w[k]);
    }
    float sum = w[firstMerged];
    for (int k = firstMerged + 1; k < 6; ++k) {
        sum += w[k];
    }
    taps.Add(last * distance, sum);
    return taps;
}

// Six taps with their own weights, each index clamped to 0 .. last.
Taps ClampedTaps(const float* w, int base, int last, std::ptrdiff_t distance)
{
    Taps taps;
    for (int k = 0; k < 6; ++k) {
        taps.Add(std::clamp(base - 2 + k, 0, last) * distance, w[k]);
    }
    return taps;
}

// Six taps around a row offset that keeps them all inside.
Taps InsideTaps(const float* w, std::ptrdiff_t offset, std::ptrdiff_t distance)
{
    Taps taps;
    for (int k = 0; k < 6; ++k) {
        taps.Add(offset + (k - 2) * distance, w[k]);
    }
    return taps;
}

template <class Element>
class LanczosBorder {
public:
    LanczosBorder(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t srcWidth,
                  std::int32_t srcHeight, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                  const float* colWeights, const float* rowWeights, std::int32_t pixelStride, std::int32_t channels)
        : m_src(src)
        , m_dst(dst)
        , m_srcStep(srcStep)
        , m_dstStep(dstStep)
        , m_srcWidth(srcWidth)
        , m_srcHeight(srcHeight)
        , m_rowOffsets(rowOffsets)
        , m_colOffsets(colOffsets)
        , m_colWeights(colWeights)
        , m_rowWeights(rowWeights)
        , m_stride(pixelStride)
        , m_channels(channels)
    {
    }

    // Rows first to end of the top band, whose run starts at base.
    void TopRun(std::int32_t first, std::int32_t end, std::int32_t width, int base) const
    {
        for (std::int32_t r = first; r < end; ++r) {
            const Taps rows = LeadingTaps(RowWeights(r), base, m_srcStep);
            for (std::int32_t c = 0; c < width; ++c) {
                Write(r, c, rows, BandColumnTaps(c));
            }
        }
    }

    void BottomBand(std::int32_t first, std::int32_t end, std::int32_t width) const
    {
        for (std::int32_t r = first; r < end; ++r) {
            const Taps rows = ClampedTaps(RowWeights(r), BottomBase(r), m_srcHeight - 1, m_srcStep);
            for (std::int32_t c = 0; c < width; ++c) {
                Write(r, c, rows, BandColumnTaps(c));
            }
        }
    }

    // Columns first to end of the rows between the bands, in a run at the left edge (base -1, 0
    // or 1) or at the right edge (base srcWidth - 3 .. srcWidth - 1).
    void SideRun(std::int32_t firstRow, std::int32_t endRow, std::int32_t first, std::int32_t end, int base,
                 bool left) const
    {
        for (std::int32_t r = firstRow; r < endRow; ++r) {
            const Taps rows = InsideTaps(RowWeights(r), m_rowOffsets[r], m_srcStep);
            for (std::int32_t c = first; c < end; ++c) {
                const float* w = m_colWeights + 6 * static_cast<std::ptrdiff_t>(c);
                Write(r, c, rows,
                      left ? LeadingTaps(w, base, m_stride) : TrailingTaps(w, base, m_srcWidth - 1, m_stride));
            }
        }
    }

private:
    const float* RowWeights(std::int32_t r) const
    {
        return m_rowWeights + 6 * static_cast<std::ptrdiff_t>(r);
    }

    // The bands take each column's taps by its own base: clamped, with their own weights.
    Taps BandColumnTaps(std::int32_t c) const
    {
        const int base = std::clamp(m_colOffsets[c] / m_stride, -1, m_srcWidth - 1);
        return ClampedTaps(m_colWeights + 6 * static_cast<std::ptrdiff_t>(c), base, m_srcWidth - 1, m_stride);
    }

    // The base row of a bottom band row from its offset; with a step of 0 every row is the last.
    int BottomBase(std::int32_t r) const
    {
        const int base = m_srcStep == 0 ? m_srcHeight - 1 : m_rowOffsets[r] / m_srcStep;
        return std::clamp(base, -1, m_srcHeight - 1);
    }

    void Write(std::int32_t r, std::int32_t c, const Taps& rows, const Taps& columns) const
    {
        Element* out = m_dst + static_cast<std::ptrdiff_t>(r) * m_dstStep + static_cast<std::ptrdiff_t>(c) * m_stride;
        for (std::int32_t k = 0; k < m_channels; ++k) {
            float v = 0.0f;
            for (int m = 0; m < rows.count; ++m) {
                const Element* row = m_src + rows.offsets[m] + k;
                float h = columns.weights[0] * static_cast<float>(row[columns.offsets[0]]);
                for (int t = 1; t < columns.count; ++t) {
                    h += columns.weights[t] * static_cast<float>(row[columns.offsets[t]]);
                }
                const float term = rows.weights[m] * h;
                v = m == 0 ? term : v + term;
            }
            out[k] = ToElement<Element>(v);
        }
    }

    const Element* m_src;
    Element* m_dst;
    std::ptrdiff_t m_srcStep;
    std::ptrdiff_t m_dstStep;
    int m_srcWidth;
    int m_srcHeight;
    const std::int32_t* m_rowOffsets;
    const std::int32_t* m_colOffsets;
    const float* m_colWeights;
    const float* m_rowWeights;
    std::int32_t m_stride;
    std::int32_t m_channels;
};

template <class Element>
void BorderLanczos(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t srcWidth,
                   std::int32_t srcHeight, std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                   const std::int32_t* colOffsets, const float* colWeights, const float* rowWeights,
                   std::int32_t topRows0, std::int32_t bottomRows1, std::int32_t leftColumns0,
                   std::int32_t rightColumns1, std::int32_t topRows1, std::int32_t bottomRows2,
                   std::int32_t leftColumns1, std::int32_t rightColumns2, std::int32_t topRows2,
                   std::int32_t bottomRows3, std::int32_t leftColumns2, std::int32_t rightColumns3,
                   std::int32_t pixelStride, std::int32_t channels)
{
    const LanczosBorder<Element> border(src, dst, srcStep, dstStep, srcWidth, srcHeight, rowOffsets, colOffsets,
                                        colWeights, rowWeights, pixelStride, channels);
    border.TopRun(0, topRows0, width, -1);
    border.TopRun(topRows0, topRows1, width, 0);
    border.TopRun(topRows1, topRows2, width, 1);
    const std::int32_t endRow = height - bottomRows3;
    border.SideRun(topRows2, endRow, 0, leftColumns0, -1, true);
    border.SideRun(topRows2, endRow, leftColumns0, leftColumns1, 0, true);
    border.SideRun(topRows2, endRow, leftColumns1, leftColumns2, 1, true);
    border.SideRun(topRows2, endRow, width - rightColumns3, width - rightColumns2, srcWidth - 3, false);
    border.SideRun(topRows2, endRow, width - rightColumns2, width - rightColumns1, srcWidth - 2, false);
    border.SideRun(topRows2, endRow, width - rightColumns1, width, srcWidth - 1, false);
    border.BottomBand(endRow, height, width);
}

} // namespace

void ResizeBorderLanczosU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                  std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight,
                                  std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                  const std::int32_t* colOffsets, const float* colWeights, const float* rowWeights,
                                  std::int32_t topRows0, std::int32_t bottomRows1, std::int32_t leftColumns0,
                                  std::int32_t rightColumns1, std::int32_t topRows1, std::int32_t bottomRows2,
                                  std::int32_t leftColumns1, std::int32_t rightColumns2, std::int32_t topRows2,
                                  std::int32_t bottomRows3, std::int32_t leftColumns2, std::int32_t rightColumns3,
                                  std::int32_t pixelStride, std::int32_t channels)
{
    BorderLanczos(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, colWeights,
                  rowWeights, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                  rightColumns2, topRows2, bottomRows3, leftColumns2, rightColumns3, pixelStride, channels);
}

void ResizeBorderLanczosS16Ch3Or4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                  std::int32_t dstStep, std::int32_t srcWidth, std::int32_t srcHeight,
                                  std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                  const std::int32_t* colOffsets, const float* colWeights, const float* rowWeights,
                                  std::int32_t topRows0, std::int32_t bottomRows1, std::int32_t leftColumns0,
                                  std::int32_t rightColumns1, std::int32_t topRows1, std::int32_t bottomRows2,
                                  std::int32_t leftColumns1, std::int32_t rightColumns2, std::int32_t topRows2,
                                  std::int32_t bottomRows3, std::int32_t leftColumns2, std::int32_t rightColumns3,
                                  std::int32_t pixelStride, std::int32_t channels)
{
    BorderLanczos(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, colWeights,
                  rowWeights, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                  rightColumns2, topRows2, bottomRows3, leftColumns2, rightColumns3, pixelStride, channels);
}

void ResizeBorderLanczosF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                  std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width,
                                  std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                  const float* colWeights, const float* rowWeights, std::int32_t topRows0,
                                  std::int32_t bottomRows1, std::int32_t leftColumns0, std::int32_t rightColumns1,
                                  std::int32_t topRows1, std::int32_t bottomRows2, std::int32_t leftColumns1,
                                  std::int32_t rightColumns2, std::int32_t topRows2, std::int32_t bottomRows3,
                                  std::int32_t leftColumns2, std::int32_t rightColumns3, std::int32_t pixelStride,
                                  std::int32_t channels)
{
    BorderLanczos(src, dst, srcStep, dstStep, srcWidth, srcHeight, width, height, rowOffsets, colOffsets, colWeights,
                  rowWeights, topRows0, bottomRows1, leftColumns0, rightColumns1, topRows1, bottomRows2, leftColumns1,
                  rightColumns2, topRows2, bottomRows3, leftColumns2, rightColumns3, pixelStride, channels);
}

} // namespace Quillmark::Imaging
