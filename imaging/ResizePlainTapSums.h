#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "imaging/ResizePlainRounding.h"

namespace Quillmark::Imaging {

// The weighted sums of the plain cubic-family and Lanczos-3 row kernels: every sample converted
// exactly, every product and sum in double precision in one fixed order, one rounding where a
// value is stored. Compiled into each file that includes it, with internal linkage. Pure
// functions: any thread.
namespace {

// ((p(-Before) w0 + p(1 - Before) w1) + ...) + p(Taps - 1 - Before) w(Taps - 1), the samples
// stride elements apart. A sample has at most 24 significant bits and so has a weight, so each
// product is exact and only the sums round.
template <int Taps, int Before, class Element>
double TapSumPlain(const Element* p, std::ptrdiff_t stride, const float* w)
{
    double sum = static_cast<double>(p[-Before * stride]) * static_cast<double>(w[0]);
    for (int k = 1; k < Taps; ++k) {
        sum = sum + static_cast<double>(p[(k - Before) * stride]) * static_cast<double>(w[k]);
    }
    return sum;
}

// A horizontal pass: Values channels of each destination pixel i from the pixels stride elements
// apart around colOffsets[i], weights colWeights[Taps x i ..]; work value Values x i + channel.
template <int Taps, int Before, int Values, class Element>
void TapRowPlain(const Element* srcRow, std::int32_t width, std::ptrdiff_t stride, const std::int32_t* colOffsets,
                 const float* colWeights, float* out)
{
    for (std::int32_t i = 0; i < width; ++i) {
        const Element* p = srcRow + colOffsets[i];
        const float* w = colWeights + Taps * static_cast<std::ptrdiff_t>(i);
        for (int ch = 0; ch < Values; ++ch) {
            out[Values * static_cast<std::ptrdiff_t>(i) + ch] =
                static_cast<float>(TapSumPlain<Taps, Before>(p + ch, stride, w));
        }
    }
}

// Work value k of the window's rows weighted by the destination row's weights in row order;
// 16-bit signed results add the first row's term last.
template <int Taps, class Element>
double RowSumPlain(const float* const* rows, const float* w, std::ptrdiff_t k)
{
    const auto term = [&](int m) { return static_cast<double>(w[m]) * static_cast<double>(rows[m][k]); };
    if constexpr (std::is_same_v<Element, std::int16_t>) {
        double sum = term(1);
        for (int m = 2; m < Taps; ++m) {
            sum = sum + term(m);
        }
        return sum + term(0);
    } else {
        double sum = term(0);
        for (int m = 1; m < Taps; ++m) {
            sum = sum + term(m);
        }
        return sum;
    }
}

// Vertical passes: count consecutive elements, or elements 0 to 2 of width 4-element pixels from
// work values 3j .. 3j + 2, element 3 not written.
template <int Taps, class Element>
void BlendRowPlain(Element* dstRow, std::int32_t count, const float* w, const float* const* rows)
{
    for (std::int32_t k = 0; k < count; ++k) {
        dstRow[k] = RoundPlain<Element>(RowSumPlain<Taps, Element>(rows, w, k));
    }
}

template <int Taps, class Element>
void BlendThreeOfFourPlain(Element* dstRow, std::int32_t width, const float* w, const float* const* rows)
{
    for (std::int32_t j = 0; j < width; ++j) {
        for (int c = 0; c < 3; ++c) {
            dstRow[4 * static_cast<std::ptrdiff_t>(j) + c] =
                RoundPlain<Element>(RowSumPlain<Taps, Element>(rows, w, 3 * static_cast<std::ptrdiff_t>(j) + c));
        }
    }
}

} // namespace

} // namespace Quillmark::Imaging
