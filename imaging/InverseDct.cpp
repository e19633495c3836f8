#include "imaging/InverseDct.h"

#include <emmintrin.h>

#include "imaging/CodeLine.h"

namespace Quillmark::Imaging {

namespace {

// Row-pass constants per pair of rows: C_j(g) = round(32768 x w_g x cos(j pi / 16)), with
// w = cos(4 pi / 16) for rows 0 and 4 and cos(g pi / 16) for the other pairs.
struct RowConstants {
    std::int16_t c4, c2, c6, c1, c3, c5, c7;
};
constexpr RowConstants kRows04 = {16384, 21407, 8867, 22725, 19266, 12873, 4520};
constexpr RowConstants kRows17 = {22725, 29692, 12299, 31521, 26722, 17855, 6270};
constexpr RowConstants kRows26 = {21407, 27969, 11585, 29692, 25172, 16819, 5906};
constexpr RowConstants kRows35 = {19266, 25172, 10426, 26722, 22654, 15137, 5315};
constexpr const RowConstants* kRowConstants[8] = {&kRows04, &kRows17, &kRows26, &kRows35,
                                                  &kRows04, &kRows35, &kRows26, &kRows17};

// Row rounders; row 0's 1 << 16 also carries the column pass's rounding: after the row shift
// it adds 32 to every value of row 0, which reaches every output before the shift by 6.
constexpr std::int32_t kRowRounders[8] = {65536, 2901, 2260, 1704, 1024, 455, 512, 373};

// Column-pass multipliers: tan(pi/16), tan(2 pi/16), tan(3 pi/16) - 1 and cos(pi/4) - 1 in
// units of 2^-16.
constexpr std::int16_t kT1 = 13036;
constexpr std::int16_t kT2 = 27146;
constexpr std::int16_t kT3 = -21746;
constexpr std::int16_t kK4 = -19195;

// The pmaddwd weights of one row: for the even inputs (x0, x2) and (x4, x6) giving a0..a3,
// for the odd inputs (x1, x3) and (x5, x7) giving b0..b3.
struct RowWeights {
    __m128i even02;
    __m128i even46;
    __m128i odd13;
    __m128i odd57;
    __m128i rounder;
};

RowWeights WeightsOfRow(int row)
{
    const RowConstants& k = *kRowConstants[row];
    const auto neg = [](std::int16_t value) { return static_cast<std::int16_t>(-value); };
    RowWeights weights;
    weights.even02 = _mm_setr_epi16(k.c4, k.c2, k.c4, k.c6, k.c4, neg(k.c6), k.c4, neg(k.c2));
    weights.even46 = _mm_setr_epi16(k.c4, k.c6, neg(k.c4), neg(k.c2), neg(k.c4), k.c2, k.c4, neg(k.c6));
    weights.odd13 = _mm_setr_epi16(k.c1, k.c3, k.c3, neg(k.c7), k.c5, neg(k.c1), k.c7, neg(k.c5));
    weights.odd57 = _mm_setr_epi16(k.c5, k.c7, neg(k.c1), neg(k.c5), k.c7, k.c3, k.c3, neg(k.c1));
    weights.rounder = _mm_set1_epi32(kRowRounders[row]);
    return weights;
}

__m128i RowPass(__m128i x, const RowWeights& w)
{
    // Pairs (x0, x2), (x4, x6), (x1, x3), (x5, x7), each repeated in all four 32-bit lanes.
    const __m128i x02 = _mm_shuffle_epi32(_mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 0, 2, 0)), _MM_SHUFFLE(0, 0, 0, 0));
    const __m128i x46 = _mm_shuffle_epi32(_mm_shufflehi_epi16(x, _MM_SHUFFLE(2, 0, 2, 0)), _MM_SHUFFLE(2, 2, 2, 2));
    const __m128i x13 = _mm_shuffle_epi32(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 1, 3, 1)), _MM_SHUFFLE(0, 0, 0, 0));
    const __m128i x57 = _mm_shuffle_epi32(_mm_shufflehi_epi16(x, _MM_SHUFFLE(3, 1, 3, 1)), _MM_SHUFFLE(2, 2, 2, 2));
    const __m128i a = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(x02, w.even02), _mm_madd_epi16(x46, w.even46)),
                                    w.rounder);
    const __m128i b = _mm_add_epi32(_mm_madd_epi16(x13, w.odd13), _mm_madd_epi16(x57, w.odd57));
    const __m128i sums = _mm_srai_epi32(_mm_add_epi32(a, b), 11);       // y0 y1 y2 y3
    const __m128i differences = _mm_srai_epi32(_mm_sub_epi32(a, b), 11); // y7 y6 y5 y4
    return _mm_shufflehi_epi16(_mm_packs_epi32(sums, differences), _MM_SHUFFLE(0, 1, 2, 3));
}

// The row pass's weights, and its results for a row of zeros (which most rows of most blocks
// are: they then cost nothing), built once at start-up and read-only afterwards.
struct RowPassTables {
    RowWeights weights[8];
    __m128i zeroRowResults[8];
    RowPassTables()
    {
        for (int row = 0; row < 8; ++row) {
            weights[row] = WeightsOfRow(row);
            zeroRowResults[row] = RowPass(_mm_setzero_si128(), weights[row]);
        }
    }
};

const RowPassTables kRowPass;

__m128i Hi(__m128i a, std::int16_t b)
{
    return _mm_mulhi_epi16(a, _mm_set1_epi16(b));
}

__m128i Add(__m128i a, __m128i b)
{
    return _mm_adds_epi16(a, b);
}

__m128i Sub(__m128i a, __m128i b)
{
    return _mm_subs_epi16(a, b);
}

// All eight columns at once: x[i] holds row i of the row pass's output.
void ColumnPass(const __m128i x[8], __m128i out[8])
{
    const __m128i u = Add(Add(Hi(x[5], kT3), x[5]), x[3]);
    const __m128i v = Sub(x[5], Add(Hi(x[3], kT3), x[3]));
    const __m128i z = Add(Hi(x[7], kT1), x[1]);
    const __m128i w = Sub(Hi(x[1], kT1), x[7]);
    const __m128i b0 = Add(u, z);
    const __m128i d1 = Sub(z, u);
    const __m128i b3 = Add(w, v);
    const __m128i d2 = Sub(w, v);
    const __m128i e = Add(d1, d2);
    const __m128i b1 = Add(Hi(e, kK4), e);
    const __m128i f = Sub(d1, d2);
    const __m128i b2 = Add(Hi(f, kK4), f);
    const __m128i p = Add(Hi(x[6], kT2), x[2]);
    const __m128i q = Sub(Hi(x[2], kT2), x[6]);
    const __m128i s = Add(x[4], x[0]);
    const __m128i d = Sub(x[0], x[4]);
    const __m128i a0 = Add(s, p);
    const __m128i a3 = Sub(s, p);
    const __m128i a1 = Add(d, q);
    const __m128i a2 = Sub(d, q);
    out[0] = _mm_srai_epi16(Add(a0, b0), 6);
    out[1] = _mm_srai_epi16(Add(a1, b1), 6);
    out[2] = _mm_srai_epi16(Add(a2, b2), 6);
    out[3] = _mm_srai_epi16(Add(a3, b3), 6);
    out[4] = _mm_srai_epi16(Sub(a3, b3), 6);
    out[5] = _mm_srai_epi16(Sub(a2, b2), 6);
    out[6] = _mm_srai_epi16(Sub(a1, b1), 6);
    out[7] = _mm_srai_epi16(Sub(a0, b0), 6);
}

std::int32_t Saturate16(std::int32_t value)
{
    return value < -32768 ? -32768 : (value > 32767 ? 32767 : value);
}

// A block whose only non-zero value is the DC term x0 (after dequantisation). Its row pass gives
// 8 x0 + 32 in every column of row 0 and the zero-row results in the other rows: 1 in rows 1 and
// 2, 0 below. Through the column pass that leaves three values, the same in every column: with
// v = 8 x0 + 32 (saturated), (v + 2) >> 6 in row 0, (v - 1) >> 6 in rows 3 and 4 and v >> 6 in
// the others, each sum saturated to 16 bits as the column pass saturates it.
void StoreDcOnly(std::int16_t x0, std::uint8_t* destination, std::int32_t step, std::int16_t level,
                 std::uint8_t minimum, std::uint8_t maximum)
{
    const std::int32_t v = Saturate16(8 * std::int32_t{x0} + 32);
    const std::int32_t samples[3] = {Saturate16(Saturate16(v + 1) + 1) >> 6, v >> 6, Saturate16(v - 1) >> 6};
    constexpr int kSampleOfRow[8] = {0, 1, 1, 2, 2, 1, 1, 1};
    for (int row = 0; row < 8; ++row) {
        std::int32_t sample = Saturate16(samples[kSampleOfRow[row]] + level);
        sample = sample < 0 ? 0 : (sample > 255 ? 255 : sample);
        sample = sample < minimum ? minimum : (sample > maximum ? maximum : sample);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + static_cast<std::ptrdiff_t>(row) * step),
                         _mm_set1_epi8(static_cast<char>(sample)));
    }
}

void TransformAndStore(const __m128i rows[8], std::uint8_t* destination, std::int32_t step, std::int16_t level,
                       std::uint8_t minimum, std::uint8_t maximum)
{
    __m128i transformed[8];
    const __m128i zero = _mm_setzero_si128();
    // Blocks with a DC term alone (flat areas, most chroma) take the reduced transform.
    __m128i others = _mm_and_si128(rows[0], _mm_set_epi16(-1, -1, -1, -1, -1, -1, -1, 0));
    for (int row = 1; row < 8; ++row) {
        others = _mm_or_si128(others, rows[row]);
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(others, zero)) == 0xFFFF) {
        StoreDcOnly(static_cast<std::int16_t>(_mm_cvtsi128_si32(rows[0])), destination, step, level, minimum, maximum);
        return;
    }
    for (int row = 0; row < 8; ++row) {
        const bool zeroRow = _mm_movemask_epi8(_mm_cmpeq_epi16(rows[row], zero)) == 0xFFFF;
        transformed[row] = zeroRow ? kRowPass.zeroRowResults[row] : RowPass(rows[row], kRowPass.weights[row]);
    }
    __m128i samples[8];
    ColumnPass(transformed, samples);
    const __m128i shift = _mm_set1_epi16(level);
    const bool clamps = minimum != 0 || maximum != 255;
    const __m128i low = _mm_set1_epi8(static_cast<char>(minimum));
    const __m128i high = _mm_set1_epi8(static_cast<char>(maximum));
    for (int row = 0; row < 8; ++row) {
        __m128i bytes = _mm_packus_epi16(_mm_adds_epi16(samples[row], shift), _mm_setzero_si128());
        if (clamps) {
            bytes = _mm_min_epu8(_mm_max_epu8(bytes, low), high);
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + static_cast<std::ptrdiff_t>(row) * step), bytes);
    }
}

} // namespace

PrimitiveStatus Idct8x8LevelShiftU8(const std::int16_t block[64], std::uint8_t* destination,
                                    std::int32_t destinationStep, std::int16_t level, std::uint8_t minimum,
                                    std::uint8_t maximum)
{
    if (block == nullptr || destination == nullptr) {
        return kStatusNullPointer;
    }
    if (destinationStep <= 0) {
        return kStatusBadStep;
    }
    __m128i rows[8];
    for (int row = 0; row < 8; ++row) {
        rows[row] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * row));
    }
    TransformAndStore(rows, destination, destinationStep, level, minimum, maximum);
    return kStatusOk;
}

namespace Baseline {

PrimitiveStatus DequantizeIdct8x8U8(const std::int16_t coefficients[64], std::uint8_t* destination,
                                    std::int32_t destinationStep, const std::uint16_t quantisationTable[64])
{
    if (coefficients == nullptr || destination == nullptr) {
        return kStatusNullPointer;
    }
    if (destinationStep <= 0) {
        return kStatusBadStep;
    }
    if (quantisationTable == nullptr) {
        return kStatusNullPointer;
    }
    __m128i rows[8];
    for (int row = 0; row < 8; ++row) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * row));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quantisationTable + 8 * row));
        rows[row] = _mm_mullo_epi16(c, q);
    }
    TransformAndStore(rows, destination, destinationStep, 128, 0, 255);
    return kStatusOk;
}

} // namespace Baseline

PrimitiveStatus DequantizeIdct8x8U8(const std::int16_t coefficients[64], std::uint8_t* destination,
                                    std::int32_t destinationStep, const std::uint16_t quantisationTable[64])
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::DequantizeIdct8x8U8);
    return CurrentImplementation(kTable)(coefficients, destination, destinationStep, quantisationTable);
}

} // namespace Quillmark::Imaging
