#pragma once

#include <cstdint>

#include "imaging/EntropyDecoding.h"

namespace Quillmark::Jpeg {

// Results of the decoder's own steps; JpegErrorName gives their texts.
using JpegError = std::int32_t;
inline constexpr JpegError kJpegOk = 0;
inline constexpr JpegError kJpegNotSupported = -1;
inline constexpr JpegError kJpegInternalError = -2;
inline constexpr JpegError kJpegBufferTooSmall = -3;
inline constexpr JpegError kJpegOutOfMemory = -4;
inline constexpr JpegError kJpegBadSegmentLength = -5;
inline constexpr JpegError kJpegBadHuffmanTable = -6;
inline constexpr JpegError kJpegBadQuantSegment = -7;
inline constexpr JpegError kJpegBadScanSegment = -8;
inline constexpr JpegError kJpegBadFrameSegment = -9;
inline constexpr JpegError kJpegBadComponentId = -10;
inline constexpr JpegError kJpegBadSamplingFactors = -11;
inline constexpr JpegError kJpegWrongRestartMarker = -12;
inline constexpr JpegError kJpegNullState = -13;

enum JpegFrameType : std::int32_t {
    kFrameBaseline = 0,    // SOF0, SOF1
    kFrameProgressive = 1, // SOF2
    kFrameLossless = 2,    // SOF3
};

// How the components of a frame are sampled: 0 every component 1x1; 1 the first (and a
// fourth) 2x1, the others 1x1; 2 the first (and a fourth) 2x2, the others 1x1; 3 anything
// else, which no scan can decode.
enum JpegSamplingClass : std::int32_t {
    kSampling444 = 0,
    kSampling422 = 1,
    kSampling420 = 2,
    kSamplingOther = 3,
};

enum JpegColour : std::int32_t {
    kColourUnspecified = 0,
    kColourGrey = 1,
    kColourRgb = 2,
    kColourBgr = 3,
    kColourYCbCr = 4,
    kColourCmyk = 5,
    kColourYcck = 6,
};

// One component of the frame. The three buffers are owned (aligned allocation):
// plane: full-resolution samples; bordered: subsampled samples with a one-sample border (also
// the progressive transform target and the two lossless sample rows); line: the last chroma
// row of the previous MCU row, for 2x2 upsampling across MCU rows.
//
// Threads: those of the state that owns it (one at a time), like the table records below.
struct JpegComponent {
    std::int32_t identifier;
    std::int32_t index;
    std::int32_t h;
    std::int32_t v;
    std::int32_t upsampleH;
    std::int32_t upsampleV;
    std::int32_t quantSelector;
    std::int32_t dcSelector;
    std::int32_t acSelector;
    std::int16_t dcPredictor;
    std::uint8_t* plane;
    std::uint8_t* bordered;
    std::uint8_t* line;
    std::int16_t* currentRow;
    std::int16_t* previousRow;
};

struct JpegHuffmanTable {
    Imaging::HuffmanDecodeTable* decodeTable;
    std::uint8_t counts[16];
    std::uint8_t values[256];
    std::int32_t needsAllocation;
    std::int32_t valid;
    std::int32_t identifier;
    std::int32_t tableClass; // 0 DC, 1 AC
};

// The 64 entries of a DQT table as read (zig-zag order, 8 or 16 bits each) and the 16-bit
// dequantisation values in natural order, both 32-byte aligned inside the storage area (the
// state itself may lie anywhere its caller put it).
struct JpegQuantTable {
    std::uint8_t storage[128 + 128 + 2 * 32];
    std::uint16_t* raw;
    std::uint16_t* values;
    std::int32_t valid;
    std::int32_t identifier;
};

// The decoder's whole state for one image. A caller provides it zero-filled; JpegDecode
// resets it, uses it for one image and releases every buffer before returning, so that only
// the code-line flag and fixed Huffman tables outlive a call.
//
// Threads: one at a time. A state must not be shared between threads.
struct JpegDecoderState {
    // 0 until the processor-based choice of the code line has run for this state.
    std::int32_t codeLineChosen;

    const std::uint8_t* data;
    std::int32_t dataSize;
    std::int32_t position;

    std::uint8_t* output;
    std::int32_t outputWidth;
    std::int32_t outputHeight;
    std::int32_t outputStep;
    std::int32_t outputColour;

    std::int32_t width;
    std::int32_t height;
    std::int32_t componentCount;
    std::int32_t precision;
    std::int32_t samplingClass;
    std::int32_t jpegColour;
    std::int32_t restartInterval;
    std::int32_t frameType;

    std::int32_t commentPresent;
    std::int32_t commentLength;
    char* comment;

    std::int32_t jfifPresent;
    std::int32_t jfifVersionMajor;
    std::int32_t jfifVersionMinor;
    std::int32_t jfifDensityUnits;
    std::int32_t jfifDensityX;
    std::int32_t jfifDensityY;
    std::int32_t jfifThumbnailWidth;
    std::int32_t jfifThumbnailHeight;
    std::int32_t jfxxPresent;
    std::int32_t jfxxExtensionCode;
    std::int32_t adobePresent;
    std::int32_t adobeVersion;
    std::int32_t adobeFlags0;
    std::int32_t adobeFlags1;
    std::int32_t adobeTransform;

    std::int32_t mcusAcross;
    std::int32_t mcusDown;
    std::int32_t mcuWidth;
    std::int32_t mcuHeight;
    std::int32_t paddedWidth;
    std::int32_t bufferRows;
    std::int32_t columnsAdded;
    std::int32_t rowsAdded;

    std::int32_t mcusLeft;
    std::int32_t scanHeaderLength;
    std::int32_t scanComponentCount;
    // Frame indices of the scan's components, in scan order.
    std::int32_t scanComponents[4];
    std::int32_t spectralStart;
    std::int32_t spectralEnd;
    std::int32_t approximationLow;
    std::int32_t approximationHigh;
    // A marker already read but not yet handled, 0 for none.
    std::int32_t pendingMarker;
    // 1 from a baseline block that failed to decode up to the next restart point: the blocks
    // in between are concealed.
    std::int32_t concealing;
    // 1 while the lossless row being decoded began a restart interval (or the scan).
    std::int32_t predictionReset;
    // Scans decoded into the frame's buffers so far.
    std::int32_t scansDecoded;
    // Rows converted from the current MCU row.
    std::int32_t rowCount;

    std::int16_t* coefficients;
    std::int32_t tablesFixed;
    // The coefficient blocks of one baseline MCU, or one row of lossless differences.
    std::int16_t* mcuRow;
    std::int32_t blocksPerMcu;

    JpegComponent* components[4];
    JpegQuantTable quantTables[4];
    JpegHuffmanTable dcTables[4];
    JpegHuffmanTable acTables[4];
    Imaging::BitReaderState* bitReader;
};

const char* JpegErrorName(JpegError code);

JpegError ResetJpegDecoderState(JpegDecoderState* state);
JpegError AttachJpegBitstream(const std::uint8_t* data, std::int32_t size, JpegDecoderState* state);
JpegError SetJpegOutput(std::uint8_t* buffer, std::int32_t step, std::int32_t width, std::int32_t height,
                        std::int32_t outputColour, JpegDecoderState* state);
// Releases every buffer the state owns, except the Huffman decode tables of a state whose
// tables are fixed.
JpegError FreeJpegDecoderBuffers(JpegDecoderState* state);

// Releases the eight Huffman decode tables of a state whose tables are fixed, and unfixes them.
void FreeFixedHuffmanTables(JpegDecoderState* state);

// Releases a component record with its buffers and clears the pointer; null does nothing.
void ReleaseJpegComponent(JpegComponent*& component);

// Releases the eight Huffman decode tables and clears the tables, fixed or not.
void ClearHuffmanTables(JpegDecoderState* state);

// Chooses the process-wide code line from the processor vendor code, once for each state.
void ChooseCodeLine(std::int32_t vendorCode, JpegDecoderState* state);

} // namespace Quillmark::Jpeg
