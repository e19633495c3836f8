#pragma once

#include <algorithm>
#include <cstdint>

namespace Quillmark::Imaging {

// The ring of work rows of the resize's interior passes. Compiled into each file that includes it,
// with internal linkage, because files built for newer processors must not lend the baseline's
// files code of theirs. Runs on the caller's thread with work rows of the caller's.
namespace {

// Runs the interior rows 0 .. height - 1 of a pass whose destination row i needs the Rows source
// rows at rowOffsets[i] + (k - Above) x srcStep, k = 0 .. Rows - 1 (the window, top to bottom),
// each filtered horizontally into one of the Rows distinct workRows. filter(offset, workRow)
// filters the source row at that element offset; blend(i, window) writes destination row i from
// the work rows in window order.
//
// Before the first row the window of one row above is preloaded, less its top row, into work rows
// 1 .. Rows - 1, top to bottom; work row 0 is free. The held offset starts one element past the
// first offset against the reading direction, so that with a non-zero step the first row is an
// advance of one source row. A row advances when its offset passes the held one in the reading
// direction (with a step of 0 the first row does, as an advance of the whole window); by k rows
// when it reaches held + k x srcStep. The rows that stay in the window keep their work rows and
// move up k places; the k new ones (at most Rows) are filtered bottom first, each into the work
// row then at the top of the window. So while the offsets move one way no source row is filtered twice.
template <int Rows, int Above, class WorkRow, class Filter, class Blend>
void RunRowRing(std::int32_t srcStep, std::int32_t height, const std::int32_t* rowOffsets, WorkRow* const* workRows,
                Filter filter, Blend blend)
{
    WorkRow* window[Rows];
    std::copy(workRows, workRows + Rows, window);
    const std::int64_t step = srcStep;
    const std::int64_t first = rowOffsets[0];
    for (int k = 1; k < Rows; ++k) {
        filter(first + (k - 1 - Above) * step, window[k]);
    }
    const bool forward = srcStep > 0;
    const auto reaches = [forward](std::int64_t offset, std::int64_t bound) {
        return forward ? offset >= bound : offset <= bound;
    };
    std::int64_t held = forward ? first - 1 : first + 1;
    for (std::int32_t i = 0; i < height; ++i) {
        const std::int64_t offset = rowOffsets[i];
        if (forward ? offset > held : offset < held) {
            int advance = 1;
            while (advance < Rows && reaches(offset, held + (advance + 1) * step)) {
                ++advance;
            }
            // The row m places from the bottom takes the work row at the top of the window, the
            // rows between moving up one place, so each new row goes into the work row of the
            // oldest row that has left the window.
            for (int m = 0; m < advance; ++m) {
                std::rotate(window, window + 1, window + Rows - m);
                filter(offset + (Rows - 1 - m - Above) * step, window[Rows - 1 - m]);
            }
            held = offset;
        }
        blend(i, static_cast<WorkRow* const*>(window));
    }
}

} // namespace

} // namespace Quillmark::Imaging
