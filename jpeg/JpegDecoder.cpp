/*
 * Takes one image in memory through a fixed sequence on a caller-held state: reset, attach the
 * input, read the headers, check the output size, decode, release the buffers. The remaining
 * functions create and free states and fix Huffman tables in them. The code-line flag and fixed
 * tables survive from image to image, so tables are fixed before the decoding that should use
 * them.
 */
#include "jpeg/JpegDecoder.h"

#include <cstring>

#include "imaging/AlignedMemory.h"
#include "imaging/ProcessorVendor.h"
#include "jpeg/JpegMarkerParser.h"

namespace Quillmark::Jpeg {

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

// The buffer size the format asks for, in 64 bits so that no frame size wraps.
std::int64_t ExpectedOutputSize(std::int64_t width, std::int64_t height, int outFormat)
{
    // A 640 x 480 frame needs 460800, 614400 or 921600 bytes, in the order of the cases.
    // Multiplying before halving matters for odd sizes: 3 x 3 gives 27 / 2 = 13.
    switch (outFormat) {
    case kJpegFormatPlanar420:
        return width * height * 3 / 2;
    case kJpegFormatPlanar420Wide:
        return width * height * 2;
    default:
        return width * height * 3;
    }
}

} // namespace

int JpegDecode(int jpegSize, const std::uint8_t* jpeg, std::uint8_t* out, int outSize, int* width, int* height,
               int outFormat, JpegDecoderState* state)
{
    if (state == nullptr) {
        return kFailure;
    }
    // Runs ahead of the argument check, so even a call rejected below leaves the code line chosen.
    if (state->codeLineChosen == 0) {
        ChooseCodeLine(Imaging::GetCpuVendorCode(), state);
    }
    if (jpegSize <= 0 || jpeg == nullptr || out == nullptr || width == nullptr || height == nullptr) {
        return kFailure;
    }
    const bool planar = outFormat == kJpegFormatPlanar420 || outFormat == kJpegFormatPlanar420Wide;
    const std::int32_t outputColour = planar ? kColourYCbCr : kColourBgr;

    ResetJpegDecoderState(state);
    AttachJpegBitstream(jpeg, jpegSize, state);
    JpegHeaderInfo info{};
    JpegError error = ReadJpegHeaders(&info, state);
    *width = error == kJpegOk ? info.width : 0;
    *height = error == kJpegOk ? info.height : 0;
    // The match is exact: a buffer that is too large is refused with the same code as one too
    // small.
    if (error == kJpegOk && ExpectedOutputSize(info.width, info.height, outFormat) == outSize) {
        SetJpegOutput(out, info.width * 3, info.width, info.height, outputColour, state);
        error = DecodeJpegData(state);
    } else if (error == kJpegOk) {
        error = kJpegBufferTooSmall;
    }
    // Success and failure both pass through here, because the next reset overwrites the buffer
    // pointers without freeing them.
    FreeJpegDecoderBuffers(state);
    return error == kJpegOk ? kSuccess : kFailure;
}

int CreateJpegDecoder(JpegDecoderState** state)
{
    const std::int32_t vendorCode = Imaging::GetCpuVendorCode();
    if (AllocJpegDecoderState(state) == 0) {
        return 0;
    }
    JpegDecoderState* created = *state;
    ChooseCodeLine(vendorCode, created);
    if (InstallStandardHuffmanTables(created) == kJpegOk) {
        created->tablesFixed = 1;
    } else {
        // Partly built tables are released and tablesFixed stays 0, so the state is still returned
        // as a success.
        ClearHuffmanTables(created);
    }
    return 1;
}

int AllocJpegDecoderState(JpegDecoderState** state)
{
    if (state == nullptr) {
        return 0;
    }
    auto* created = static_cast<JpegDecoderState*>(Imaging::AlignedAlloc(sizeof(JpegDecoderState)));
    *state = created;
    if (created == nullptr) {
        return 0;
    }
    std::memset(created, 0, sizeof(*created));
    return 1;
}

void FreeJpegDecoder(JpegDecoderState* state)
{
    if (state == nullptr) {
        return;
    }
    // Must come first, since the table pointers live inside the state.
    FreeFixedHuffmanTables(state);
    Imaging::AlignedFree(state);
}

int SetJpegHuffmanTables(const JpegHuffmanTableSpec* tables, int count, std::int32_t vendorCode,
                         JpegDecoderState* state)
{
    if (state == nullptr) {
        return kFailure;
    }
    if (state->tablesFixed != 0) {
        return kSuccess;
    }
    ChooseCodeLine(vendorCode, state);
    if (tables == nullptr) {
        if (count != 0) {
            return kFailure;
        }
        if (InstallStandardHuffmanTables(state) != kJpegOk) {
            ClearHuffmanTables(state);
            return kFailure;
        }
        state->tablesFixed = 1;
        return kSuccess;
    }
    if (count < 4 || count > 8) {
        return kFailure;
    }
    ClearHuffmanTables(state);
    int perClass[2] = {0, 0};
    for (int i = 0; i < count; ++i) {
        const JpegHuffmanTableSpec& spec = tables[i];
        // A classAndId of 0x11 gives identifier 1 and class 1, so it fills acTables[1].
        const std::int32_t identifier = spec.classAndId & 15;
        const std::int32_t tableClass = (spec.classAndId >> 4) != 0 ? 1 : 0;
        // Preset so that an identifier above 3 or a fifth table of one class takes the same path
        // as a failed installation, which also drops the tables installed before it.
        JpegError error = kJpegBadHuffmanTable;
        if (identifier <= 3 && ++perClass[tableClass] <= 4) {
            JpegHuffmanTable& table = tableClass != 0 ? state->acTables[identifier] : state->dcTables[identifier];
            error = InstallHuffmanTable(table, tableClass, identifier, spec.counts, spec.values, 256);
        }
        if (error != kJpegOk) {
            ClearHuffmanTables(state);
            return kFailure;
        }
    }
    state->tablesFixed = 1;
    return kSuccess;
}

} // namespace Quillmark::Jpeg
