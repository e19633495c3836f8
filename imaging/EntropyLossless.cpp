/*
 * Decodes the Huffman-coded differences of a lossless scan and turns rows of them back into
 * samples. A row is rebuilt by adding each difference to a prediction from samples already
 * rebuilt, so rows have to be processed from top to bottom. The read position, the buffered bits
 * and the pending marker belong to the caller and carry over from one difference to the next. The
 * functions in Baseline do the work, and those outside it forward to an implementation chosen from
 * a table.
 */
#include "imaging/EntropyDecoding.h"

#include "imaging/CodeLine.h"
#include "imaging/EntropyBitReaders.h"

namespace Quillmark::Imaging {

namespace Baseline {

namespace {

// The order of the tests decides which status is returned when several arguments are bad: null
// pointers first, then the size, then the position.
PrimitiveStatus CheckLossless(const std::uint8_t* data, std::int32_t size, const std::int32_t* position,
                              const std::int16_t* difference, const std::int32_t* pendingMarker,
                              const HuffmanDecodeTable* dcTable, const BitReaderState* state)
{
    if (data == nullptr || position == nullptr || difference == nullptr || pendingMarker == nullptr ||
        dcTable == nullptr || state == nullptr) {
        return kStatusNullPointer;
    }
    if (size <= 0) {
        return kStatusBadSize;
    }
    if (!ValidPosition(size, position)) {
        return kStatusBadArgument;
    }
    return kStatusOk;
}

// Works with either reader, so the fast and the general path share one decoding rule. The symbol
// is the number of value bits that follow. A failed read returns before the output is written, so
// the old difference stays.
template <class Reader>
PrimitiveStatus DecodeDifference(Reader& reader, const HuffmanDecodeTable& dcTable, std::int16_t& difference)
{
    std::int32_t symbol = 0;
    PrimitiveStatus status = DecodeSymbol(reader, dcTable, symbol);
    if (status != kStatusOk) {
        return status;
    }
    if (symbol == 0) {
        difference = 0;
    } else if (symbol >= 16) {
        // No value bits are read for this category. 32768 wraps to -32768, the pattern 0x8000; the
        // row sums wrap at 16 bits too, so it acts there as +32768.
        difference = Wrap16(32768);
    } else {
        std::int32_t value = 0;
        status = Receive(reader, symbol, value);
        if (status != kStatusOk) {
            return status;
        }
        difference = Wrap16(value);
    }
    return kStatusOk;
}


} // namespace

PrimitiveStatus DecodeLosslessDifferenceGeneral(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                                std::int16_t* difference, std::int32_t* pendingMarker,
                                                const HuffmanDecodeTable* dcTable, BitReaderState* state)
{
    const PrimitiveStatus checked = CheckLossless(data, size, position, difference, pendingMarker, dcTable, state);
    if (checked != kStatusOk) {
        return checked;
    }
    GeneralReader reader(data, size, *position, pendingMarker, *state);
    const PrimitiveStatus status = DecodeDifference(reader, *dcTable, *difference);
    // Runs after a failed decode as well, so position and reader state are handed back either way.
    reader.Commit(position, *state);
    return status;
}

// Tries the fast reader first and falls back to the general one, which decodes the same difference
// again from the start.
PrimitiveStatus DecodeLosslessDifference(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                         std::int16_t* difference, std::int32_t* pendingMarker,
                                         const HuffmanDecodeTable* dcTable, BitReaderState* state)
{
    const PrimitiveStatus checked = CheckLossless(data, size, position, difference, pendingMarker, dcTable, state);
    if (checked != kStatusOk) {
        return checked;
    }
    // The fast reader is used only with no marker pending and at least 8 bytes left: with size
    // 100, position 92 still qualifies and 93 does not.
    if (*pendingMarker == 0 && size - *position >= 8) {
        FastReader reader(data, size, *position, pendingMarker, *state);
        // A local result keeps *difference untouched until the fast attempt is accepted as a
        // whole.
        std::int16_t value = 0;
        if (DecodeDifference(reader, *dcTable, value) == kStatusOk && reader.HandBackBeyond32Bits()) {
            *difference = value;
            reader.Commit(position, *state);
            return kStatusOk;
        }
    }
    // The abandoned fast attempt was not committed, so this starts from the caller's original
    // position.
    return DecodeLosslessDifferenceGeneral(data, size, position, difference, pendingMarker, dcTable, state);
}

PrimitiveStatus ReconstructLosslessFirstRow(const std::int16_t* differences, std::int16_t* row, std::int32_t width,
                                            std::int32_t precision, std::int32_t pointTransform)
{
    if (differences == nullptr || row == nullptr) {
        return kStatusNullPointer;
    }
    if (width <= 0) {
        return kStatusBadSize;
    }
    // A point transform of at most precision - 1 keeps the shift count below from going negative.
    if (precision < 2 || precision > 16 || pointTransform < 0 || pointTransform > precision - 1) {
        return kStatusBadArgument;
    }
    // With precision 8 and no point transform the start value is 128, so differences 3 and -1 give
    // samples 131 and 130.
    row[0] = Wrap16((1 << (precision - pointTransform - 1)) + differences[0]);
    for (std::int32_t i = 1; i < width; ++i) {
        row[i] = Wrap16(row[i - 1] + differences[i]);
    }
    return kStatusOk;
}

// The previous row must be a separate buffer: its sample i - 1 is still read after row[i - 1] has
// been written.
PrimitiveStatus ReconstructLosslessRow(const std::int16_t* differences, const std::int16_t* previousRow,
                                       std::int16_t* row, std::int32_t width, std::int32_t predictor)
{
    if (differences == nullptr || previousRow == nullptr || row == nullptr) {
        return kStatusNullPointer;
    }
    if (width <= 0) {
        return kStatusBadSize;
    }
    if (predictor < 1 || predictor > 7) {
        return kStatusBadArgument;
    }
    // The first column has no left neighbour, so it is predicted from the sample above whatever
    // the predictor.
    row[0] = Wrap16(previousRow[0] + differences[0]);
    for (std::int32_t i = 1; i < width; ++i) {
        const std::int32_t ra = row[i - 1];
        const std::int32_t rb = previousRow[i];
        const std::int32_t rc = previousRow[i - 1];
        std::int32_t prediction = 0;
        // With ra 100, rb 104 and rc 101, predictors 4 to 7 give 103, 101, 103 and 102; for
        // predictor 6 the shift turns -1 into -1, not 0. The sums are formed in 32 bits and
        // wrapped only when stored.
        switch (predictor) {
        case 1: prediction = ra; break;
        case 2: prediction = rb; break;
        case 3: prediction = rc; break;
        case 4: prediction = ra + rb - rc; break;
        case 5: prediction = ra + ((rb - rc) >> 1); break;
        case 6: prediction = rb + ((ra - rc) >> 1); break;
        default: prediction = (ra + rb) >> 1; break;
        }
        row[i] = Wrap16(prediction + differences[i]);
    }
    return kStatusOk;
}

} // namespace Baseline

// The table is a compile-time constant built from the one Baseline function; argument checks
// happen there, not here.
PrimitiveStatus DecodeLosslessDifference(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                         std::int16_t* difference, std::int32_t* pendingMarker,
                                         const HuffmanDecodeTable* dcTable, BitReaderState* state)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::DecodeLosslessDifference);
    return CurrentImplementation(kTable)(data, size, position, difference, pendingMarker, dcTable, state);
}

PrimitiveStatus ReconstructLosslessFirstRow(const std::int16_t* differences, std::int16_t* row, std::int32_t width,
                                            std::int32_t precision, std::int32_t pointTransform)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::ReconstructLosslessFirstRow);
    return CurrentImplementation(kTable)(differences, row, width, precision, pointTransform);
}

PrimitiveStatus ReconstructLosslessRow(const std::int16_t* differences, const std::int16_t* previousRow,
                                       std::int16_t* row, std::int32_t width, std::int32_t predictor)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::ReconstructLosslessRow);
    return CurrentImplementation(kTable)(differences, previousRow, row, width, predictor);
}

} // namespace Quillmark::Imaging
