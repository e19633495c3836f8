#pragma once

#include <algorithm>
#include <cstdint>

namespace Quillmark::Imaging {

// The ring of six work rows of the clamped Lanczos passes, whose window may reach past the
// source's first and last rows. Compiled into each file that includes it, with internal linkage,
// like ResizeRowRing.h. Runs on the caller's thread with work rows of the caller's.
namespace {

// Runs destination rows 0 .. height - 1, row i centred on source row y = rowOffsets[i] / srcStep
// (0 for a step of 0) and blended from the rows clamp(y - 2) .. clamp(y + 3), where clamp limits
// a row to -min(topMargin, 2) .. sourceHeight - 1. filter(r, workRow) filters source row r,
// copy(from, to) copies a finished work row, blend(i, window) writes destination row i from the
// six work rows in window order.
//
// Priming: row 0 into work row 3; rows 1 and 2 into work rows 4 and 5, copies of the last row where
// the source ends (of work row 4 for two rows, of work row 3 for one); above row 0 copies of row 0 (top margin 0), row
// -1 and its copy (margin 1), or rows -2 and -1 (2 and more) into work rows 1 and 2. The last centre is row -1, so that
// row 0 advances by one. A row that does not pass the last centre uses the window unchanged. With oneRowStep set an
// advance brings exactly one row: y + 3 filtered, or a copy of the window's last row when y + 3 lies below the source.
// Otherwise an advance of d rows brings min(d, 6): clamp(y + 3) first and up from there, each filtered (an edge row
// again if need be). Each new row goes into the work row then at the top of the window, the rows between moving up one
// place.
template <class WorkRow, class Filter, class Copy, class Blend>
void RunClampedRowRing(std::int32_t srcStep, std::int32_t height, const std::int32_t* rowOffsets,
                       std::int32_t topMargin, std::int32_t sourceHeight, bool oneRowStep, WorkRow* const* workRows,
                       Filter filter, Copy copy, Blend blend)
{
    WorkRow* window[6];
    std::copy(workRows, workRows + 6, window);
    const std::int64_t last = std::int64_t(sourceHeight) - 1;
    const std::int64_t first = -std::int64_t(std::min(topMargin, 2));
    const auto clamp = [&](std::int64_t row) { return std::max(first, std::min(row, last)); };

    filter(std::int64_t(0), window[3]);
    if (sourceHeight >= 2) {
        filter(std::int64_t(1), window[4]);
    } else {
        copy(window[3], window[4]);
    }
    if (sourceHeight >= 3) {
        filter(std::int64_t(2), window[5]);
    } else {
        copy(window[sourceHeight == 2 ? 4 : 3], window[5]);
    }
    if (topMargin <= 0) {
        copy(window[3], window[1]);
        copy(window[3], window[2]);
    } else if (topMargin == 1) {
        filter(std::int64_t(-1), window[2]);
        copy(window[2], window[1]);
    } else {
        filter(std::int64_t(-2), window[1]);
        filter(std::int64_t(-1), window[2]);
    }

    std::int64_t centre = -1;
    for (std::int32_t i = 0; i < height; ++i) {
        const std::int64_t y = srcStep != 0 ? std::int64_t(rowOffsets[i]) / srcStep : 0;
        if (y > centre) {
            if (oneRowStep) {
                if (y + 3 <= last) {
                    filter(y + 3, window[0]);
                } else {
                    copy(window[5], window[0]);
                }
                std::rotate(window, window + 1, window + 6);
            } else {
                const std::int64_t advance = std::min<std::int64_t>(y - centre, 6);
                for (int m = 0; m < advance; ++m) {
                    std::rotate(window, window + 1, window + 6 - m);
                    filter(clamp(y + 3 - m), window[5 - m]);
                }
            }
            centre = y;
        }
        blend(i, static_cast<WorkRow* const*>(window));
    }
}

} // namespace

} // namespace Quillmark::Imaging
