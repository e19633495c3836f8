#include "imaging/InverseDct.h"

#include <emmintrin.h>

#include "imaging/CodeLine.h"
#include "imaging/InverseDctColumns.h"
#include "imaging/InverseDctConstants.h"
#include "imaging/InverseDctAvx2.h"

namespace Quillmark::Imaging {

namespace {

using namespace IdctConstants;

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

void TransformAndStore(const __m128i rows[8], std::uint8_t* destination, std::int32_t step, std::int16_t level,
                       std::uint8_t minimum, std::uint8_t maximum)
{
    // Blocks with a DC term alone (flat areas, most chroma) take the reduced transform.
    if (DcOnly(rows)) {
        StoreDcOnly(static_cast<std::int16_t>(_mm_cvtsi128_si32(rows[0])), destination, step, level, minimum, maximum);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    __m128i transformed[8];
    for (int row = 0; row < 8; ++row) {
        const bool zeroRow = _mm_movemask_epi8(_mm_cmpeq_epi16(rows[row], zero)) == 0xFFFF;
        transformed[row] = zeroRow ? kRowPass.zeroRowResults[row] : RowPass(rows[row], kRowPass.weights[row]);
    }
    TransformColumnsAndStore(transformed, destination, step, level, minimum, maximum);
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

namespace Avx2 {

PrimitiveStatus DequantizeIdct8x8U8(const std::int16_t coefficients[64], std::uint8_t* destination,
                                    std::int32_t destinationStep, const std::uint16_t quantisationTable[64])
{
    if (!HasUsableAvx2() || coefficients == nullptr || destination == nullptr || destinationStep <= 0 ||
        quantisationTable == nullptr) {
        return Baseline::DequantizeIdct8x8U8(coefficients, destination, destinationStep, quantisationTable);
    }
    DequantizeTransformU8(coefficients, destination, destinationStep, quantisationTable);
    return kStatusOk;
}

} // namespace Avx2

PrimitiveStatus DequantizeIdct8x8U8(const std::int16_t coefficients[64], std::uint8_t* destination,
                                    std::int32_t destinationStep, const std::uint16_t quantisationTable[64])
{
    // Every line, the baseline's too, takes the 256-bit vectors where the processor has AVX2.
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Avx2::DequantizeIdct8x8U8);
    return CurrentImplementation(kTable)(coefficients, destination, destinationStep, quantisationTable);
}

} // namespace Quillmark::Imaging
