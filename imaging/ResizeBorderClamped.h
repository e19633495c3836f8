#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "imaging/ResizeElementRounding.h"

namespace Quillmark::Imaging {

// The border of the resize's cubic and Lanczos-3 modes, shared by their border passes. Compiled
// into each file that includes it, with internal linkage like the rounding it uses. Made per
// call, on the caller's thread.
namespace {

// The distinct source rows or columns of one destination row or column, as element offsets, with
// their weights; coinciding taps merged where a region merges them.
template <int Taps>
struct BorderTaps {
    int count = 0;
    std::ptrdiff_t offsets[Taps] = {};
    float weights[Taps] = {};

    void Add(std::ptrdiff_t offset, float weight)
    {
        offsets[count] = offset;
        weights[count] = weight;
        ++count;
    }
};

// Every destination pixel of a width x height rectangle whose Taps x Taps source samples (rows
// and columns floor(p) - Taps / 2 + 1 .. floor(p) + Taps / 2) leave the source, each tap index
// clamped to the source: the top band (all columns), the left and then the right columns of the
// rows between, the bottom band. A destination row or column of such a region takes its floor(p)
// from its run: the runs of the counts low[k] (positions below k) and high[k] (positions at or
// beyond size - 1 - k), k = 0 .. Taps / 2 - 1. Each source row is filtered with the column's
// weights, then the filtered rows are weighted with the row's, all in single precision: in the
// top band the weights of the row taps clamped onto row 0 are added first and that row filtered
// once, in the side columns likewise the weights of the column taps clamped onto the edge column;
// elsewhere every tap keeps its own weight. Results are stored with ToElement (rounded in double).
template <class Element, int Taps>
class ClampedBorder {
public:
    static constexpr int kAbove = Taps / 2 - 1;
    static constexpr int kRuns = Taps / 2;
    using Counts = std::int32_t[kRuns];

    ClampedBorder(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t srcWidth,
                  std::int32_t srcHeight, std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                  const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                  std::int32_t pixelStride, std::int32_t channels)
        : m_src(src)
        , m_dst(dst)
        , m_srcStep(srcStep)
        , m_dstStep(dstStep)
        , m_srcWidth(srcWidth)
        , m_srcHeight(srcHeight)
        , m_width(width)
        , m_height(height)
        , m_rowOffsets(rowOffsets)
        , m_colOffsets(colOffsets)
        , m_rowWeights(rowWeights)
        , m_colWeights(colWeights)
        , m_stride(pixelStride)
        , m_channels(channels)
    {
    }

    void Run(const Counts& top, const Counts& bottom, const Counts& left, const Counts& right) const
    {
        for (int k = 0; k < kRuns; ++k) {
            const std::int32_t first = k == 0 ? 0 : top[k - 1];
            for (std::int32_t r = first; r < top[k]; ++r) {
                Band(r, LeadingTaps(RowWeights(r), k - 1, m_srcStep));
            }
        }
        const std::int32_t endRow = m_height - bottom[kRuns - 1];
        for (std::int32_t r = top[kRuns - 1]; r < endRow; ++r) {
            for (int k = 0; k < kRuns; ++k) {
                const std::int32_t first = k == 0 ? 0 : left[k - 1];
                for (std::int32_t c = first; c < left[k]; ++c) {
                    Write(r, c, MiddleRowTaps(r), LeadingTaps(ColumnWeights(c), k - 1, m_stride));
                }
            }
        }
        for (std::int32_t r = top[kRuns - 1]; r < endRow; ++r) {
            for (int k = kRuns - 1; k >= 0; --k) {
                const std::int32_t end = m_width - (k == 0 ? 0 : right[k - 1]);
                for (std::int32_t c = m_width - right[k]; c < end; ++c) {
                    Write(r, c, MiddleRowTaps(r),
                          TrailingTaps(ColumnWeights(c), m_srcWidth - 1 - k, m_srcWidth - 1, m_stride));
                }
            }
        }
        for (int k = kRuns - 1; k >= 0; --k) {
            const std::int32_t end = m_height - (k == 0 ? 0 : bottom[k - 1]);
            for (std::int32_t r = m_height - bottom[k]; r < end; ++r) {
                Band(r, ClampedTaps(RowWeights(r), m_srcHeight - 1 - k, m_srcHeight - 1, m_srcStep));
            }
        }
    }

private:
    // Taps of an edge run at the start (base -1 .. kRuns - 2): those clamped to index 0 are read
    // once with the sum of their weights, added in tap order.
    static BorderTaps<Taps> LeadingTaps(const float* w, int base, std::ptrdiff_t distance)
    {
        BorderTaps<Taps> taps;
        const int merged = kAbove - base + 1;
        float sum = w[0];
        for (int k = 1; k < merged; ++k) {
            sum += w[k];
        }
        taps.Add(0, sum);
        for (int k = merged; k < Taps; ++k) {
            taps.Add((base - kAbove + k) * distance, w[k]);
        }
        return taps;
    }

    // The same at the end (base last - kRuns + 1 .. last): the taps clamped to index last merged.
    static BorderTaps<Taps> TrailingTaps(const float* w, int base, int last, std::ptrdiff_t distance)
    {
        BorderTaps<Taps> taps;
        const int firstMerged = last - base + kAbove;
        for (int k = 0; k < firstMerged; ++k) {
            taps.Add((base - kAbove + k) * distance, w[k]);
        }
        float sum = w[firstMerged];
        for (int k = firstMerged + 1; k < Taps; ++k) {
            sum += w[k];
        }
        taps.Add(last * distance, sum);
        return taps;
    }

    // Every tap with its own weight, each index clamped to 0 .. last.
    static BorderTaps<Taps> ClampedTaps(const float* w, int base, int last, std::ptrdiff_t distance)
    {
        BorderTaps<Taps> taps;
        for (int k = 0; k < Taps; ++k) {
            taps.Add(std::clamp(base - kAbove + k, 0, last) * distance, w[k]);
        }
        return taps;
    }

    // The rows between the bands: all taps around the row offset lie inside.
    BorderTaps<Taps> MiddleRowTaps(std::int32_t r) const
    {
        BorderTaps<Taps> taps;
        const float* w = RowWeights(r);
        for (int k = 0; k < Taps; ++k) {
            taps.Add(m_rowOffsets[r] + static_cast<std::ptrdiff_t>(k - kAbove) * m_srcStep, w[k]);
        }
        return taps;
    }

    const float* RowWeights(std::int32_t r) const
    {
        return m_rowWeights + Taps * static_cast<std::ptrdiff_t>(r);
    }

    const float* ColumnWeights(std::int32_t c) const
    {
        return m_colWeights + Taps * static_cast<std::ptrdiff_t>(c);
    }

    // A row of a band: every column by its own floor(p), each tap with its own weight.
    void Band(std::int32_t r, const BorderTaps<Taps>& rows) const
    {
        for (std::int32_t c = 0; c < m_width; ++c) {
            const int base = std::clamp(m_colOffsets[c] / m_stride, -1, m_srcWidth - 1);
            Write(r, c, rows, ClampedTaps(ColumnWeights(c), base, m_srcWidth - 1, m_stride));
        }
    }

    void Write(std::int32_t r, std::int32_t c, const BorderTaps<Taps>& rows, const BorderTaps<Taps>& columns) const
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
    std::int32_t m_width;
    std::int32_t m_height;
    const std::int32_t* m_rowOffsets;
    const std::int32_t* m_colOffsets;
    const float* m_rowWeights;
    const float* m_colWeights;
    std::int32_t m_stride;
    std::int32_t m_channels;
};

} // namespace

} // namespace Quillmark::Imaging
