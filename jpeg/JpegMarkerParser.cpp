/*
 * Walks the marker segments of a JPEG held in memory and turns them into decoder state: tables,
 * frame layout, colour model and scan parameters. ParseJpegMarkers finds a marker, dispatches on
 * its code and lets a reader consume the segment; the readers share the state's position and
 * pendingMarker, where zero means that the loop has to search for the next marker. ReadJpegHeaders
 * has to run before DecodeJpegData on the same state, because decode mode refuses frame headers
 * and relies on the frame, tables and position that header mode left. Scan data goes to the scan
 * decoders, and scansDecoded tells the error paths whether a progressive frame already has
 * something to show.
 */
#include "jpeg/JpegMarkerParser.h"

#include <cstring>
#include <initializer_list>

#include "imaging/AlignedMemory.h"
#include "imaging/EntropyDecoding.h"
#include "imaging/MemoryPrimitives.h"
#include "jpeg/JpegScanDecoder.h"
#include "jpeg/JpegStandardTables.h"

namespace Quillmark::Jpeg {

namespace {

using namespace Imaging;

// The transform multiplies each coefficient by its table entry in signed 16-bit lanes: a
// larger entry would turn a coefficient of 1 negative.
constexpr std::int32_t kMaxQuantValue = 32767;

// The bounds check that the byte, word and array reads rest on. At the end of the data it fails
// without touching value or the position.
JpegError ReadByte(JpegDecoderState* state, std::int32_t& value)
{
    if (state->position >= state->dataSize) {
        return kJpegBufferTooSmall;
    }
    value = state->data[state->position++];
    return kJpegOk;
}

// With one byte left it takes that byte and then fails, as a byte-wise read does.
JpegError ReadWord(JpegDecoderState* state, std::int32_t& value)
{
    std::int32_t high = 0;
    std::int32_t low = 0;
    JpegError error = ReadByte(state, high);
    if (error == kJpegOk) {
        error = ReadByte(state, low);
    }
    // Big-endian: bytes 0x01 0x02 give 258. The value is written even when a read failed, with
    // zero for what is missing, so callers have to test the error before using it.
    value = (high << 8) | low;
    return error;
}

// Fails at the first byte past the data; the bytes before it are already stored and the position
// stays moved. The caller guarantees room for count bytes.
JpegError ReadByteArray(JpegDecoderState* state, std::uint8_t* bytes, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t value = 0;
        const JpegError error = ReadByte(state, value);
        if (error != kJpegOk) {
            return error;
        }
        bytes[i] = static_cast<std::uint8_t>(value);
    }
    return kJpegOk;
}

// Every segment needs its length field and at least one byte after it.
bool SegmentFits(const JpegDecoderState* state)
{
    // The sum is made in 64 bits so that a position near the 32-bit limit cannot overflow. At
    // position 10 the data must hold at least 13 bytes: two for the length and one more.
    return std::int64_t{state->position} + 2 < state->dataSize;
}

// Moves the position count bytes on, stopping at the end of the data (where the next marker
// search then fails).
void Advance(JpegDecoderState* state, std::int32_t count)
{
    // A negative count is taken as 0. It arises when a length field is below 2, since callers pass
    // the length minus its own two bytes; the position then stays just after the length field
    // instead of moving back.
    const std::int64_t target = std::int64_t{state->position} + (count > 0 ? count : 0);
    state->position = static_cast<std::int32_t>(target < state->dataSize ? target : state->dataSize);
}

// True when the next bytes are the signature; the position does not move.
bool SignatureFollows(const JpegDecoderState* state, const char* signature, std::int32_t length)
{
    // Checked first, because memcmp would otherwise read past the end of the data.
    if (std::int64_t{state->position} + length > state->dataSize) {
        return false;
    }
    return std::memcmp(state->data + state->position, signature, static_cast<std::size_t>(length)) == 0;
}

// The length returned counts its own two bytes, as JPEG defines it, and the position ends on the
// first payload byte. That is why the readers go on with length - 2 as what is left.
JpegError ReadSegmentLength(JpegDecoderState* state, std::int32_t& length)
{
    if (!SegmentFits(state)) {
        return kJpegBufferTooSmall;
    }
    return ReadWord(state, length);
}

// A field of a segment: one byte or a 16-bit big-endian word.
struct SegmentField {
    std::int32_t* target;
    int bytes;
};

// Reads the fields in order; the first failing read ends it.
JpegError ReadFields(JpegDecoderState* state, std::initializer_list<SegmentField> fields)
{
    for (const SegmentField& field : fields) {
        // A size other than 1 is read as a word. Fields read before a failure keep their new
        // values, so a failing segment can leave the state partly updated.
        const JpegError error = field.bytes == 1 ? ReadByte(state, *field.target) : ReadWord(state, *field.target);
        if (error != kJpegOk) {
            return error;
        }
    }
    return kJpegOk;
}

// Every segment reader starts here: -13 for a null state, else the segment's length.
JpegError OpenSegment(JpegDecoderState* state, std::int32_t& length)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    return ReadSegmentLength(state, length);
}

// Moves past what is left of the segment and marks its marker handled.
JpegError CloseSegment(JpegDecoderState* state, std::int32_t remaining)
{
    Advance(state, remaining);
    // Zero sends the marker loop to search for the next marker; left as it was, the same marker
    // would be dispatched again.
    state->pendingMarker = 0;
    return kJpegOk;
}

// Picks the colour model from the component count and the two application segments. An Adobe
// segment overrides a JFIF one: with both present, three components and transform 0 the result is
// RGB, not YCbCr. Without an Adobe segment the count alone decides, whether or not JFIF was seen,
// and four components stay unspecified.
void DecideColour(JpegDecoderState* state)
{
    const std::int32_t count = state->componentCount;
    std::int32_t colour = kColourUnspecified;
    if (state->jfifPresent != 0 || state->adobePresent == 0) {
        colour = count == 1 ? kColourGrey : (count == 3 ? kColourYCbCr : kColourUnspecified);
    }
    if (state->adobePresent != 0) {
        switch (state->adobeTransform) {
        case 0:
            colour = count == 1 ? kColourGrey : (count == 3 ? kColourRgb : (count == 4 ? kColourCmyk : kColourUnspecified));
            break;
        case 1:
            // Transforms 1 and 2 set the colour without looking at the component count, unlike
            // transform 0.
            colour = kColourYCbCr;
            break;
        case 2:
            colour = kColourYcck;
            break;
        default:
            colour = kColourUnspecified;
            break;
        }
    }
    state->jpegColour = colour;
}

// Derives the MCU grid from the frame size and sampling class, rounding up so that partial MCUs at
// the right and bottom edges are covered. A 100x50 4:2:0 frame has 16x16 MCUs: (100 + 15) / 16 = 7
// across and (50 + 15) / 16 = 4 down, so paddedWidth is 112, columnsAdded 12 and rowsAdded 14. It
// needs the frame type, size and sampling class to be set already.
void ComputeGeometry(JpegDecoderState* state)
{
    // A lossless frame is coded sample by sample, so its unit is one pixel and nothing is padded.
    if (state->frameType == kFrameLossless) {
        state->mcuWidth = 1;
        state->mcuHeight = 1;
    } else {
        state->mcuWidth = state->samplingClass != kSampling444 ? 16 : 8;
        state->mcuHeight = state->samplingClass == kSampling420 ? 16 : 8;
    }
    state->mcusAcross = (state->width + state->mcuWidth - 1) / state->mcuWidth;
    state->mcusDown = (state->height + state->mcuHeight - 1) / state->mcuHeight;
    state->paddedWidth = state->mcusAcross * state->mcuWidth;
    state->columnsAdded = state->paddedWidth - state->width;
    state->rowsAdded = state->mcusDown * state->mcuHeight - state->height;
    // A progressive frame needs rows for the whole padded height, since its picture is made only
    // after the last scan; the other types get the rows of one MCU line. In the 100x50 4:2:0
    // example that is 64 rows against 16.
    state->bufferRows = state->frameType == kFrameProgressive ? state->mcusDown * state->mcuHeight : state->mcuHeight;
}

// The frame is complete: a progressive frame becomes its picture from what its scans left in
// the coefficient buffer.
JpegError FinishProgressiveFrame(JpegDecoderState* state)
{
    // Each stage works on the result of the one before, so the first failure stops the chain and
    // is what the caller gets.
    JpegError error = TransformFrame(state);
    if (error == kJpegOk) {
        error = UpsampleFrame(state);
    }
    if (error == kJpegOk) {
        error = ConvertFrame(state);
    }
    return error;
}

// Decode mode at a scan marker. Baseline and lossless frames end with their first scan; a
// progressive frame goes on to its next scan unless this one failed.
enum class ScanOutcome { FrameDone, NextScan };

// Reads the scan header, readies buffers and tables, then hands the entropy-coded data to the
// decoder for the frame type. The return value matters to the marker loop only when outcome is
// FrameDone; with NextScan it is kJpegOk.
JpegError DecodeScan(JpegDecoderState* state, ScanOutcome& outcome)
{
    // Set before anything can fail, so that every early return also ends the marker loop.
    outcome = ScanOutcome::FrameDone;
    JpegError error = ReadScanHeader(state);
    // Only before the first scan: later progressive scans refine the coefficients already in the
    // buffers, so these have to survive from scan to scan.
    if (error == kJpegOk && state->scansDecoded == 0) {
        error = PrepareScanBuffers(state);
    }
    if (error == kJpegOk) {
        // Done for each scan, because each scan header brings its own table selectors and table
        // segments may stand between scans.
        error = SupplyMissingHuffmanTables(state);
    }
    if (error != kJpegOk) {
        // A broken later scan of a progressive frame leaves the picture its earlier scans made.
        return state->scansDecoded > 0 ? FinishProgressiveFrame(state) : error;
    }
    switch (state->frameType) {
    case kFrameProgressive:
        error = DecodeProgressiveScan(state);
        // Counted even when the scan failed, so a progressive frame whose first scan breaks off is
        // still finished from the coefficients decoded up to there.
        ++state->scansDecoded;
        // The limit bounds the work that a file with an endless run of small scans could ask for.
        // On either condition the scan's own error is dropped and the result of finishing the
        // frame is returned.
        if (error != kJpegOk || state->scansDecoded >= kMaxProgressiveScans) {
            return FinishProgressiveFrame(state);
        }
        outcome = ScanOutcome::NextScan;
        return kJpegOk;
    case kFrameLossless:
        ++state->scansDecoded;
        return DecodeLosslessScan(state);
    default:
        ++state->scansDecoded;
        return DecodeBaselineScan(state);
    }
}

} // namespace

// On success the position is just past the code byte, where a segment's length field begins. The
// bytes 12 FF FF C4 give 0xC4: 12 is passed over, both FF bytes are taken as one prefix, and C4 is
// the code.
JpegError FindNextMarker(std::int32_t* marker, JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    for (;;) {
        while (state->position < state->dataSize && state->data[state->position] != 0xFF) {
            ++state->position;
        }
        while (state->position < state->dataSize && state->data[state->position] == 0xFF) {
            ++state->position;
        }
        if (state->position >= state->dataSize) {
            return kJpegBufferTooSmall;
        }
        const std::int32_t code = state->data[state->position++];
        // 0xFF 0x00 is a data byte of 0xFF inside entropy-coded data, not a marker, so the search
        // goes on behind it.
        if (code != 0x00) {
            *marker = code;
            return kJpegOk;
        }
    }
}

// Reduces the components' sampling factors to one of the layouts that the geometry and upsampling
// work with. It reads components[0] up to the component count, so those records must exist. An
// unknown layout of two or more components is not an error here: it becomes kSamplingOther.
JpegError ClassifySampling(JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    const std::int32_t count = state->componentCount;
    const auto factors = [state](int i, std::int32_t h, std::int32_t v) {
        return state->components[i]->h == h && state->components[i]->v == v;
    };
    if (count == 1) {
        // A lone component has to be 1x1; a grey frame that declares 2x2 is refused.
        if (!factors(0, 1, 1)) {
            return kJpegBadSamplingFactors;
        }
        state->samplingClass = kSampling444;
        return kJpegOk;
    }
    if (count != 3 && count != 4) {
        // Only all-1x1 two-component frames can be laid out; the colour step refuses them.
        state->samplingClass = (count == 2 && factors(0, 1, 1) && factors(1, 1, 1)) ? kSampling444 : kSamplingOther;
        return kJpegOk;
    }
    // The chroma components, 1 and 2, must be 1x1 in each known layout; the luma factors then tell
    // the layouts apart. Luma 2x1 gives 4:2:2 and 2x2 gives 4:2:0.
    const bool chromaFull = factors(1, 1, 1) && factors(2, 1, 1);
    const auto lumaAre = [&](std::int32_t h, std::int32_t v) {
        // A fourth component is stored at full resolution, so it has to match component 0.
        return factors(0, h, v) && (count == 3 || factors(3, h, v));
    };
    if (chromaFull && lumaAre(1, 1)) {
        state->samplingClass = kSampling444;
    } else if (chromaFull && lumaAre(2, 1)) {
        state->samplingClass = kSampling422;
    } else if (chromaFull && lumaAre(2, 2)) {
        state->samplingClass = kSampling420;
    } else {
        state->samplingClass = kSamplingOther;
    }
    return kJpegOk;
}

namespace {

// Reads one component's identifier, sampling byte and quantisation selector into a fresh
// record at that index.
JpegError ReadFrameComponent(JpegDecoderState* state, std::int32_t i, bool recordIndex)
{
    JpegComponent*& slot = state->components[i];
    // A second frame header in the same file reuses the slots, so the record from the earlier one
    // is released first.
    ReleaseJpegComponent(slot);
    auto* component = static_cast<JpegComponent*>(AlignedAlloc(sizeof(JpegComponent)));
    if (component == nullptr) {
        return kJpegOutOfMemory;
    }
    std::memset(component, 0, sizeof(*component));
    // Stored before the fields are read, so that the state owns the record even when a read below
    // fails.
    slot = component;
    std::int32_t sampling = 0;
    const JpegError error =
        ReadFields(state, {{&component->identifier, 1}, {&sampling, 1}, {&component->quantSelector, 1}});
    if (error != kJpegOk) {
        return error;
    }
    // The high four bits are the horizontal factor and the low four the vertical one: 0x21 means 2
    // across and 1 down.
    component->h = sampling >> 4;
    component->v = sampling & 15;
    component->index = recordIndex ? i : 0;
    // Zero factors would describe a component without samples, and a frame can select only
    // quantisation tables 0 to 3.
    if (component->h == 0 || component->v == 0 || component->quantSelector > 3) {
        return kJpegBadFrameSegment;
    }
    return kJpegOk;
}

} // namespace

// Reads a baseline or progressive frame header, which must have 8-bit samples. The components are
// read first, then classified together, and only then given upsampling factors, since these depend
// on the class of the whole frame. The frame type is stored last, after everything else has
// succeeded.
JpegError ReadFrameHeader(JpegDecoderState* state, JpegFrameType frameType)
{
    std::int32_t length = 0;
    std::int32_t precision = 0;
    JpegError error = OpenSegment(state, length);
    if (error == kJpegOk) {
        error = ReadByte(state, precision);
    }
    if (error != kJpegOk) {
        return error;
    }
    if (precision != 8) {
        return kJpegNotSupported;
    }
    state->precision = precision;
    std::int32_t count = 0;
    error = ReadFields(state, {{&state->height, 2}, {&state->width, 2}, {&count, 1}});
    if (error != kJpegOk) {
        return error;
    }
    // Checked before the loop below uses count to index the component records.
    if (count > 4) {
        return kJpegBadFrameSegment;
    }
    // Eight bytes are fixed (length 2, precision 1, height 2, width 2, count 1) and each component
    // adds three, so a three-component header has length 17.
    if (length - 8 != 3 * count) {
        return kJpegBadSegmentLength;
    }
    state->componentCount = count;
    for (std::int32_t i = 0; i < count; ++i) {
        error = ReadFrameComponent(state, i, frameType == kFrameProgressive);
        if (error != kJpegOk) {
            return error;
        }
    }
    error = ClassifySampling(state);
    if (error != kJpegOk) {
        return error;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        JpegComponent* component = state->components[i];
        // Components 1 and 2 carry chroma; 0 and 3 are at full resolution and keep a factor of 1.
        // With 4:2:0, components 1 and 2 get 2 in both directions; with 4:2:2 only horizontally.
        const bool subsampled = i != 0 && i != 3;
        component->upsampleH = state->samplingClass != kSampling444 && subsampled ? 2 : 1;
        component->upsampleV = state->samplingClass == kSampling420 && subsampled ? 2 : 1;
    }
    state->frameType = frameType;
    state->pendingMarker = 0;
    return kJpegOk;
}

// The lossless counterpart of ReadFrameHeader: it takes 2 to 16 bits per sample but a single
// component, and needs no upsampling.
JpegError ReadLosslessFrameHeader(JpegDecoderState* state)
{
    std::int32_t length = 0;
    std::int32_t precision = 0;
    std::int32_t count = 0;
    JpegError error = OpenSegment(state, length);
    if (error == kJpegOk) {
        error = ReadFields(state, {{&precision, 1}, {&state->height, 2}, {&state->width, 2}, {&count, 1}});
    }
    if (error != kJpegOk) {
        return error;
    }
    if (precision < 2 || precision > 16) {
        return kJpegBadFrameSegment;
    }
    // Tested before the length, so a well-formed three-component lossless frame is reported as
    // unsupported, not as damaged.
    if (count != 1) {
        return kJpegNotSupported;
    }
    // The eight fixed bytes plus three for the one component.
    if (length != 11) {
        return kJpegBadSegmentLength;
    }
    state->precision = precision;
    state->componentCount = 1;
    error = ReadFrameComponent(state, 0, false);
    if (error == kJpegOk) {
        error = ClassifySampling(state);
    }
    if (error != kJpegOk) {
        return error;
    }
    state->components[0]->upsampleH = 1;
    state->components[0]->upsampleV = 1;
    state->frameType = kFrameLossless;
    state->pendingMarker = 0;
    return kJpegOk;
}

// Fills the table record and builds its decode table, reusing the decode table's memory when the
// same slot is defined again. The values must hold valueCount entries, and valueCount must fit
// table.values; ReadHuffmanSegment caps it at 256.
JpegError InstallHuffmanTable(JpegHuffmanTable& table, std::int32_t tableClass, std::int32_t identifier,
                              const std::uint8_t counts[16], const std::uint8_t* values, std::int32_t valueCount)
{
    if (table.needsAllocation != 0 || table.decodeTable == nullptr) {
        std::int32_t size = 0;
        if (HuffmanDecodeTableSize(&size) != kStatusOk || size <= 0) {
            return kJpegInternalError;
        }
        table.decodeTable = static_cast<HuffmanDecodeTable*>(AlignedAlloc(static_cast<std::size_t>(size)));
        if (table.decodeTable == nullptr) {
            return kJpegInternalError;
        }
        table.needsAllocation = 0;
    }
    table.identifier = identifier;
    table.tableClass = tableClass;
    std::memcpy(table.counts, counts, sizeof(table.counts));
    // Clears what a longer earlier table left behind the new values.
    std::memset(table.values, 0, sizeof(table.values));
    std::memcpy(table.values, values, static_cast<std::size_t>(valueCount));
    // The table counts as invalid until the build succeeds, so a failed redefinition cannot pass
    // for the old table.
    table.valid = 0;
    if (BuildHuffmanDecodeTable(table.counts, table.values, table.decodeTable) != kStatusOk) {
        return kJpegInternalError;
    }
    table.valid = 1;
    return kJpegOk;
}

// One segment may hold several tables, each made of a class and identifier byte, 16 counts and the
// values they add up to. Each is installed as soon as it is read, so tables ahead of a damaged one
// stay in the state.
JpegError ReadHuffmanSegment(JpegDecoderState* state)
{
    std::int32_t length = 0;
    JpegError error = OpenSegment(state, length);
    if (error != kJpegOk) {
        return error;
    }
    std::int32_t remaining = length - 2;
    // A table takes at least 17 bytes. A DC table with 12 values in a segment of length 31 starts
    // with 29 left, has 12 after the counts and ends at 0. One to 16 stray bytes end the loop and
    // fail the check after it.
    while (remaining > 16) {
        std::int32_t classAndId = 0;
        std::uint8_t counts[16];
        error = ReadByte(state, classAndId);
        if (error == kJpegOk) {
            error = ReadByteArray(state, counts, 16);
        }
        if (error != kJpegOk) {
            return error;
        }
        std::int32_t total = 0;
        for (const std::uint8_t count : counts) {
            total += count;
        }
        remaining -= 17;
        const std::int32_t identifier = classAndId & 15;
        // Comparing total with remaining keeps the values inside this segment, the limit of 256
        // protects the local array, and the identifier indexes four tables per class.
        if (total > 256 || total > remaining || identifier > 3) {
            return kJpegBadHuffmanTable;
        }
        std::uint8_t values[256];
        error = ReadByteArray(state, values, total);
        if (error != kJpegOk) {
            return error;
        }
        remaining -= total;
        const std::int32_t tableClass = (classAndId >> 4) != 0 ? 1 : 0;
        JpegHuffmanTable& table = tableClass != 0 ? state->acTables[identifier] : state->dcTables[identifier];
        error = InstallHuffmanTable(table, tableClass, identifier, counts, values, total);
        if (error != kJpegOk) {
            return error;
        }
    }
    if (remaining != 0) {
        return kJpegBadSegmentLength;
    }
    state->pendingMarker = 0;
    return kJpegOk;
}

// Reads one or more quantisation tables. The entries stay in raw in file order, and the
// dequantisation table is built from them at once.
JpegError ReadQuantSegment(JpegDecoderState* state)
{
    std::int32_t length = 0;
    JpegError error = OpenSegment(state, length);
    if (error != kJpegOk) {
        return error;
    }
    std::int32_t remaining = length - 2;
    while (remaining > 0) {
        std::int32_t precisionAndId = 0;
        error = ReadByte(state, precisionAndId);
        if (error != kJpegOk) {
            return error;
        }
        const std::int32_t identifier = precisionAndId & 15;
        const std::int32_t precision = precisionAndId >> 4;
        if (identifier > 3) {
            return kJpegBadQuantSegment;
        }
        JpegQuantTable& table = state->quantTables[identifier];
        for (int k = 0; k < 64; ++k) {
            std::int32_t value = 0;
            error = precision != 0 ? ReadWord(state, value) : ReadByte(state, value);
            if (error != kJpegOk) {
                return error;
            }
            if (value > kMaxQuantValue) {
                return kJpegBadQuantSegment;
            }
            table.raw[k] = static_cast<std::uint16_t>(value);
        }
        table.identifier = identifier;
        if (BuildDequantTableU16(table.raw, table.values) != kStatusOk) {
            return kJpegInternalError;
        }
        table.valid = 1;
        // One byte for precision and identifier plus 64 entries: 65 bytes with 8-bit entries, 129
        // with 16-bit ones. Two 8-bit tables therefore make a segment of length 132, and its 130
        // bytes count down to 0.
        remaining -= 65 + 64 * precision;
    }
    if (remaining != 0) {
        return kJpegBadSegmentLength;
    }
    state->pendingMarker = 0;
    return kJpegOk;
}

JpegError ReadRestartInterval(JpegDecoderState* state)
{
    std::int32_t length = 0;
    JpegError error = OpenSegment(state, length);
    if (error != kJpegOk) {
        return error;
    }
    // Two bytes of length and two of interval.
    if (length != 4) {
        return kJpegBadSegmentLength;
    }
    std::int32_t interval = 0;
    error = ReadWord(state, interval);
    if (error != kJpegOk) {
        return error;
    }
    state->restartInterval = interval;
    // Starts the countdown of MCUs to the next restart; ReadScanHeader starts it again for each
    // scan.
    state->mcusLeft = interval;
    state->pendingMarker = 0;
    return kJpegOk;
}

// Ties the scan's components to those of the frame and stores their Huffman selectors, the
// spectral range and the approximation bits. Header mode calls it too, to settle the colour, and
// then moves the position back so that decode mode reads the same header again.
JpegError ReadScanHeader(JpegDecoderState* state)
{
    std::int32_t length = 0;
    std::int32_t count = 0;
    JpegError error = OpenSegment(state, length);
    // Only the null case returns here, because the next line writes to the state.
    if (error == kJpegNullState) {
        return error;
    }
    state->scanHeaderLength = length;
    if (error == kJpegOk) {
        error = ReadByte(state, count);
    }
    if (error != kJpegOk) {
        return error;
    }
    if (count < 1 || count > 4) {
        return kJpegBadScanSegment;
    }
    // A baseline or lossless frame ends with its first scan, so that scan has to carry all the
    // components. Progressive scans may carry fewer.
    if (state->frameType != kFrameProgressive && count < state->componentCount) {
        return kJpegNotSupported;
    }
    // The length field is followed by a count byte, two bytes per component and three closing
    // bytes: length 12 for three components. The match also makes the length equal to the bytes
    // read, which header mode depends on when it moves back.
    if (length - 2 != 2 * count + 4) {
        return kJpegBadSegmentLength;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t selector = 0;
        std::int32_t tables = 0;
        error = ReadFields(state, {{&selector, 1}, {&tables, 1}});
        if (error != kJpegOk) {
            return error;
        }
        std::int32_t found = -1;
        // The scan names components by identifier, not by position in the frame. The first match
        // wins, and its index is what scanComponents keeps.
        for (std::int32_t c = 0; c < state->componentCount && found < 0; ++c) {
            if (state->components[c] != nullptr && state->components[c]->identifier == selector) {
                found = c;
            }
        }
        if (found < 0) {
            return kJpegBadComponentId;
        }
        // Each class has four tables, so a larger selector would index past them.
        if ((tables >> 4) > 3 || (tables & 15) > 3) {
            return kJpegBadScanSegment;
        }
        state->scanComponents[i] = found;
        state->components[found]->dcSelector = tables >> 4;
        state->components[found]->acSelector = tables & 15;
    }
    state->scanComponentCount = count;
    std::int32_t approximation = 0;
    error = ReadFields(state, {{&state->spectralStart, 1}, {&state->spectralEnd, 1}, {&approximation, 1}});
    if (error != kJpegOk) {
        return error;
    }
    state->approximationHigh = approximation >> 4;
    state->approximationLow = approximation & 15;
    // Decided here because the component count is known by now and the application segments ahead
    // of the scan have been read.
    DecideColour(state);
    state->mcusLeft = state->restartInterval;
    state->pendingMarker = 0;
    return kJpegOk;
}

JpegError ReadJfifSegment(JpegDecoderState* state)
{
    std::int32_t length = 0;
    JpegError error = OpenSegment(state, length);
    if (error != kJpegOk) {
        return error;
    }
    std::int32_t remaining = length - 2;
    // The signature's five bytes include the zero after the letters. With the nine bytes of fields
    // that makes the minimum of 14; a shorter segment is skipped without setting jfifPresent.
    if (remaining >= 14 && SignatureFollows(state, "JFIF", 5)) {
        Advance(state, 5);
        remaining -= 5;
        state->jfifPresent = 1;
        error = ReadFields(state, {{&state->jfifVersionMajor, 1},
                                   {&state->jfifVersionMinor, 1},
                                   {&state->jfifDensityUnits, 1},
                                   {&state->jfifDensityX, 2},
                                   {&state->jfifDensityY, 2},
                                   {&state->jfifThumbnailWidth, 1},
                                   {&state->jfifThumbnailHeight, 1}});
        if (error != kJpegOk) {
            return error;
        }
        remaining -= 9;
    }
    // Tested on what is left, so the extension is found both in a segment of its own and straight
    // after the JFIF fields. It needs five signature bytes and one code byte.
    if (remaining >= 6 && SignatureFollows(state, "JFXX", 5)) {
        Advance(state, 5);
        remaining -= 5;
        state->jfxxPresent = 1;
        error = ReadByte(state, state->jfxxExtensionCode);
        if (error != kJpegOk) {
            return error;
        }
        remaining -= 1;
    }
    // Skips what follows the parsed fields, such as thumbnail data.
    return CloseSegment(state, remaining);
}

JpegError ReadAdobeSegment(JpegDecoderState* state)
{
    std::int32_t length = 0;
    JpegError error = OpenSegment(state, length);
    if (error != kJpegOk) {
        return error;
    }
    std::int32_t remaining = length - 2;
    // Five letters, with no zero after them, then three words and the transform byte: 5 + 6 + 1 =
    // 12. Other segments with this marker are skipped and leave adobePresent alone.
    if (remaining >= 12 && SignatureFollows(state, "Adobe", 5)) {
        Advance(state, 5);
        state->adobePresent = 1;
        error = ReadFields(state, {{&state->adobeVersion, 2},
                                   {&state->adobeFlags0, 2},
                                   {&state->adobeFlags1, 2},
                                   {&state->adobeTransform, 1}});
        if (error != kJpegOk) {
            return error;
        }
        remaining -= 12;
    }
    return CloseSegment(state, remaining);
}

// Keeps the comment as zero-terminated text; a later comment segment replaces an earlier one.
JpegError ReadCommentSegment(JpegDecoderState* state)
{
    std::int32_t length = 0;
    JpegError error = OpenSegment(state, length);
    if (error != kJpegOk) {
        return error;
    }
    const std::int32_t textLength = length - 2;
    // Has to come before the allocation, where a negative length would turn into a huge or zero
    // size.
    if (textLength < 0) {
        return kJpegBadSegmentLength;
    }
    state->commentPresent = 1;
    state->commentLength = textLength;
    AlignedFree(state->comment);
    // One byte more than commentLength, for the terminator. A segment of length 2 gives an empty
    // string, and text cut off by the end of the data still ends in zeros.
    state->comment = static_cast<char*>(AlignedAlloc(static_cast<std::size_t>(textLength) + 1));
    if (state->comment == nullptr) {
        return kJpegOutOfMemory;
    }
    std::memset(state->comment, 0, static_cast<std::size_t>(textLength) + 1);
    error = ReadByteArray(state, reinterpret_cast<std::uint8_t*>(state->comment), textLength);
    if (error != kJpegOk) {
        return error;
    }
    state->pendingMarker = 0;
    return kJpegOk;
}

JpegError SkipSegment(JpegDecoderState* state)
{
    std::int32_t length = 0;
    const JpegError error = OpenSegment(state, length);
    if (error != kJpegOk) {
        return error;
    }
    return CloseSegment(state, length - 2);
}

// Clears first, so that no table from an earlier use stays beside the four installed here.
JpegError InstallStandardHuffmanTables(JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    ClearHuffmanTables(state);
    struct Entry {
        JpegHuffmanTable& table;
        std::int32_t tableClass;
        std::int32_t identifier;
        const StandardHuffmanTable& source;
        std::int32_t valueCount;
    };
    // The counts are those of the values in each table: 12 DC categories and 162 AC run and size
    // symbols.
    const Entry entries[] = {
        {state->dcTables[0], 0, 0, kStandardDcLuminance, 12},
        {state->dcTables[1], 0, 1, kStandardDcChrominance, 12},
        {state->acTables[0], 1, 0, kStandardAcLuminance, 162},
        {state->acTables[1], 1, 1, kStandardAcChrominance, 162},
    };
    for (const Entry& entry : entries) {
        const JpegError error = InstallHuffmanTable(entry.table, entry.tableClass, entry.identifier,
                                                    entry.source.counts, entry.source.values, entry.valueCount);
        if (error != kJpegOk) {
            return error;
        }
    }
    return kJpegOk;
}

// The loop ends at a scan in header mode, at a finished frame in decode mode, or at the end of the
// image, the end of the data or an error. Once a scan of a progressive frame has been decoded,
// those last exits finish the picture instead of reporting the failure.
JpegError ParseJpegMarkers(JpegParseMode mode, JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    state->pendingMarker = 0;
    for (;;) {
        // A marker already pending, left by a scan decoder, is dispatched without a search;
        // searching would skip its segment. Each reader clears it on success, or the loop would
        // handle the same marker for ever.
        while (state->pendingMarker == 0) {
            const JpegError error = FindNextMarker(&state->pendingMarker, state);
            if (error != kJpegOk) {
                // A progressive frame whose data stops after some scans shows what they made.
                return state->scansDecoded > 0 ? FinishProgressiveFrame(state) : error;
            }
        }
        const std::int32_t marker = state->pendingMarker;
        JpegError error = kJpegOk;
        switch (marker) {
        case 0xC0:
        case 0xC1:
        case 0xC2:
        case 0xC3:
            // The geometry and the output size come from the frame that header mode read;
            // decode mode takes no other.
            if (mode == JpegParseMode::Decode) {
                error = kJpegBadFrameSegment;
            } else if (marker == 0xC3) {
                error = ReadLosslessFrameHeader(state);
            } else {
                error = ReadFrameHeader(state, marker == 0xC2 ? kFrameProgressive : kFrameBaseline);
            }
            break;
        case 0xC4:
            // With fixed tables the file's own definitions are passed over, so they cannot replace
            // the ones in the state.
            error = state->tablesFixed != 0 ? SkipSegment(state) : ReadHuffmanSegment(state);
            break;
        // Restart markers and the start of image have no length field, so trying to skip them as
        // segments would swallow data behind them.
        case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xD7:
        case 0xD8:
            state->pendingMarker = 0;
            break;
        case 0xD9:
            state->pendingMarker = 0;
            if (state->scansDecoded > 0) {
                return FinishProgressiveFrame(state);
            }
            // An image that ends before its first scan has no picture: reported as data that
            // ends there, so that the caller's buffer never passes for a decoded frame.
            return mode == JpegParseMode::Decode ? kJpegBufferTooSmall : kJpegOk;
        case 0xDA:
            if (mode == JpegParseMode::Headers) {
                error = ReadScanHeader(state);
                if (error == kJpegOk) {
                    // Moves back over the header and the two marker bytes, onto the 0xFF: a
                    // three-component header has length 12, so the position goes back 14.
                    state->position -= state->scanHeaderLength + 2;
                }
                return error;
            } else {
                ScanOutcome outcome = ScanOutcome::FrameDone;
                error = DecodeScan(state, outcome);
                if (outcome == ScanOutcome::FrameDone) {
                    return error;
                }
                // The entropy decoder may have stopped on the next marker already.
            }
            break;
        case 0xDB:
            error = ReadQuantSegment(state);
            break;
        case 0xDD:
            error = ReadRestartInterval(state);
            break;
        case 0xE0:
            error = ReadJfifSegment(state);
            break;
        case 0xEE:
            error = ReadAdobeSegment(state);
            break;
        case 0xFE:
            error = ReadCommentSegment(state);
            break;
        default:
            error = SkipSegment(state);
            break;
        }
        if (error != kJpegOk) {
            // An error in a segment between progressive scans costs only the scans after it;
            // before the first scan there is nothing to show and the error goes to the caller.
            return state->scansDecoded > 0 ? FinishProgressiveFrame(state) : error;
        }
    }
}

JpegError ReadJpegHeaders(JpegHeaderInfo* info, JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    const JpegError error = ParseJpegMarkers(JpegParseMode::Headers, state);
    if (error != kJpegOk) {
        return error;
    }
    // Has to wait until the whole header pass is done, as it uses the frame's size, type and
    // sampling class.
    ComputeGeometry(state);
    if (info != nullptr) {
        *info = {state->width, state->height, state->componentCount, state->jpegColour, state->samplingClass,
                 state->precision};
    }
    return kJpegOk;
}

// Continues from the position ReadJpegHeaders left on the scan marker, so it needs that call to
// have succeeded on this state.
JpegError DecodeJpegData(JpegDecoderState* state)
{
    return ParseJpegMarkers(JpegParseMode::Decode, state);
}

} // namespace Quillmark::Jpeg
