/*
 * Turns the entropy-coded data of a JPEG scan into output pixels for baseline, progressive and
 * lossless frames. PrepareScanBuffers comes first, because every decoder works in the buffers it
 * hangs on the state, and the Huffman tables must be in place before a scan is decoded. Baseline
 * frames go MCU row by MCU row: decode and inverse transform, then chroma doubling, then
 * conversion. Progressive scans only add to coefficients kept for the whole frame, which
 * TransformFrame, UpsampleFrame and ConvertFrame turn into pixels, in that order. Lossless frames
 * go row by row, each predicted from the one before. Read position, bit reader, pending marker and
 * restart count live in the shared state and carry over between calls.
 */
#include "jpeg/JpegScanDecoder.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "imaging/AlignedMemory.h"
#include "imaging/ColorConversion.h"
#include "imaging/EntropyDecoding.h"
#include "imaging/InverseDct.h"
#include "imaging/MemoryPrimitives.h"
#include "imaging/PlanePrimitives.h"
#include "jpeg/JpegMarkerParser.h"
#include "jpeg/JpegStandardTables.h"

namespace Quillmark::Jpeg {

namespace {

using namespace Imaging;

// Coefficients are 16-bit, so a block of 8 x 8 takes 128 bytes; that is the factor 2 beside this
// constant in the allocations.
constexpr std::int32_t kBlockSamples = 64;
// Every working buffer is far below this; a size above it comes from a frame the pixel limit
// should have refused.
constexpr std::int64_t kMaxBufferBytes = std::int64_t{1} << 31;

// Only negative statuses are errors. Positive ones are warnings, such as +35 for an odd size, and
// count as success.
bool Failed(PrimitiveStatus status)
{
    return status < 0;
}

// Chroma planes of a subsampled frame are stored at half width (and half height for 4:2:0)
// with a one-sample border; the first and a fourth component never are.
bool IsSubsampled(const JpegDecoderState* state, std::int32_t index)
{
    return state->samplingClass != kSampling444 && index != 0 && index != 3;
}

// Allocates a buffer once. One that is already there is kept with its contents, even if zeroed is
// asked for, so a repeated call does not wipe coefficients gathered so far. Its size is not
// compared with the new factors, so the frame's dimensions must not change while the buffer lives.
template <class T>
JpegError Allocate(T*& buffer, std::initializer_list<std::int64_t> factors, bool zeroed)
{
    if (buffer != nullptr) {
        return kJpegOk;
    }
    const std::size_t bytes = CheckedByteCount(factors, kMaxBufferBytes);
    // A byte count of 0 stands for a product that gives no usable size. It ends as out of memory,
    // before the allocator is asked for anything.
    if (bytes == 0) {
        return kJpegOutOfMemory;
    }
    buffer = static_cast<T*>(AlignedAlloc(bytes));
    if (buffer == nullptr) {
        return kJpegOutOfMemory;
    }
    if (zeroed) {
        std::memset(buffer, 0, bytes);
    }
    return kJpegOk;
}

// Blocks in one MCU over all components. With sampling factors 2 x 2, 1 x 1 and 1 x 1 this gives 4
// + 1 + 1 = 6.
std::int32_t SumOfBlocks(const JpegDecoderState* state)
{
    std::int32_t blocks = 0;
    for (std::int32_t i = 0; i < state->componentCount; ++i) {
        blocks += state->components[i]->h * state->components[i]->v;
    }
    return blocks;
}

// Blocks in front of component c inside an MCU.
std::int32_t BlocksBefore(const JpegDecoderState* state, std::int32_t c)
{
    // With factors 2 x 2, 1 x 1 and 1 x 1 the result is 0, 4 and 5 for components 0, 1 and 2. This
    // must follow the same component order as TransformFrame, which reads the blocks one after
    // another.
    std::int32_t blocks = 0;
    for (std::int32_t i = 0; i < c; ++i) {
        blocks += state->components[i]->h * state->components[i]->v;
    }
    return blocks;
}

// Whether the frame's colour gives the asked output anything to write: lossless frames
// always write their samples, planar output needs three baseline components, 24-bit output
// a grey, RGB or YCbCr frame.
bool WritesPixels(const JpegDecoderState* state)
{
    if (state->frameType == kFrameLossless) {
        return true;
    }
    // From here on a frame of four components is refused whatever its colour, which is why
    // ConvertPlanes gets by with three plane pointers.
    const std::int32_t count = state->componentCount;
    if (state->outputColour == kColourYCbCr) {
        return state->frameType == kFrameBaseline && count == 3;
    }
    if (state->outputColour != kColourBgr) {
        return false;
    }
    switch (state->jpegColour) {
    case kColourGrey:
        return count == 1;
    case kColourRgb:
    case kColourYCbCr:
        return count == 3;
    default:
        return false;
    }
}

// The row number is 64-bit so that the product with the step is formed in 64 bits; in 32 bits it
// could overflow for a large picture.
std::uint8_t* OutputRow(JpegDecoderState* state, std::int64_t row)
{
    return state->output + row * state->outputStep;
}

// Rows of the component planes, from the given row on, into 24-bit BGR output rows.
JpegError ConvertPlanes(JpegDecoderState* state, std::int32_t planeRow, std::int64_t outputRow, std::int32_t rows)
{
    if (!WritesPixels(state) || state->outputColour != kColourBgr) {
        return kJpegNotSupported;
    }
    // Both callers pass plane row 0: a baseline frame reuses its planes for each MCU row, and a
    // progressive frame is converted in one go.
    const std::int64_t offset = std::int64_t{planeRow} * state->paddedWidth;
    const std::uint8_t* planes[3] = {};
    for (std::int32_t i = 0; i < state->componentCount && i < 3; ++i) {
        planes[i] = state->components[i]->plane + offset;
    }
    std::uint8_t* destination = OutputRow(state, outputRow);
    PrimitiveStatus status = kStatusOk;
    switch (state->jpegColour) {
    case kColourGrey: {
        // The one plane serves as blue, green and red, which makes each output pixel grey.
        const std::uint8_t* grey[3] = {planes[0], planes[0], planes[0]};
        status = InterleavePlanesU8Ch3(grey, state->paddedWidth, destination, state->outputStep, state->outputWidth,
                                       rows);
        break;
    }
    case kColourRgb: {
        // Component 0 is red, while the output stores blue first, so the planes are handed over in
        // reverse order.
        const std::uint8_t* bgr[3] = {planes[2], planes[1], planes[0]};
        status = InterleavePlanesU8Ch3(bgr, state->paddedWidth, destination, state->outputStep, state->outputWidth,
                                       rows);
        break;
    }
    default:
        // For DCT frames WritesPixels has let only YCbCr come this far. Lossless frames have their
        // own output path and do not call this method.
        status = YCbCrToBgrU8(planes, state->paddedWidth, destination, state->outputStep, state->outputWidth, rows);
        break;
    }
    return Failed(status) ? kJpegInternalError : kJpegOk;
}

// Asked before an MCU is decoded, not after, so that no marker is looked for behind the last MCU
// of a scan. With an interval of 4, a count that starts at 4 and 8 MCUs, it is true once, before
// the fifth. An interval of 0 means no restarts.
bool RestartDue(const JpegDecoderState* state)
{
    return state->restartInterval != 0 && state->mcusLeft == 0;
}

// To be called once for each MCU, concealed ones included; otherwise the count drifts away from
// the markers in the data. ProcessRestart loads it again.
void CountMcu(JpegDecoderState* state)
{
    if (state->restartInterval != 0) {
        --state->mcusLeft;
    }
}

const HuffmanDecodeTable* DcTable(const JpegDecoderState* state, const JpegComponent* component)
{
    return state->dcTables[component->dcSelector].decodeTable;
}

const HuffmanDecodeTable* AcTable(const JpegDecoderState* state, const JpegComponent* component)
{
    return state->acTables[component->acSelector].decodeTable;
}

// Fills a table the stream did not define with the standard one: identifier 0 gets the luminance
// table, 1 the chrominance table. A table that is already valid is left alone. Higher identifiers
// have no standard table, so a missing one there is an error.
JpegError SupplyTable(JpegHuffmanTable& table, std::int32_t tableClass, std::int32_t identifier)
{
    if (table.valid != 0) {
        return kJpegOk;
    }
    if (identifier > 1) {
        return kJpegBadHuffmanTable;
    }
    const bool luminance = identifier == 0;
    const StandardHuffmanTable& source = tableClass == 0 ? (luminance ? kStandardDcLuminance : kStandardDcChrominance)
                                                         : (luminance ? kStandardAcLuminance : kStandardAcChrominance);
    // The standard DC tables hold 12 values and the AC tables 162.
    return InstallHuffmanTable(table, tableClass, identifier, source.counts, source.values, tableClass == 0 ? 12 : 162);
}

// Clears what an earlier scan may have left, so each scan decoder calls it first. The read
// position and mcusLeft are not touched: the scan starts from the values the state holds.
JpegError ResetScan(JpegDecoderState* state)
{
    if (Failed(ResetBitReaderState(state->bitReader))) {
        return kJpegInternalError;
    }
    state->pendingMarker = 0;
    state->concealing = 0;
    // Makes the first lossless row predict without a row above it. Block decoding does not look at
    // this flag.
    state->predictionReset = 1;
    for (std::int32_t i = 0; i < state->componentCount; ++i) {
        state->components[i]->dcPredictor = 0;
    }
    return kJpegOk;
}

// 4:2:0 planar output: the Y rows, and every second sample of the Cb rows of even image rows
// and of the Cr rows of odd image rows, laid out at the image size and clipped to it.
void WritePlanarRows(JpegDecoderState* state, std::int32_t mcuRowIndex)
{
    const std::int64_t width = state->outputWidth;
    const std::int64_t height = state->outputHeight;
    const std::int64_t halfWidth = width / 2;
    const std::int64_t halfHeight = height / 2;
    // For a 6 x 4 picture Y takes bytes 0 to 23, U starts at 24 and V at 24 x 5 / 4 = 30.
    // Multiplying before dividing keeps the V offset the same as in the other planar conversions.
    std::uint8_t* const uPlane = state->output + width * height;
    std::uint8_t* const vPlane = state->output + width * height * 5 / 4;
    const std::int32_t borderedStride = state->paddedWidth / 2 + 2;
    for (std::int32_t k = 0; k < state->mcuHeight; ++k) {
        const std::int64_t y = std::int64_t{mcuRowIndex} * state->mcuHeight + k;
        // The last MCU row may reach past the picture. With 20 rows and MCUs 16 high, the second
        // MCU row writes its first 4 rows and stops here.
        if (y >= height) {
            return;
        }
        std::memcpy(state->output + y * width, state->components[0]->plane + std::int64_t{k} * state->paddedWidth,
                    static_cast<std::size_t>(width));
        // Image rows 0 and 1 give row 0 of U and of V, rows 2 and 3 give row 1, and so on.
        const bool even = y % 2 == 0;
        const std::int64_t chromaRow = even ? y / 2 : (y - 1) / 2;
        // With an odd height the last row is even and has no chroma row left: for height 5, row 4
        // asks for chroma row 2 while only 0 and 1 exist. Writing it would run past the U plane.
        if (chromaRow >= halfHeight) {
            continue;
        }
        const JpegComponent* chroma = state->components[even ? 1 : 2];
        std::uint8_t* target = (even ? uPlane : vPlane) + chromaRow * halfWidth;
        // 4:2:2 chroma is already at half width, so it is copied straight from the bordered
        // buffer, past the left border column. Other samplings come from the full-width plane,
        // where every second sample is taken.
        if (state->samplingClass == kSampling422) {
            std::memcpy(target, chroma->bordered + std::int64_t{k} * borderedStride + 1, static_cast<std::size_t>(halfWidth));
        } else {
            const std::uint8_t* source = chroma->plane + std::int64_t{k} * state->paddedWidth;
            for (std::int64_t x = 0; x < halfWidth; ++x) {
                target[x] = source[2 * x];
            }
        }
    }
}

// Repeats the first and the last data sample of rows first to last of a chroma buffer (data
// from column 1, half samples a row) into the border column on each side.
void SetSideBorders(std::uint8_t* bordered, std::int32_t stride, std::int32_t half, std::int32_t first,
                    std::int32_t last)
{
    // The last row is included. With half = 8 the data fills columns 1 to 8 and the borders are
    // columns 0 and 9, so the stride must be at least half + 2.
    for (std::int32_t row = first; row <= last; ++row) {
        std::uint8_t* line = bordered + std::int64_t{row} * stride;
        line[0] = line[1];
        line[half + 1] = line[half];
    }
}

// YCbCr frames with subsampled chroma going to 24-bit output double their chroma inside the
// conversion; the chroma then never needs full-width planes.
bool ConvertsFromHalfChroma(const JpegDecoderState* state)
{
    // ProcessBaselineMcuRow and ConvertMcuRow both decide by this test and must agree: the first
    // then prepares only the borders, and the second reads the bordered buffers instead of the
    // planes.
    return state->samplingClass != kSampling444 && state->outputColour == kColourBgr &&
           state->jpegColour == kColourYCbCr;
}

// The borders that the chroma doubling reads around the subsampled rows of an MCU row: each
// row's first and last sample repeated on its sides; for 4:2:0 also the row above (the first
// row in the first MCU row, the previous MCU row's last row later) and the row below (the last
// row: the next MCU row is not decoded yet). Subsampled frames only, whose components 1 and 2
// are the half-size chroma.
void SetChromaBorders(std::int32_t mcuRowIndex, JpegDecoderState* state)
{
    // Must run exactly once for each MCU row, in order from the top, because it saves each 4:2:0
    // row's end for the next call. A second call for the same MCU row would put that row's own
    // last line above it.
    const std::int32_t half = state->paddedWidth / 2;
    const std::int32_t stride = half + 2;
    for (JpegComponent* component : {state->components[1], state->components[2]}) {
        std::uint8_t* bordered = component->bordered;
        // 4:2:2 is doubled only sideways, so its buffer has no border rows and its data starts at
        // row 0.
        if (state->samplingClass == kSampling422) {
            SetSideBorders(bordered, stride, half, 0, state->mcuHeight - 1);
            continue;
        }
        // With MCUs 16 rows high there are 8 data rows: they lie in rows 1 to 8, with row 0 as the
        // border above and row 9 as the one below.
        const std::int32_t dataRows = state->mcuHeight / 2;
        SetSideBorders(bordered, stride, half, 1, dataRows);
        std::uint8_t* lastRow = bordered + std::int64_t{dataRows} * stride;
        // The sides are set before any whole row is copied, so the copies bring their corner
        // samples along. The saved line has to be read here, before the end of this method
        // overwrites it.
        std::memcpy(bordered, mcuRowIndex == 0 ? bordered + stride : component->line, static_cast<std::size_t>(stride));
        std::memcpy(lastRow + stride, lastRow, static_cast<std::size_t>(stride));
        // Keeps this MCU row's last chroma row, side borders included, as the row above the next
        // one. The buffer itself is about to be decoded over.
        std::memcpy(component->line, lastRow, static_cast<std::size_t>(stride));
    }
}

} // namespace

// Allocates the working buffers the frame type needs and hangs them on the state, which keeps
// them. After a failure the buffers allocated so far stay there too; nothing is freed here.
// Calling it again is harmless, because Allocate skips buffers that exist.
JpegError PrepareScanBuffers(JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    // The value for lossless frames. The DCT cases replace it with the sum of their components'
    // blocks.
    state->blocksPerMcu = 1;
    // All refusals come before the first allocation. The pixel count is formed in 64 bits, since a
    // width and height that each fit 32 bits can overflow when multiplied.
    if (state->samplingClass == kSamplingOther || state->width <= 0 || state->height <= 0 ||
        std::int64_t{state->width} * state->height > kMaxFramePixels || state->componentCount < 1 ||
        !WritesPixels(state)) {
        return kJpegNotSupported;
    }
    const std::int64_t paddedWidth = state->paddedWidth;
    // Half the padded width plus a border column on each side: 18 for a padded width of 32.
    const std::int64_t halfStride = paddedWidth / 2 + 2;
    JpegError error = kJpegOk;
    switch (state->frameType) {
    case kFrameBaseline:
        state->blocksPerMcu = SumOfBlocks(state);
        // Holds a single MCU, which each MCU of the row reuses: 6 blocks take 768 bytes. Lossless
        // frames use the same field for one row of differences.
        error = Allocate(state->mcuRow, {state->blocksPerMcu, kBlockSamples, 2}, true);
        for (std::int32_t i = 0; i < state->componentCount && error == kJpegOk; ++i) {
            JpegComponent* component = state->components[i];
            error = Allocate(component->plane, {paddedWidth, state->mcuHeight}, false);
            if (error == kJpegOk && IsSubsampled(state, i)) {
                // 4:2:0 chroma has half the rows plus a border row above and below, 10 for MCUs 16
                // high. 4:2:2 keeps all rows and needs no border rows.
                const std::int64_t rows = state->samplingClass == kSampling420 ? state->mcuHeight / 2 + 2 : state->mcuHeight;
                error = Allocate(component->bordered, {halfStride, rows}, true);
                if (error == kJpegOk && state->samplingClass == kSampling420) {
                    error = Allocate(component->line, {halfStride}, true);
                }
            }
        }
        break;
    case kFrameProgressive:
        state->blocksPerMcu = SumOfBlocks(state);
        // The whole frame's coefficients are kept, because each scan brings only some frequencies
        // or bits of a block. They start at zero, since refinement scans build on what is there
        // and a band that is not sent must count as zero. A 640 x 480 frame in 4:2:0 has 40 x 30
        // MCUs of 6 blocks, 921,600 bytes.
        error = Allocate(state->coefficients,
                         {state->blocksPerMcu, state->mcusAcross, state->mcusDown, kBlockSamples, 2}, true);
        for (std::int32_t i = 0; i < state->componentCount && error == kJpegOk; ++i) {
            JpegComponent* component = state->components[i];
            error = Allocate(component->plane, {paddedWidth, state->bufferRows}, false);
            if (error == kJpegOk) {
                // Unlike in baseline frames, each component gets this buffer, with rows a full
                // padded width apart. TransformFrame and UpsampleFrame rely on that stride. The
                // two extra rows leave room for the borders above and below.
                error = Allocate(component->bordered, {paddedWidth, state->bufferRows + 2}, true);
            }
        }
        break;
    default: {
        JpegComponent* component = state->components[0];
        // One 16-bit difference for each sample of a row. The lossless path works on component 0
        // alone.
        error = Allocate(state->mcuRow, {state->width, 2}, true);
        if (error == kJpegOk) {
            // The current and the previous row, and the current one shifted for the output.
            error = Allocate(component->bordered, {state->width, 6}, true);
        }
        if (error == kJpegOk && state->outputColour == kColourBgr) {
            // Three-byte output needs the row as 8-bit samples before it is spread over the
            // channels. Planar output is written straight to its place and does without this
            // buffer.
            error = Allocate(component->plane, {state->width}, false);
        }
        if (error == kJpegOk) {
            // Both pointers are set on every call, which also undoes the swap that
            // ReconstructLosslessOutputRow makes after each row. The third row, from 2 x width on,
            // is the one for shifted samples.
            component->currentRow = reinterpret_cast<std::int16_t*>(component->bordered);
            component->previousRow = reinterpret_cast<std::int16_t*>(component->bordered) + state->width;
        }
        break;
    }
    }
    if (error != kJpegOk) {
        return error;
    }
    // The bit reader's state belongs to the entropy decoding primitives, so they are asked how
    // many bytes it takes.
    std::int32_t readerSize = 0;
    if (Failed(BitReaderStateSize(&readerSize))) {
        return kJpegInternalError;
    }
    return Allocate(state->bitReader, {readerSize}, true);
}

// Makes sure that the tables the coming scan will use exist. It has to run before that scan, and
// for a progressive frame before each one, because the components, band and bit position that
// decide which tables are needed belong to the scan.
JpegError SupplyMissingHuffmanTables(JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    const bool progressive = state->frameType == kFrameProgressive;
    // Lossless differences are coded with a DC table too. A progressive DC refinement needs none:
    // DecodeBlockDcRefine is not even given a table.
    const bool needsDc = !progressive || (state->spectralStart == 0 && state->approximationHigh == 0);
    // AC tables are needed for baseline blocks and for progressive scans of a band; lossless
    // frames have no AC coefficients.
    const bool needsAc = state->frameType == kFrameBaseline || (progressive && state->spectralStart != 0);
    // Baseline and lossless scans decode every frame component.
    const std::int32_t count = progressive ? state->scanComponentCount : state->componentCount;
    for (std::int32_t i = 0; i < count; ++i) {
        // The scan's list holds indexes into the frame's components, so a progressive scan may
        // cover just some of them.
        const JpegComponent* component = state->components[progressive ? state->scanComponents[i] : i];
        JpegError error = kJpegOk;
        if (needsDc) {
            error = SupplyTable(state->dcTables[component->dcSelector], 0, component->dcSelector);
        }
        if (error == kJpegOk && needsAc) {
            error = SupplyTable(state->acTables[component->acSelector], 1, component->acSelector);
        }
        if (error != kJpegOk) {
            return error;
        }
    }
    return kJpegOk;
}

// Brings the decoder to the state it has at the start of a restart interval: bit reader emptied,
// DC predictions at zero, full MCU count. It also ends concealment, so a damaged interval does not
// spoil the next one.
JpegError ProcessRestart(JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    if (Failed(ResetBitReaderState(state->bitReader))) {
        return kJpegInternalError;
    }
    for (std::int32_t i = 0; i < state->componentCount; ++i) {
        state->components[i]->dcPredictor = 0;
    }
    // The RSTn number is not checked: a frame whose markers are out of order decodes as one
    // whose markers are in order.
    if (state->pendingMarker == 0) {
        // Reached only if the entropy decoder has not already run into a marker. A non-zero
        // pendingMarker is taken as the restart marker itself, and then no search is made.
        std::int32_t marker = 0;
        FindNextMarker(&marker, state);
    }
    state->pendingMarker = 0;
    state->mcusLeft = state->restartInterval;
    state->concealing = 0;
    state->predictionReset = 1;
    return kJpegOk;
}

JpegError DecodeBaselineScan(JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    const JpegError error = ResetScan(state);
    if (error != kJpegOk) {
        return error;
    }
    // A damaged MCU row shows as far as it was decoded, the rest of its restart interval
    // concealed; the next row goes on from where the damaged one stopped.
    for (std::int32_t row = 0; row < state->mcusDown; ++row) {
        // Both results are dropped on purpose: a damaged row must still be converted and the rows
        // after it decoded. A picture with concealed parts therefore also ends with kJpegOk.
        DecodeBaselineMcuRow(state->mcuRow, state);
        ProcessBaselineMcuRow(row, state);
    }
    return kJpegOk;
}

// Works out once where each block of an MCU goes, then decodes and transforms the row's MCUs one
// by one into the component buffers. mcuBlocks needs room for one MCU, since each MCU overwrites
// the last. A decoding error is reported only after the row is complete.
JpegError DecodeBaselineMcuRow(std::int16_t* mcuBlocks, JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    // Each block of an MCU: its component's tables and predictor, and where its samples go in
    // the first MCU of the row, how far one MCU moves them and its quantisation table.
    struct BlockTarget {
        std::uint8_t* samples;
        std::int32_t stride;
        std::int32_t mcuStep;
        const std::uint16_t* quant;
    };
    BaselineMcuBlocks layout{};
    BlockTarget targets[kMaxBlocksPerMcu] = {};
    const std::int32_t halfStride = state->paddedWidth / 2 + 2;
    for (std::int32_t i = 0; i < state->componentCount; ++i) {
        JpegComponent* component = state->components[i];
        const bool subsampled = IsSubsampled(state, i);
        std::uint8_t* base = subsampled ? component->bordered : component->plane;
        const std::int32_t stride = subsampled ? halfStride : state->paddedWidth;
        // The bordered buffers keep a border row above and a border column on the left.
        const std::int32_t rowShift = component->upsampleV == 2 ? 1 : 0;
        const std::int32_t columnShift = component->upsampleH == 2 ? 1 : 0;
        for (std::int32_t v = 0; v < component->v; ++v) {
            for (std::int32_t h = 0; h < component->h; ++h) {
                // Blocks are numbered component by component, and within one from left to right
                // and top to bottom. That is the order in which an MCU codes them, so b is also
                // the block's place in mcuBlocks.
                const std::int32_t b = layout.count++;
                layout.dcTables[b] = DcTable(state, component);
                layout.acTables[b] = AcTable(state, component);
                // Blocks of one component share its predictor, because each DC value is coded as
                // the difference from that component's previous block.
                layout.predictors[b] = &component->dcPredictor;
                // In 4:2:0 the fourth luma block starts at row 8, column 8 and moves 16 columns
                // with each MCU. The Cb block starts at row 1, column 1 of its bordered buffer and
                // moves 8.
                targets[b] = {base + std::int64_t{v * 8 + rowShift} * stride + h * 8 + columnShift, stride,
                              component->h * 8, state->quantTables[component->quantSelector].values};
            }
        }
    }
    // After a block that fails, the rest of its restart interval is concealed (its blocks
    // are zeroed, mid-grey) while the MCUs are still counted, so that decoding picks up again
    // at the next restart marker. Each MCU is transformed as soon as it is decoded, while its
    // coefficients are still in the first-level cache.
    JpegError result = kJpegOk;
    for (std::int32_t mcu = 0; mcu < state->mcusAcross; ++mcu) {
        // Restart intervals need not line up with MCU rows, so this is asked at each MCU, and the
        // count and the concealing flag carry over from one row to the next.
        if (RestartDue(state)) {
            const JpegError error = ProcessRestart(state);
            if (error != kJpegOk) {
                return error;
            }
        }
        // Number of this MCU's blocks that came through before a failure. It stays 0 for an MCU
        // that is concealed without being read.
        std::int32_t decoded = 0;
        if (state->concealing == 0 &&
            Failed(DecodeMcuBaseline(state->data, state->dataSize, &state->position, mcuBlocks, &layout,
                                     &state->pendingMarker, state->bitReader, &decoded))) {
            state->concealing = 1;
            // Remembered rather than returned, so that the rest of the row is still filled and
            // counted.
            result = kJpegInternalError;
        }
        if (state->concealing != 0) {
            // Blocks decoded before the failure are kept. If the third of 6 blocks fails, decoded
            // is 2 and the last 4 blocks are zeroed.
            std::memset(mcuBlocks + std::int64_t{decoded} * kBlockSamples, 0,
                        static_cast<std::size_t>(layout.count - decoded) * kBlockSamples * sizeof(std::int16_t));
        }
        for (std::int32_t b = 0; b < layout.count; ++b) {
            const BlockTarget& target = targets[b];
            if (Failed(DequantizeIdct8x8U8(mcuBlocks + std::int64_t{b} * kBlockSamples,
                                           target.samples + std::int64_t{mcu} * target.mcuStep, target.stride,
                                           target.quant))) {
                return kJpegInternalError;
            }
        }
        CountMcu(state);
    }
    return result;
}

// Takes the component buffers DecodeBaselineMcuRow has just filled to the output. It must run
// before the next MCU row is decoded, which writes over the same buffers.
JpegError ProcessBaselineMcuRow(std::int32_t mcuRowIndex, JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    // Planar output needs chroma at half width, and 4:2:2 already has it, so this case skips both
    // borders and doubling.
    if (state->outputColour == kColourYCbCr && state->samplingClass == kSampling422) {
        WritePlanarRows(state, mcuRowIndex);
        return kJpegOk;
    }
    if (ConvertsFromHalfChroma(state)) {
        SetChromaBorders(mcuRowIndex, state);
    } else if (state->samplingClass != kSampling444) {
        const JpegError error = UpsampleMcuRow(mcuRowIndex, state);
        if (error != kJpegOk) {
            return error;
        }
    }
    if (state->outputColour == kColourYCbCr) {
        WritePlanarRows(state, mcuRowIndex);
        return kJpegOk;
    }
    return ConvertMcuRow(mcuRowIndex, state);
}

// Doubles the chroma of one MCU row into full-size planes, for output that cannot double it on the
// way: 4:2:0 going to planar output, and subsampled RGB frames. It sets the borders itself, so
// callers must not do so as well.
JpegError UpsampleMcuRow(std::int32_t mcuRowIndex, JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    if (state->samplingClass == kSampling444) {
        return kJpegOk;
    }
    SetChromaBorders(mcuRowIndex, state);
    const std::int32_t half = state->paddedWidth / 2;
    const std::int32_t stride = half + 2;
    for (JpegComponent* component : {state->components[1], state->components[2]}) {
        const std::uint8_t* bordered = component->bordered;
        // The source pointer skips the left border column and, for 4:2:0, the border row above;
        // the primitives read the borders around the area they are given. With a padded width of
        // 32 and MCUs 16 high, 4:2:0 goes from 16 x 8 to 32 x 16 samples.
        const PrimitiveStatus status =
            state->samplingClass == kSampling422
                ? UpsampleH2V1U8(bordered + 1, stride, half, state->mcuHeight, component->plane, state->paddedWidth,
                                 state->paddedWidth, state->mcuHeight)
                : UpsampleH2V2U8(bordered + stride + 1, stride, half, state->mcuHeight / 2, component->plane,
                                 state->paddedWidth, state->paddedWidth, state->mcuHeight);
        if (Failed(status)) {
            return kJpegInternalError;
        }
    }
    return kJpegOk;
}

JpegError ConvertMcuRow(std::int32_t mcuRowIndex, JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    state->rowCount = state->mcuHeight;
    // The last MCU row leaves out the rows that only pad the frame to whole MCUs: with MCUs 16
    // high and 12 rows added, 4 rows are converted.
    if (mcuRowIndex == state->mcusDown - 1) {
        state->rowCount -= state->rowsAdded;
    }
    const std::int64_t outputRow = std::int64_t{mcuRowIndex} * state->mcuHeight;
    if (!ConvertsFromHalfChroma(state)) {
        return ConvertPlanes(state, 0, outputRow, state->rowCount);
    }
    // The chroma is doubled inside the conversion, from its bordered buffers.
    const std::int32_t stride = state->paddedWidth / 2 + 2;
    // 4:2:0 data starts below a border row, 4:2:2 data in the first row. Both have a border column
    // on the left, hence the + 1 on the pointers.
    const std::int32_t firstRow = state->samplingClass == kSampling420 ? stride : 0;
    const std::uint8_t* cb = state->components[1]->bordered + firstRow + 1;
    const std::uint8_t* cr = state->components[2]->bordered + firstRow + 1;
    const auto convert = state->samplingClass == kSampling420 ? &YCbCrH2V2ToBgrU8 : &YCbCrH2V1ToBgrU8;
    const PrimitiveStatus status = convert(state->components[0]->plane, state->paddedWidth, cb, cr, stride,
                                           OutputRow(state, outputRow), state->outputStep, state->outputWidth,
                                           state->rowCount);
    return Failed(status) ? kJpegInternalError : kJpegOk;
}

// Decodes one scan into the frame's coefficients and writes no pixels. Unlike the baseline path it
// conceals nothing: the first error ends the scan, and what was decoded until then stays in the
// coefficients.
JpegError DecodeProgressiveScan(JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    JpegError error = ResetScan(state);
    if (error != kJpegOk) {
        return error;
    }
    const std::int32_t ss = state->spectralStart;
    const std::int32_t se = state->spectralEnd;
    const std::int32_t ah = state->approximationHigh;
    const std::int32_t al = state->approximationLow;
    // A band that starts at 0 makes this a DC scan, any other an AC scan. In both, ah = 0 marks
    // the first pass over the coefficients and any other value a refinement by a further bit.
    const bool acScan = ss != 0;
    // One component per band scan (T.81 G.1.1.1.1).
    if (acScan && state->scanComponentCount != 1) {
        return kJpegNotSupported;
    }
    // Finds a block in the frame's coefficients, which lie MCU after MCU. With 40 MCUs across and
    // 6 blocks each, the Cb block (before = 4) of MCU row 1, column 2 has index (40 + 2) x 6 + 4 =
    // 256 and starts at coefficient 16,384.
    const auto blockAt = [state](std::int32_t mcuRow, std::int32_t mcuColumn, std::int32_t before, std::int32_t inside) {
        const std::int64_t index =
            (std::int64_t{mcuRow} * state->mcusAcross + mcuColumn) * state->blocksPerMcu + before + inside;
        return state->coefficients + index * kBlockSamples;
    };
    // Picks one of the four block decoders by kind of scan and pass. Only the first DC pass codes
    // differences, so it alone gets the predictor.
    const auto decodeBlock = [&](JpegComponent* component, std::int16_t* block) {
        PrimitiveStatus status = kStatusOk;
        if (acScan) {
            status = ah == 0 ? DecodeBlockAcFirst(state->data, state->dataSize, &state->position, block,
                                                  &state->pendingMarker, ss, se, al, AcTable(state, component),
                                                  state->bitReader)
                             : DecodeBlockAcRefine(state->data, state->dataSize, &state->position, block,
                                                   &state->pendingMarker, ss, se, al, AcTable(state, component),
                                                   state->bitReader);
        } else {
            status = ah == 0 ? DecodeBlockDcFirst(state->data, state->dataSize, &state->position, block,
                                                  &component->dcPredictor, &state->pendingMarker, al,
                                                  DcTable(state, component), state->bitReader)
                             : DecodeBlockDcRefine(state->data, state->dataSize, &state->position, block,
                                                   &state->pendingMarker, al, state->bitReader);
        }
        return Failed(status) ? kJpegInternalError : kJpegOk;
    };

    if (state->scanComponentCount == 1) {
        // A scan of one component walks that component's blocks in raster order, each block
        // being one MCU of the scan.
        const std::int32_t c = state->scanComponents[0];
        JpegComponent* component = state->components[c];
        const std::int32_t before = BlocksBefore(state, c);
        for (std::int32_t i = 0; i < state->mcusDown; ++i) {
            // Blocks that lie wholly in the padding are not coded in a scan of one component. For
            // a height of 20 and v = 2, the second MCU row has the block row at 16 but not the one
            // at 24. Taking v outside the loop over the MCUs makes the walk go along full block
            // rows.
            for (std::int32_t v = 0; v < component->v && (component->v * i + v) * 8 < state->height; ++v) {
                for (std::int32_t j = 0; j < state->mcusAcross; ++j) {
                    for (std::int32_t h = 0; h < component->h && (component->h * j + h) * 8 < state->width; ++h) {
                        if (RestartDue(state)) {
                            error = ProcessRestart(state);
                            if (error != kJpegOk) {
                                return error;
                            }
                        }
                        // Although the walk is in raster order, the block is stored at the place
                        // an interleaved scan would use, so that scans of both kinds meet in the
                        // same coefficients.
                        error = decodeBlock(component, blockAt(i, j, before, v * component->h + h));
                        if (error != kJpegOk) {
                            return error;
                        }
                        CountMcu(state);
                    }
                }
            }
        }
        return kJpegOk;
    }

    // An interleaved scan codes whole MCUs, padding blocks included, so there are no limits at the
    // picture's edge here. Only DC scans get this far with several components.
    for (std::int32_t i = 0; i < state->mcusDown; ++i) {
        for (std::int32_t j = 0; j < state->mcusAcross; ++j) {
            if (RestartDue(state)) {
                error = ProcessRestart(state);
                if (error != kJpegOk) {
                    return error;
                }
            }
            for (std::int32_t s = 0; s < state->scanComponentCount; ++s) {
                const std::int32_t c = state->scanComponents[s];
                JpegComponent* component = state->components[c];
                const std::int32_t before = BlocksBefore(state, c);
                for (std::int32_t b = 0; b < component->h * component->v; ++b) {
                    error = decodeBlock(component, blockAt(i, j, before, b));
                    if (error != kJpegOk) {
                        return error;
                    }
                }
            }
            CountMcu(state);
        }
    }
    return kJpegOk;
}

// Transforms the coefficients of the whole frame into the bordered buffers. It belongs after the
// last scan, as a later one would change only the coefficients, not these samples.
JpegError TransformFrame(JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    const std::int64_t stride = state->paddedWidth;
    // The pointer simply moves on block by block, so the loops below must nest in the order
    // blockAt stores them: MCU, component, block row, block column.
    const std::int16_t* block = state->coefficients;
    for (std::int32_t i = 0; i < state->mcusDown; ++i) {
        for (std::int32_t j = 0; j < state->mcusAcross; ++j) {
            for (std::int32_t c = 0; c < state->componentCount; ++c) {
                const JpegComponent* component = state->components[c];
                const std::uint16_t* quant = state->quantTables[component->quantSelector].values;
                for (std::int32_t v = 0; v < component->v; ++v) {
                    for (std::int32_t h = 0; h < component->h; ++h) {
                        // A component doubled in a direction leaves room for its border there: in
                        // 4:2:0 the first chroma block starts at row 1, column 1, while luma
                        // starts at row 0, column 0.
                        const std::int64_t row = std::int64_t{component->v * i + v} * 8 + (component->upsampleV == 2 ? 1 : 0);
                        const std::int64_t column =
                            std::int64_t{component->h * j + h} * 8 + (component->upsampleH == 2 ? 1 : 0);
                        // Stricter than Failed: any status other than kStatusOk ends the frame, a
                        // positive one too.
                        if (DequantizeIdct8x8U8(block, component->bordered + row * stride + column,
                                                static_cast<std::int32_t>(stride), quant) != kStatusOk) {
                            return kJpegInternalError;
                        }
                        block += kBlockSamples;
                    }
                }
            }
        }
    }
    return kJpegOk;
}

// Brings each component from its bordered buffer to a full-size plane. The whole frame is at hand,
// so rows above and below are repeated only at the frame's own edges, and no line is carried over
// as in the baseline path.
JpegError UpsampleFrame(JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    const std::int32_t stride = state->paddedWidth;
    const std::int32_t half = stride / 2;
    for (std::int32_t c = 0; c < state->componentCount; ++c) {
        JpegComponent* component = state->components[c];
        std::uint8_t* bordered = component->bordered;
        PrimitiveStatus status = kStatusOk;
        if (component->upsampleH == 1) {
            status = CopyU8Ch1(bordered, stride, component->plane, stride, state->outputWidth, state->outputHeight);
        } else if (component->upsampleV == 1) {
            // The data fills only the left half of each row, so the right border, column half + 1,
            // lies inside the same row and not at its end.
            SetSideBorders(bordered, stride, half, 0, state->bufferRows - 1);
            status = UpsampleH2V1U8(bordered + 1, stride, half, state->bufferRows, component->plane, stride,
                                    state->outputWidth, state->outputHeight);
        } else {
            // With 32 buffer rows the chroma has 16 data rows, 1 to 16, between border rows 0 and
            // 17. As in SetChromaBorders, the sides come first so that the copied rows include
            // their corners.
            const std::int32_t dataRows = state->bufferRows / 2;
            SetSideBorders(bordered, stride, half, 1, dataRows);
            std::memcpy(bordered, bordered + stride, static_cast<std::size_t>(stride));
            std::uint8_t* lastRow = bordered + std::int64_t{dataRows} * stride;
            std::memcpy(lastRow + stride, lastRow, static_cast<std::size_t>(stride));
            status = UpsampleH2V2U8(bordered + stride + 1, stride, half, dataRows, component->plane, stride,
                                    state->outputWidth, state->outputHeight);
        }
        if (Failed(status)) {
            return kJpegInternalError;
        }
    }
    return kJpegOk;
}

// Last step of a progressive frame, reading the planes UpsampleFrame has filled. It gives 24-bit
// output only; PrepareScanBuffers has already refused planar output for these frames.
JpegError ConvertFrame(JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    return ConvertPlanes(state, 0, 0, state->outputHeight);
}

JpegError DecodeLosslessScan(JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    // Prediction starts afresh at every restart (T.81 H.1.2.1), which the format places at
    // the start of a row only.
    if (state->restartInterval % state->width != 0) {
        // An interval of 0 passes, as there are no restarts. For a width of 100, 200 is accepted
        // and 150 refused, because predictionReset is looked at once for each row.
        return kJpegNotSupported;
    }
    JpegError error = ResetScan(state);
    // Decoding stops at the first row that fails. Rows written before it stay in the output, but
    // the chroma below is then not filled.
    for (std::int32_t row = 0; row < state->height && error == kJpegOk; ++row) {
        error = DecodeLosslessRow(state->mcuRow, state);
        if (error == kJpegOk) {
            error = ReconstructLosslessOutputRow(state->mcuRow, row, state);
        }
    }
    if (error == kJpegOk && state->outputColour == kColourYCbCr) {
        // The samples are the Y plane of the planar output; its chroma is neutral.
        const std::int64_t lumaBytes = std::int64_t{state->outputWidth} * state->outputHeight;
        // Sets U and V together, half as many bytes as Y: for 100 x 50 samples, 2500 bytes behind
        // the first 5000. 128 is the chroma value for no colour.
        std::memset(state->output + lumaBytes, 128, static_cast<std::size_t>(lumaBytes * 3 / 2 - lumaBytes));
    }
    return error;
}

// Reads the differences of one row; each sample counts as one MCU. A restart at the start of the
// row sets predictionReset, which ReconstructLosslessOutputRow then acts on, so the two must
// alternate row by row.
JpegError DecodeLosslessRow(std::int16_t* differences, JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    JpegComponent* component = state->components[0];
    const HuffmanDecodeTable* table = DcTable(state, component);
    for (std::int32_t x = 0; x < state->width; ++x) {
        if (RestartDue(state)) {
            const JpegError error = ProcessRestart(state);
            if (error != kJpegOk) {
                return error;
            }
        }
        if (Failed(DecodeLosslessDifference(state->data, state->dataSize, &state->position, differences + x,
                                            &state->pendingMarker, table, state->bitReader))) {
            return kJpegInternalError;
        }
        CountMcu(state);
    }
    return kJpegOk;
}

JpegError ReconstructLosslessOutputRow(const std::int16_t* differences, std::int32_t row, JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    JpegComponent* component = state->components[0];
    const std::int32_t width = state->outputWidth;
    // The first row, and the first after a restart, has no row above to predict from. Its form
    // takes the precision and point transform, on which the starting prediction of lossless JPEG
    // depends: 128 for 8 bits and no shift. For other rows spectralStart holds the number of the
    // predictor.
    PrimitiveStatus status =
        row == 0 || state->predictionReset != 0
            ? ReconstructLosslessFirstRow(differences, component->currentRow, width, state->precision,
                                          state->approximationLow)
            : ReconstructLosslessRow(differences, component->previousRow, component->currentRow, width,
                                     state->spectralStart);
    // Cleared once used, so that only one row after a restart is predicted this way.
    state->predictionReset = 0;
    // The next row predicts from the samples at their reduced precision; only the output is
    // shifted by the point transform.
    const std::int16_t* samples = component->currentRow;
    if (!Failed(status) && state->approximationLow != 0) {
        // The third row of the buffer, counted from its start and not from the row pointers, so
        // the swapping of those never makes it overlap them. Shifting a copy leaves the current
        // row fit to predict from.
        std::int16_t* shifted = reinterpret_cast<std::int16_t*>(component->bordered) + 2 * std::int64_t{width};
        std::memcpy(shifted, component->currentRow, static_cast<std::size_t>(width) * sizeof(std::int16_t));
        status = ShiftLeftS16InPlace(state->approximationLow, shifted, width);
        samples = shifted;
    }
    if (Failed(status)) {
        return kJpegInternalError;
    }
    if (state->outputColour == kColourBgr) {
        // A caller that reads three bytes a pixel gets the sample in each of them.
        status = ConvertS16ToU8(samples, 2 * width, component->plane, width, width, 1);
        const std::uint8_t* grey[3] = {component->plane, component->plane, component->plane};
        if (!Failed(status)) {
            status = InterleavePlanesU8Ch3(grey, width, OutputRow(state, row), state->outputStep, width, 1);
        }
    } else {
        // Rows of the Y plane lie width bytes apart; outputStep applies to 24-bit output only. The
        // source step is 2 x width because steps count bytes and the samples are 16-bit.
        status = ConvertS16ToU8(samples, 2 * width, state->output + std::int64_t{row} * width, width, width, 1);
    }
    if (Failed(status)) {
        return kJpegInternalError;
    }
    // The finished row becomes the one above the next, by exchanging pointers instead of copying.
    // The old previous row is then free to be overwritten.
    std::swap(component->currentRow, component->previousRow);
    return kJpegOk;
}

} // namespace Quillmark::Jpeg
