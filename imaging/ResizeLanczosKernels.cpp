/*
 * Implements separable six-tap Lanczos resampling in single precision with SSE2.
 * BuildLanczosWeights turns fractional positions into records of six weights by interpolating in a
 * window table; the InterpolateRow functions apply one record per destination column to a source
 * row and leave unrounded floats in a work row; the BlendRows functions combine six such rows with
 * one record of row weights and convert the sums to the destination type. A caller needs the
 * weights first, then the six filtered rows, then the blend. The only shared data is the constant
 * table, and the public functions are thin typed fronts for the templates in the unnamed
 * namespace.
 */
#include "imaging/ResizeLanczosKernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <emmintrin.h>

#include "imaging/ResizeElementRounding.h"
#include "imaging/ResizeVectorConversions.h"

namespace Quillmark::Imaging {

// Computed once in double precision and rounded to single precision, so that the table does not
// depend on the sine of the compiler's runtime; the zeros of the window are exact.
const float LanczosWindowTable[kLanczosWindowEntries] = {
    1.0f, 0.999817252f, 0.999269068f, 0.998355985f, 0.997078538f, 0.995437741f, 0.993434787f, 0.991071165f,
    0.988348544f, 0.98526907f, 0.981834829f, 0.978048503f, 0.973912716f, 0.969430625f, 0.96460551f, 0.959440827f,
    0.953940392f, 0.948108256f, 0.941948593f, 0.935465991f, 0.928665102f, 0.92155087f, 0.914128423f, 0.906403244f,
    0.898380876f, 0.890067041f, 0.881467819f, 0.87258935f, 0.86343801f, 0.854020417f, 0.844343185f, 0.83441329f,
    0.824237823f, 0.813823938f, 0.803179026f, 0.792310596f, 0.781226337f, 0.769933939f, 0.758441448f, 0.746756732f,
    0.734888017f, 0.722843409f, 0.710631371f, 0.698260188f, 0.685738444f, 0.673074543f, 0.660277247f, 0.64735508f,
    0.634316862f, 0.621171236f, 0.607927084f, 0.594593167f, 0.581178308f, 0.567691326f, 0.554141045f, 0.540536225f,
    0.526885808f, 0.513198435f, 0.4994829f, 0.485747933f, 0.472002208f, 0.458254278f, 0.444512725f, 0.430786043f,
    0.417082608f, 0.403410763f, 0.389778763f, 0.376194715f, 0.362666696f, 0.349202603f, 0.335810274f, 0.322497398f,
    0.309271544f, 0.296140164f, 0.283110529f, 0.270189822f, 0.257385045f, 0.24470301f, 0.232150465f, 0.219733894f,
    0.207459673f, 0.195333973f, 0.183362812f, 0.171552017f, 0.159907222f, 0.148433879f, 0.137137234f, 0.126022354f,
    0.115094095f, 0.104357131f, 0.0938159078f, 0.0834746808f, 0.0733374953f, 0.0634081662f, 0.0536903217f,
    0.0441873707f, 0.0349024907f, 0.0258386675f, 0.0169986542f, 0.00838499051f, 0.0f, -0.00815421063f,
    -0.0160757545f, -0.02376296f, -0.0312143695f, -0.0384287499f, -0.0454050675f, -0.0521425195f, -0.0586405061f,
    -0.0648986325f, -0.0709167272f, -0.0766948089f, -0.0822331086f, -0.0875320658f, -0.0925923064f, -0.0974146649f,
    -0.102000155f, -0.106349997f, -0.110465594f, -0.114348523f, -0.118000552f, -0.121423617f, -0.124619834f,
    -0.127591476f, -0.130341008f, -0.132871017f, -0.135184273f, -0.137283683f, -0.139172316f, -0.140853345f,
    -0.142330125f, -0.143606126f, -0.144684926f, -0.145570263f, -0.146265939f, -0.146775916f, -0.147104219f,
    -0.147255018f, -0.147232533f, -0.147041097f, -0.146685138f, -0.146169126f, -0.145497635f, -0.144675285f,
    -0.143706769f, -0.142596826f, -0.14135024f, -0.139971882f, -0.138466582f, -0.136839285f, -0.135094911f,
    -0.13323842f, -0.13127476f, -0.129208952f, -0.127045959f, -0.124790765f, -0.122448362f, -0.120023727f,
    -0.1175218f, -0.114947528f, -0.112305805f, -0.109601527f, -0.106839515f, -0.104024589f, -0.101161495f,
    -0.0982549489f, -0.0953095928f, -0.0923300311f, -0.0893208012f, -0.0862863585f, -0.0832311139f, -0.080159381f,
    -0.0770754144f, -0.0739833787f, -0.070887357f, -0.0677913353f, -0.0646992326f, -0.0616148449f, -0.0585419014f,
    -0.055484008f, -0.052444689f, -0.0494273491f, -0.0464353003f, -0.0434717424f, -0.0405397601f, -0.0376423337f,
    -0.0347823352f, -0.0319625065f, -0.0291854944f, -0.0264538135f, -0.0237698723f, -0.0211359523f, -0.0185542218f,
    -0.0160267316f, -0.0135554085f, -0.011142063f, -0.00878838543f, -0.00649594748f, -0.00426620105f,
    -0.00210048002f, 0.0f, 0.00203414005f, 0.00400095759f, 0.00589958578f, 0.00772927189f, 0.00948937517f,
    0.0111793689f, 0.0127988337f, 0.0143474611f, 0.0158250462f, 0.0172314942f, 0.0185668077f, 0.019831093f,
    0.0210245568f, 0.0221475009f, 0.0232003182f, 0.0241835006f, 0.0250976216f, 0.0259433463f, 0.0267214235f,
    0.0274326839f, 0.0280780327f, 0.0286584571f, 0.0291750114f, 0.0296288263f, 0.0300210919f, 0.0303530674f,
    0.0306260735f, 0.0308414828f, 0.0310007315f, 0.0311052985f, 0.0311567169f, 0.0311565604f, 0.0311064497f,
    0.0310080405f, 0.0308630243f, 0.0306731239f, 0.0304400958f, 0.030165717f, 0.0298517905f, 0.029500138f,
    0.0291125942f, 0.0286910143f, 0.0282372553f, 0.0277531892f, 0.0272406861f, 0.0267016198f, 0.0261378642f,
    0.0255512837f, 0.024943741f, 0.0243170839f, 0.0236731507f, 0.0230137631f, 0.0223407242f, 0.0216558147f,
    0.0209607985f, 0.0202574097f, 0.0195473526f, 0.0188323073f, 0.0181139186f, 0.0173937995f, 0.0166735221f,
    0.0159546267f, 0.0152386129f, 0.0145269362f, 0.0138210105f, 0.0131222075f, 0.0124318516f, 0.0117512187f,
    0.0110815382f, 0.01042399f, 0.00977970287f, 0.00914975442f, 0.00853516906f, 0.00793692097f, 0.00735592609f,
    0.0067930501f, 0.00624910183f, 0.00572483521f, 0.00522094918f, 0.0047380873f, 0.00427683583f, 0.00383772631f,
    0.0034212349f, 0.00302778138f, 0.00265773083f, 0.00231139269f, 0.00198902236f, 0.00169082067f, 0.00141693547f,
    0.00116746116f, 0.000942440354f, 0.000741864205f, 0.000565673283f, 0.000413758768f, 0.00028596315f,
    0.000182081552f, 0.000101862664f, 4.50100924e-05f, 1.11835134e-05f, 0.0f, 0.0f,
};

namespace {

// Reads the window at a distance in pixels by linear interpolation between entries 0.01 apart. The
// window is symmetric, so the sign is dropped. Distance 0.255 gives u = 25.5, halfway between
// entries 25 (0.890067) and 26 (0.881468), so about 0.885767.
float Window(float distance, const float* windowTable)
{
    // Clamping at 3 keeps the index inside the table and makes farther distances return the final
    // zero.
    const float u = std::min(std::fabs(distance), 3.0f) * 100.0f;
    const std::int32_t j = TruncateToInt32(u);
    // At distance 3 the index is 300 and entry 301 is read as well, which is why the table ends in
    // a second zero. A table passed in by a caller needs the same spacing and that extra entry.
    return windowTable[j] + (windowTable[j + 1] - windowTable[j]) * (u - static_cast<float>(j));
}

__m128 Weighted(__m128 values, float weight)
{
    return _mm_mul_ps(values, _mm_set1_ps(weight));
}

// The channels of one destination pixel from the pixel of its first tap on, taps stride elements
// apart.
template <class Element, bool LastTapThree>
__m128 FilterPixel(const Element* first, std::ptrdiff_t stride, const float* w)
{
    // Loading four elements from a three-element pixel also picks up the first element of the next
    // pixel. For taps 0 to 4 that element belongs to the following tap, so it is readable, and the
    // fourth lane of the result carries no meaning.
    const __m128 p0 = Weighted(LoadFour(first), w[0]);
    const __m128 p1 = Weighted(LoadFour(first + stride), w[1]);
    const __m128 p2 = Weighted(LoadFour(first + 2 * stride), w[2]);
    const __m128 p3 = Weighted(LoadFour(first + 3 * stride), w[3]);
    const __m128 p4 = Weighted(LoadFour(first + 4 * stride), w[4]);
    // With pixels of three elements, a four-element load of the last tap could run past the end of
    // the source row, so only three are read there. With a stride of 4 the fourth element is part
    // of the pixel itself.
    const __m128 p5 = Weighted(LastTapThree ? LoadThree(first + 5 * stride) : LoadFour(first + 5 * stride), w[5]);
    // The sums are paired as (0 + 1) + (2 + 3) + (4 + 5), the grouping InterpolateOneChannel uses
    // too. Floating-point addition is not associative, so another grouping may change the last
    // bits of the result.
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(p0, p1), _mm_add_ps(p2, p3)), _mm_add_ps(p4, p5));
}

template <class Element>
void InterpolateOneChannel(const Element* srcRow, const std::int32_t* colOffsets, const float* colWeights, float* out,
                           std::int32_t width)
{
    for (std::int32_t j = 0; j < width; ++j) {
        // The column offset names the third of the six taps, the source pixel at or left of the
        // sampled position. An offset of 10 reads elements 8 to 13, so two elements before and
        // three after it must be readable; nothing here clamps at the image border.
        const Element* s = srcRow + colOffsets[j] - 2;
        // Weights are stored as one record of six per destination column, as BuildLanczosWeights
        // writes them.
        const float* w = colWeights + 6 * j;
        const float p01 = static_cast<float>(s[0]) * w[0] + static_cast<float>(s[1]) * w[1];
        const float p23 = static_cast<float>(s[2]) * w[2] + static_cast<float>(s[3]) * w[3];
        const float p45 = static_cast<float>(s[4]) * w[4] + static_cast<float>(s[5]) * w[5];
        out[j] = (p01 + p23) + p45;
    }
}

template <class Element>
void InterpolateThreeChannels(const Element* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                              const float* colWeights, float* out, std::int32_t width)
{
    // Each pixel stores four floats, the fourth overwritten by the next pixel; the last stores
    // three.
    const auto store = [out, width](std::int32_t j, __m128 v) {
        // Columns must be handled in ascending order: pixel 0 writes floats 0 to 3 and pixel 1
        // then puts the right value into float 3. In the opposite order the meaningless fourth
        // lane would destroy the first channel of the neighbour.
        if (j + 1 < width) {
            _mm_storeu_ps(out + 3 * j, v);
        } else {
            // The last pixel stores lanes 0 and 1 here and lane 2 below, so exactly 3 x width
            // floats of the work row are written.
            _mm_storel_pi(reinterpret_cast<__m64*>(out + 3 * j), v);
            _mm_store_ss(out + 3 * j + 2, _mm_movehl_ps(v, v));
        }
    };
    if (pixelStride == 3) {
        for (std::int32_t j = 0; j < width; ++j) {
            // Stepping back 6 elements is two pixels of three, which puts the first tap at the
            // pixel two left of the column offset.
            store(j, FilterPixel<Element, true>(srcRow + colOffsets[j] - 6, 3, colWeights + 6 * j));
        }
    } else {
        // Every stride but 3 takes this path, which loads four elements per tap and so suits
        // four-element pixels. The fourth channel is filtered along with the rest, but its result
        // is not kept.
        const std::ptrdiff_t stride = pixelStride;
        for (std::int32_t j = 0; j < width; ++j) {
            store(j, FilterPixel<Element, false>(srcRow + colOffsets[j] - 2 * stride, stride, colWeights + 6 * j));
        }
    }
}

template <class Element>
void InterpolateFourChannels(const Element* srcRow, const std::int32_t* colOffsets, const float* colWeights, float* out,
                             std::int32_t width)
{
    for (std::int32_t j = 0; j < width; ++j) {
        // All four lanes are channels of this pixel, so the full store is exact for the last pixel
        // too. The 8 is two pixels of four elements.
        _mm_storeu_ps(out + 4 * j, FilterPixel<Element, false>(srcRow + colOffsets[j] - 8, 4, colWeights + 6 * j));
    }
}

// The six work rows of a destination row and its weights.
struct BlendInputs {
    // Borrowed pointers: the work rows belong to the caller and must stay valid and unchanged
    // during the blend. They are given from the top tap to the bottom one, matching rowWeights[0]
    // to rowWeights[5]. A caller that reuses row buffers in a ring has to pass them in that order.
    const float* rows[6];
    __m128 weights[6];

    BlendInputs(const float* rowWeights, const float* r0, const float* r1, const float* r2, const float* r3,
                const float* r4, const float* r5)
        : rows{r0, r1, r2, r3, r4, r5}
    {
        // Each weight is spread over four lanes once per destination row, which saves doing it
        // again for each group of values.
        for (int k = 0; k < 6; ++k) {
            weights[k] = _mm_set1_ps(rowWeights[k]);
        }
    }

    // The sums of work-row values e .. e + 3.
    __m128 Four(std::int32_t e) const
    {
        // The products are added one after another from row 0 to row 5, not in pairs as in
        // FilterPixel. Tail repeats exactly this order, so that a value's result does not depend
        // on where in the row the vector groups end.
        __m128 v = _mm_setzero_ps();
        for (int k = 0; k < 6; ++k) {
            // Unaligned loads let e be any position in the row and put no alignment demand on the
            // work rows.
            v = _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(rows[k] + e), weights[k]));
        }
        return v;
    }

    // The sums of the last count (1 to 3) values from e on, through the same lanes, reading
    // nothing past the rows.
    __m128 Tail(std::int32_t e, std::int32_t count) const
    {
        __m128 v = _mm_setzero_ps();
        for (int k = 0; k < 6; ++k) {
            // The remaining values are copied to a zeroed group of four first, as a direct load
            // would read beyond the row. The unused lanes sum to zero if the weights are finite,
            // and the writer has no use for them.
            float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            std::copy(rows[k] + e, rows[k] + e + count, values);
            v = _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(values), weights[k]));
        }
        return v;
    }

    // The sums of values e .. e + n - 1 (n = 4, or the 1 to 3 left at the end).
    __m128 operator()(std::int32_t e, std::int32_t n) const
    {
        // For values 8 and 9 of a ten-value row, n is 2 and Tail is used; a four-wide load at 8
        // would reach two floats past the end.
        return n == 4 ? Four(e) : Tail(e, n);
    }
};

// Integers take trunc(v + 0.5000001) in single precision, saturated.
template <class Element>
void BlendAllElements(Element* dstRow, std::int32_t count, const BlendInputs& inputs)
{
    // Saturation matters because some Lanczos weights are negative, so sums can leave the range of
    // the source. Halfway between pixels, taps of 0, 0, 255, 255, 255, 255 give about 283.4, which
    // an 8-bit element stores as 255. The work rows keep such overshoot unclamped, so only the
    // final sum is limited.
    WriteConverted(dstRow, count, inputs, NudgedIntegers<Element>);
}

// Work-row value e goes to element e mod 3 of pixel e / 3; element 3 is never touched.
template <class Element>
void BlendThreeOfFour(Element* dstRow, std::int32_t count, const BlendInputs& inputs)
{
    // Value 7 of the work rows, for instance, goes to element 1 of pixel 2, which is dstRow[9].
    // The work rows are packed in threes although the destination pixels have four elements.
    WriteConvertedThreeOfFour(dstRow, count, inputs, NudgedIntegers<Element>);
}

} // namespace

// Writes 6 x count floats to records, one group of six per fraction; a count of 0 writes nothing.
// It serves columns and rows alike, since both passes read the same record layout.
void BuildLanczosWeights(const float* fractions, std::int32_t count, float* records, const float* windowTable)
{
    for (std::int32_t i = 0; i < count; ++i) {
        const float t = fractions[i];
        float v[6];
        for (int k = 0; k < 6; ++k) {
            // Tap k lies at pixel k - 2 relative to the base pixel, so for fractions from 0 up to
            // 1 the distances stay within 3. A fraction of 0 puts taps 0, 1, 3, 4 and 5 on zeros
            // of the window and tap 2 on its peak, which reproduces the source pixel.
            v[k] = Window(static_cast<float>(k - 2) - t, windowTable);
        }
        // The order in which the vector code this follows gathered the six.
        const float sum = (((((0.0f + v[0]) + v[1]) + v[3]) + v[2]) + v[4]) + v[5];
        // The six raw values rarely sum to 1, so they are divided by their sum to keep flat areas
        // at their level. For a fraction of 0.5 they are 0.0243, -0.1351, 0.6079 and their mirror
        // image, with a sum of 0.9943. Left undivided, an area of 200 would come out near 198.9.
        // The stored weights become about 0.0245, -0.1359 and 0.6114.
        for (int k = 0; k < 6; ++k) {
            records[6 * i + k] = v[k] / sum;
        }
    }
}

// Writes one float per column on the 0 to 255 scale of the source, without rounding or clamping;
// both are left to the vertical blend so that precision is lost only once.
void InterpolateRowLanczosU8Ch1(const std::uint8_t* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                float* out, std::int32_t width)
{
    InterpolateOneChannel(srcRow, colOffsets, colWeights, out, width);
}

// Each 16-bit value is exactly representable in a float, so the conversion before weighting loses
// nothing.
void InterpolateRowLanczosU16Ch1(const std::uint16_t* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                 float* out, std::int32_t width)
{
    InterpolateOneChannel(srcRow, colOffsets, colWeights, out, width);
}

// Needs a front of its own because the elements must be converted as signed numbers; reading them
// as unsigned would turn -1 into 65535.
void InterpolateRowLanczosS16Ch1(const std::int16_t* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                 float* out, std::int32_t width)
{
    InterpolateOneChannel(srcRow, colOffsets, colWeights, out, width);
}

void InterpolateRowLanczosF32Ch1(const float* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                 float* out, std::int32_t width)
{
    InterpolateOneChannel(srcRow, colOffsets, colWeights, out, width);
}

// Handles pixels of three elements and of four whose fourth is to be ignored. In both cases the
// work row receives three packed floats per pixel, so the blend that follows must be chosen by the
// destination's layout.
void InterpolateRowLanczosU8Ch3(const std::uint8_t* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                                const float* colWeights, float* out, std::int32_t width)
{
    InterpolateThreeChannels(srcRow, pixelStride, colOffsets, colWeights, out, width);
}

void InterpolateRowLanczosU16Ch3(const std::uint16_t* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                                 const float* colWeights, float* out, std::int32_t width)
{
    InterpolateThreeChannels(srcRow, pixelStride, colOffsets, colWeights, out, width);
}

void InterpolateRowLanczosS16Ch3(const std::int16_t* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                                 const float* colWeights, float* out, std::int32_t width)
{
    InterpolateThreeChannels(srcRow, pixelStride, colOffsets, colWeights, out, width);
}

void InterpolateRowLanczosF32Ch3(const float* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                                 const float* colWeights, float* out, std::int32_t width)
{
    InterpolateThreeChannels(srcRow, pixelStride, colOffsets, colWeights, out, width);
}

// Filters the fourth channel like the others and writes four floats per pixel, so the work row
// needs room for 4 x width.
void InterpolateRowLanczosU8Ch4(const std::uint8_t* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                float* out, std::int32_t width)
{
    InterpolateFourChannels(srcRow, colOffsets, colWeights, out, width);
}

void InterpolateRowLanczosU16Ch4(const std::uint16_t* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                 float* out, std::int32_t width)
{
    InterpolateFourChannels(srcRow, colOffsets, colWeights, out, width);
}

void InterpolateRowLanczosS16Ch4(const std::int16_t* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                 float* out, std::int32_t width)
{
    InterpolateFourChannels(srcRow, colOffsets, colWeights, out, width);
}

void InterpolateRowLanczosF32Ch4(const float* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                 float* out, std::int32_t width)
{
    InterpolateFourChannels(srcRow, colOffsets, colWeights, out, width);
}

// Here count is the number of work-row values and not of pixels, since the blend treats all
// channels alike: a row of 10 three-channel pixels has a count of 30.
void BlendRowsLanczosU8(std::uint8_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                        const float* r1, const float* r2, const float* r3, const float* r4, const float* r5)
{
    BlendAllElements(dstRow, count, BlendInputs(rowWeights, r0, r1, r2, r3, r4, r5));
}

void BlendRowsLanczosU16(std::uint16_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                         const float* r1, const float* r2, const float* r3, const float* r4, const float* r5)
{
    BlendAllElements(dstRow, count, BlendInputs(rowWeights, r0, r1, r2, r3, r4, r5));
}

void BlendRowsLanczosS16(std::int16_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                         const float* r1, const float* r2, const float* r3, const float* r4, const float* r5)
{
    BlendAllElements(dstRow, count, BlendInputs(rowWeights, r0, r1, r2, r3, r4, r5));
}

// The rows are blended in the same way as for integers, but the integer rounding and saturation do
// not apply, so overshoot beyond the source range can remain in the result.
void BlendRowsLanczosF32(float* dstRow, std::int32_t count, const float* rowWeights, const float* r0, const float* r1,
                         const float* r2, const float* r3, const float* r4, const float* r5)
{
    BlendAllElements(dstRow, count, BlendInputs(rowWeights, r0, r1, r2, r3, r4, r5));
}

// For destinations whose fourth element must survive, such as an alpha channel the resize leaves
// alone. It expects work rows from a three-channel filter; rows with four values per pixel would
// shift the channels.
void BlendRowsLanczosU8Ch3Of4(std::uint8_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                              const float* r1, const float* r2, const float* r3, const float* r4, const float* r5)
{
    BlendThreeOfFour(dstRow, count, BlendInputs(rowWeights, r0, r1, r2, r3, r4, r5));
}

void BlendRowsLanczosU16Ch3Of4(std::uint16_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                               const float* r1, const float* r2, const float* r3, const float* r4, const float* r5)
{
    BlendThreeOfFour(dstRow, count, BlendInputs(rowWeights, r0, r1, r2, r3, r4, r5));
}

void BlendRowsLanczosS16Ch3Of4(std::int16_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                               const float* r1, const float* r2, const float* r3, const float* r4, const float* r5)
{
    BlendThreeOfFour(dstRow, count, BlendInputs(rowWeights, r0, r1, r2, r3, r4, r5));
}

// Pairs with InterpolateRowLanczosF32Ch3, whose three floats per pixel are spread over
// four-element pixels here.
void BlendRowsLanczosF32Ch3Of4(float* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                               const float* r1, const float* r2, const float* r3, const float* r4, const float* r5)
{
    BlendThreeOfFour(dstRow, count, BlendInputs(rowWeights, r0, r1, r2, r3, r4, r5));
}

} // namespace Quillmark::Imaging
