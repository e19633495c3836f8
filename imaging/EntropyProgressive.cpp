/*
 * Decodes one block per call for the four kinds of progressive pass: first and refining passes
 * over the DC coefficient and over a band of AC coefficients. The block gathers its value across
 * the passes: a first pass stores values shifted up by al, and later passes add the bit at their
 * own al, so the caller has to keep the blocks and run the passes in scan order. Each decoding
 * call builds a reader from the caller's position and state and commits it on the way out. AC
 * passes also share the end-of-band run in that state, which links one block to the next.
 */
#include "imaging/EntropyDecoding.h"

#include "imaging/CodeLine.h"
#include "imaging/EntropyBitReaders.h"
#include "imaging/JpegTables.h"

namespace Quillmark::Imaging {

namespace Baseline {

namespace {

// The natural index of zig-zag position k of a progressive band; positions up to eight past
// the end stand for coefficient 63, like the guard entries of the order tables.
bool NaturalIndexOfBandPosition(std::int32_t k, std::int32_t& natural)
{
    // The order tables run backwards, so position 63 is entry 0 and position 1 is entry 62.
    const std::int32_t j = 63 - k;
    if (j >= 0) {
        natural = ProgressiveBlockDecodeTables.ReversedNaturalOrder[j];
        return true;
    }
    // Positions 64 to 71 give j from -1 to -8 and so guard entries 7 down to 0; position 72 and
    // beyond are refused.
    if (j >= -8) {
        natural = ProgressiveBlockDecodeTables.orderGuard[8 + j];
        return true;
    }
    return false;
}

// At the upper limit 1 << al is 8192, which still fits a signed 16-bit coefficient.
bool ValidProgressiveAl(std::int32_t al)
{
    return al >= 0 && al <= 13;
}

// An end-of-band run: the number of bands it ends, this one included, is 2^run plus run
// further bits.
PrimitiveStatus ReadEndOfBandRun(WideReader& reader, int run, std::int32_t& bands)
{
    // A run of 3 followed by the bits 101 gives 8 + 5 = 13 bands. Both callers handle 15
    // separately, so run is at most 14 and the result at most 32767. If the read fails, bands
    // holds only the power of two and must not be used.
    bands = 1 << run;
    if (run == 0) {
        return kStatusOk;
    }
    const PrimitiveStatus status = Ensure(reader, run);
    if (status == kStatusOk) {
        bands += static_cast<std::int32_t>(reader.Take(run));
    }
    return status;
}

// Position 0 is excluded because the DC coefficient has its own passes.
bool ValidBand(std::int32_t ss, std::int32_t se, std::int32_t al)
{
    return ss >= 1 && ss <= 63 && se >= ss && se <= 63 && ValidProgressiveAl(al);
}

// Argument checks common to both AC passes. They come before any change to the end-of-band run, so
// a rejected call does not use up a band.
PrimitiveStatus CheckBand(const std::uint8_t* data, std::int32_t size, const std::int32_t* position,
                          const std::int16_t* block, const std::int32_t* pendingMarker, std::int32_t ss,
                          std::int32_t se, std::int32_t al, const HuffmanDecodeTable* acTable,
                          const BitReaderState* state)
{
    if (data == nullptr || position == nullptr || block == nullptr || pendingMarker == nullptr ||
        acTable == nullptr || state == nullptr) {
        return kStatusNullPointer;
    }
    if (size <= 0) {
        return kStatusBadSize;
    }
    if (!ValidBand(ss, se, al) || !ValidPosition(size, position)) {
        return kStatusBadArgument;
    }
    return kStatusOk;
}

} // namespace

// The predictor is kept without the al shift and only the stored coefficient is shifted. With
// predictor 5, difference -2 and al 1, the predictor becomes 3 and block[0] becomes 6. If decoding
// fails, both keep their old values.
PrimitiveStatus DecodeBlockDcFirst(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                   std::int16_t* block, std::int16_t* dcPredictor, std::int32_t* pendingMarker,
                                   std::int32_t al, const HuffmanDecodeTable* dcTable, BitReaderState* state)
{
    if (data == nullptr || position == nullptr || block == nullptr || dcPredictor == nullptr ||
        pendingMarker == nullptr || dcTable == nullptr || state == nullptr) {
        return kStatusNullPointer;
    }
    if (size <= 0) {
        return kStatusBadSize;
    }
    if (!ValidProgressiveAl(al) || !ValidPosition(size, position)) {
        return kStatusBadArgument;
    }
    GeneralReader reader(data, size, *position, pendingMarker, *state);
    std::int32_t symbol = 0;
    PrimitiveStatus status = DecodeSymbol(reader, *dcTable, symbol);
    const int s = symbol & 15;
    // Size 0 means a difference of zero: no value bits are read, but the coefficient is still
    // written from the unchanged predictor.
    if (status == kStatusOk && s != 0) {
        std::int32_t difference = 0;
        status = Receive(reader, s, difference);
        if (status == kStatusOk) {
            *dcPredictor = Wrap16(*dcPredictor + difference);
        }
    }
    if (status == kStatusOk) {
        block[0] = ShiftLeft16(*dcPredictor, al);
    }
    reader.Commit(position, *state);
    return status;
}

// Takes a single raw bit per block, with no Huffman code and no predictor.
PrimitiveStatus DecodeBlockDcRefine(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                    std::int16_t* block, std::int32_t* pendingMarker, std::int32_t al,
                                    BitReaderState* state)
{
    if (data == nullptr || position == nullptr || block == nullptr || pendingMarker == nullptr || state == nullptr) {
        return kStatusNullPointer;
    }
    if (size <= 0) {
        return kStatusBadSize;
    }
    if (!ValidProgressiveAl(al) || !ValidPosition(size, position)) {
        return kStatusBadArgument;
    }
    GeneralReader reader(data, size, *position, pendingMarker, *state);
    const PrimitiveStatus status = Ensure(reader, 1);
    if (status == kStatusOk && reader.Take(1) != 0) {
        // Setting the bit works for both signs because the DC value was shifted as a two's
        // complement number: with al 1, 12 becomes 14 and -8 becomes -6. A zero bit leaves the
        // coefficient alone.
        block[0] = Wrap16(block[0] | (1 << al));
    }
    reader.Commit(position, *state);
    return status;
}

// Writes only the coefficients that the data gives a value; the rest of the band is left as it is,
// so the block has to hold zeros there beforehand.
PrimitiveStatus DecodeBlockAcFirst(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                   std::int16_t* block, std::int32_t* pendingMarker, std::int32_t ss, std::int32_t se,
                                   std::int32_t al, const HuffmanDecodeTable* acTable, BitReaderState* state)
{
    const PrimitiveStatus checked = CheckBand(data, size, position, block, pendingMarker, ss, se, al, acTable, state);
    if (checked != kStatusOk) {
        return checked;
    }
    // A band covered by an earlier end-of-band run has no bits of its own, so the call returns
    // without building a reader or moving the position.
    if (state->endOfBandRun > 0) {
        --state->endOfBandRun;
        return kStatusOk;
    }
    WideReader reader(data, size, *position, pendingMarker, *state);
    PrimitiveStatus status = kStatusOk;
    for (std::int32_t k = ss; k <= se;) {
        std::int32_t symbol = 0;
        status = DecodeSymbol(reader, *acTable, symbol);
        if (status != kStatusOk) {
            break;
        }
        // The high four bits count the zeros to skip and the low four give the size of the value.
        // Symbol 0x23 at k = 1 skips two positions and places a 3-bit value at k = 3.
        const int run = (symbol >> 4) & 15;
        const int s = symbol & 15;
        if (s == 0) {
            // Run 15 with size 0 stands for sixteen zeros and no value. If that takes k past se,
            // the loop ends with a good status.
            if (run == 15) {
                k += 16;
                continue;
            }
            // For a count of 13 the state keeps 12, and each of the next 12 calls uses up one of
            // them. A failed read leaves the stored run unchanged.
            std::int32_t bands = 0;
            status = ReadEndOfBandRun(reader, run, bands);
            if (status == kStatusOk) {
                // This band is the run's first.
                state->endOfBandRun = bands - 1;
            }
            break;
        }
        k += run;
        std::int32_t value = 0;
        status = Receive(reader, s, value);
        if (status != kStatusOk) {
            break;
        }
        std::int32_t natural = 0;
        // A run can carry k beyond the block: k = 60 with run 15 gives 75, which has no guard
        // entry and ends the band with an error.
        if (!NaturalIndexOfBandPosition(k, natural)) {
            status = kStatusInternal;
            break;
        }
        block[natural] = ShiftLeft16(value, al);
        if (k >= se) {
            break;
        }
        ++k;
    }
    // Every break above leads here, so the bits consumed are accounted for on errors too.
    reader.Commit(position, *state);
    return status;
}

// Refines a band in which some coefficients are already non-zero. Each of those that is passed
// over costs one correction bit, mixed in with the codes for new coefficients, so the block must
// hold exactly what the earlier passes left; a wrong zero or non-zero would shift all later reads.
// After an error the block keeps the changes made so far.
PrimitiveStatus DecodeBlockAcRefine(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                    std::int16_t* block, std::int32_t* pendingMarker, std::int32_t ss, std::int32_t se,
                                    std::int32_t al, const HuffmanDecodeTable* acTable, BitReaderState* state)
{
    const PrimitiveStatus checked = CheckBand(data, size, position, block, pendingMarker, ss, se, al, acTable, state);
    if (checked != kStatusOk) {
        return checked;
    }
    // The only magnitude a new coefficient can take in this pass: with al 2, +4 or -4.
    const std::int32_t plusOne = 1 << al;
    const std::int32_t minusOne = -plusOne;
    WideReader reader(data, size, *position, pendingMarker, *state);

    // A correction bit for a coefficient that is already non-zero.
    const auto correct = [&](std::int16_t& coefficient) -> PrimitiveStatus {
        // The bit is read even when the coefficient turns out to need no change, because the data
        // holds one for each non-zero coefficient.
        const PrimitiveStatus bitStatus = Ensure(reader, 1);
        if (bitStatus != kStatusOk) {
            return bitStatus;
        }
        // The step goes away from zero: with al 1, 12 becomes 14 and -12 becomes -14. Setting the
        // bit as the DC pass does would turn -12 into -10. The test of the bit keeps a coefficient
        // that already has it from being raised twice.
        if (reader.Take(1) != 0 && (coefficient & plusOne) == 0) {
            coefficient = Wrap16(coefficient + (coefficient >= 0 ? plusOne : minusOne));
        }
        return kStatusOk;
    };
    // No guard entries are needed here, as both loops test k <= se first and 63 - k cannot go
    // negative. The table offsets are halved to index 16-bit coefficients.
    const auto coefficientAt = [block](std::int32_t k) -> std::int16_t& {
        return block[ProgressiveBlockDecodeTables.ReversedNaturalOrderOffsets[63 - k] / 2];
    };

    PrimitiveStatus status = kStatusOk;
    std::int32_t k = ss;
    // With a run still open from an earlier block there are no codes to read, and the whole band
    // from ss goes to the correction loop at the end.
    if (state->endOfBandRun == 0) {
        // The increment steps past the position just filled, so a new coefficient gets no
        // correction bit in the pass that creates it.
        for (; k <= se; ++k) {
            std::int32_t symbol = 0;
            status = DecodeSymbol(reader, *acTable, symbol);
            if (status != kStatusOk) {
                reader.Commit(position, *state);
                return status;
            }
            // Signed, because the stepping loop counts it down to -1: with run 2 it passes two
            // zeros and stops at the third.
            std::int32_t run = (symbol >> 4) & 15;
            std::int32_t value = 0;
            if ((symbol & 15) != 0) {
                // Any non-zero size places a coefficient of one unit, its sign from one bit.
                status = Ensure(reader, 1);
                if (status != kStatusOk) {
                    reader.Commit(position, *state);
                    return status;
                }
                // The sign bit comes before the correction bits of the coefficients stepped over,
                // so the value is held until its position is known.
                value = reader.Take(1) != 0 ? plusOne : minusOne;
            } else if (run != 15) {
                // The full count is stored, unlike in the first pass, because the decrement at the
                // end of this function also covers the current block: 13 becomes 12 there.
                std::int32_t bands = 0;
                status = ReadEndOfBandRun(reader, run, bands);
                if (status != kStatusOk) {
                    reader.Commit(position, *state);
                    return status;
                }
                // The run's first band still has its corrections, below.
                state->endOfBandRun = bands;
                break;
            }
            // Step over non-zero coefficients (correcting them) and run + 1 zero ones.
            for (; k <= se; ++k) {
                std::int16_t& coefficient = coefficientAt(k);
                if (coefficient != 0) {
                    status = correct(coefficient);
                    if (status != kStatusOk) {
                        reader.Commit(position, *state);
                        return status;
                    }
                } else if (--run < 0) {
                    break;
                }
            }
            // Zero here means a run of sixteen zeros, which places nothing; the outer increment
            // then moves past the sixteenth.
            if (value != 0) {
                std::int32_t natural = 0;
                if (!NaturalIndexOfBandPosition(k, natural)) {
                    reader.Commit(position, *state);
                    return kStatusInternal;
                }
                block[natural] = Wrap16(value);
            }
        }
    }
    // Serves both a run carried in from an earlier block and one just read. In the second case k
    // stands after the last position handled, so no coefficient is corrected twice.
    if (state->endOfBandRun > 0) {
        for (; k <= se; ++k) {
            std::int16_t& coefficient = coefficientAt(k);
            if (coefficient != 0) {
                status = correct(coefficient);
                if (status != kStatusOk) {
                    reader.Commit(position, *state);
                    return status;
                }
            }
        }
        // Counted only once all corrections are read; an error above leaves the run as it was.
        --state->endOfBandRun;
    }
    reader.Commit(position, *state);
    return kStatusOk;
}

} // namespace Baseline

// Like the three entry points after it, this forwards its arguments unchanged through a constant
// table built from its Baseline namesake, and returns that function's status.
PrimitiveStatus DecodeBlockDcFirst(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                   std::int16_t* block, std::int16_t* dcPredictor, std::int32_t* pendingMarker,
                                   std::int32_t al, const HuffmanDecodeTable* dcTable, BitReaderState* state)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::DecodeBlockDcFirst);
    return CurrentImplementation(kTable)(data, size, position, block, dcPredictor, pendingMarker, al, dcTable, state);
}

PrimitiveStatus DecodeBlockDcRefine(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                    std::int16_t* block, std::int32_t* pendingMarker, std::int32_t al,
                                    BitReaderState* state)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::DecodeBlockDcRefine);
    return CurrentImplementation(kTable)(data, size, position, block, pendingMarker, al, state);
}

PrimitiveStatus DecodeBlockAcFirst(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                   std::int16_t* block, std::int32_t* pendingMarker, std::int32_t ss, std::int32_t se,
                                   std::int32_t al, const HuffmanDecodeTable* acTable, BitReaderState* state)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::DecodeBlockAcFirst);
    return CurrentImplementation(kTable)(data, size, position, block, pendingMarker, ss, se, al, acTable, state);
}

PrimitiveStatus DecodeBlockAcRefine(const std::uint8_t* data, std::int32_t size, std::int32_t* position,
                                    std::int16_t* block, std::int32_t* pendingMarker, std::int32_t ss, std::int32_t se,
                                    std::int32_t al, const HuffmanDecodeTable* acTable, BitReaderState* state)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::DecodeBlockAcRefine);
    return CurrentImplementation(kTable)(data, size, position, block, pendingMarker, ss, se, al, acTable, state);
}

} // namespace Quillmark::Imaging
