// Built with AVX2 enabled: only plain functions, intrinsics and the internal-linkage code of the
// transform's shared header here, so that no inline code of a shared header is compiled for a
// newer processor than the baseline's.
#include "imaging/InverseDctAvx2.h"

#include <immintrin.h>

#include "imaging/ForceInline.h"
#include "imaging/InverseDctColumns.h"
#include "imaging/InverseDctConstants.h"

namespace Quillmark::Imaging::Avx2 {

namespace {

using namespace IdctConstants;

// The rows of each pair: the first in the low 128-bit lane, the second in the high one.
constexpr int kPairRows[4][2] = {{0, 4}, {1, 7}, {2, 6}, {3, 5}};

// The baseline's pmaddwd weights of each pair's rows (the same for both) in both lanes, and the
// rounders of its two rows. Data only, so that nothing runs before the processor is known.
struct alignas(32) PairWeights {
    std::int16_t even02[4][16];
    std::int16_t even46[4][16];
    std::int16_t odd13[4][16];
    std::int16_t odd57[4][16];
    std::int32_t rounder[4][8];
};

constexpr PairWeights MakePairWeights()
{
    PairWeights w{};
    for (int p = 0; p < 4; ++p) {
        const RowConstants& k = *kRowConstants[kPairRows[p][0]];
        const auto n = [](std::int16_t value) { return static_cast<std::int16_t>(-value); };
        const std::int16_t even02[8] = {k.c4, k.c2, k.c4, k.c6, k.c4, n(k.c6), k.c4, n(k.c2)};
        const std::int16_t even46[8] = {k.c4, k.c6, n(k.c4), n(k.c2), n(k.c4), k.c2, k.c4, n(k.c6)};
        const std::int16_t odd13[8] = {k.c1, k.c3, k.c3, n(k.c7), k.c5, n(k.c1), k.c7, n(k.c5)};
        const std::int16_t odd57[8] = {k.c5, k.c7, n(k.c1), n(k.c5), k.c7, k.c3, k.c3, n(k.c1)};
        for (int i = 0; i < 16; ++i) {
            w.even02[p][i] = even02[i % 8];
            w.even46[p][i] = even46[i % 8];
            w.odd13[p][i] = odd13[i % 8];
            w.odd57[p][i] = odd57[i % 8];
        }
        for (int i = 0; i < 8; ++i) {
            w.rounder[p][i] = kRowRounders[kPairRows[p][i / 4]];
        }
    }
    return w;
}

constexpr PairWeights kWeights = MakePairWeights();

QUILLMARK_ALWAYS_INLINE __m256i Load(const std::int16_t* values)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(values));
}

// The baseline's row pass of both rows of pair p.
QUILLMARK_ALWAYS_INLINE __m256i RowPassPair(__m256i x, int p)
{
    const __m256i evenLow = _mm256_shufflelo_epi16(x, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256i evenHigh = _mm256_shufflehi_epi16(x, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256i oddLow = _mm256_shufflelo_epi16(x, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256i oddHigh = _mm256_shufflehi_epi16(x, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256i x02 = _mm256_shuffle_epi32(evenLow, _MM_SHUFFLE(0, 0, 0, 0));
    const __m256i x46 = _mm256_shuffle_epi32(evenHigh, _MM_SHUFFLE(2, 2, 2, 2));
    const __m256i x13 = _mm256_shuffle_epi32(oddLow, _MM_SHUFFLE(0, 0, 0, 0));
    const __m256i x57 = _mm256_shuffle_epi32(oddHigh, _MM_SHUFFLE(2, 2, 2, 2));
    const __m256i rounder = _mm256_load_si256(reinterpret_cast<const __m256i*>(kWeights.rounder[p]));
    const __m256i even = _mm256_add_epi32(_mm256_madd_epi16(x02, Load(kWeights.even02[p])),
                                          _mm256_madd_epi16(x46, Load(kWeights.even46[p])));
    const __m256i a = _mm256_add_epi32(even, rounder);
    const __m256i b = _mm256_add_epi32(_mm256_madd_epi16(x13, Load(kWeights.odd13[p])),
                                       _mm256_madd_epi16(x57, Load(kWeights.odd57[p])));
    const __m256i sums = _mm256_srai_epi32(_mm256_add_epi32(a, b), 11);
    const __m256i differences = _mm256_srai_epi32(_mm256_sub_epi32(a, b), 11);
    return _mm256_shufflehi_epi16(_mm256_packs_epi32(sums, differences), _MM_SHUFFLE(0, 1, 2, 3));
}

} // namespace

void DequantizeTransformU8(const std::int16_t coefficients[64], std::uint8_t* destination,
                           std::int32_t destinationStep, const std::uint16_t quantisationTable[64])
{
    __m128i rows[8];
    for (int row = 0; row < 8; ++row) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * row));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quantisationTable + 8 * row));
        rows[row] = _mm_mullo_epi16(c, q);
    }
    if (DcOnly(rows)) {
        StoreDcOnly(static_cast<std::int16_t>(_mm_cvtsi128_si32(rows[0])), destination, destinationStep, 128, 0, 255);
    } else {
        __m128i transformed[8];
        for (int p = 0; p < 4; ++p) {
            const int first = kPairRows[p][0];
            const int second = kPairRows[p][1];
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(rows[first], rows[second]), _mm_setzero_si128())) ==
                0xFFFF) {
                // The row pass of a row of zeros: its rounder, shifted.
                transformed[first] = _mm_set1_epi16(static_cast<std::int16_t>(kRowRounders[first] >> 11));
                transformed[second] = _mm_set1_epi16(static_cast<std::int16_t>(kRowRounders[second] >> 11));
                continue;
            }
            const __m256i both =
                RowPassPair(_mm256_inserti128_si256(_mm256_castsi128_si256(rows[first]), rows[second], 1), p);
            transformed[first] = _mm256_castsi256_si128(both);
            transformed[second] = _mm256_extracti128_si256(both, 1);
        }
        TransformColumnsAndStore(transformed, destination, destinationStep, 128, 0, 255);
    }
    // The baseline's code that follows runs at full speed only with the upper halves cleared.
    _mm256_zeroupper();
}

} // namespace Quillmark::Imaging::Avx2
