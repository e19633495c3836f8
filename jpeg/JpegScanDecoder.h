#pragma once

#include <cstdint>

#include "jpeg/JpegDecoderState.h"

namespace Quillmark::Jpeg {

// Scan decoding: entropy-coded blocks or samples through the transform, upsampling and colour
// primitives into the output rows. The baseline driver works one MCU row at a time, the
// progressive driver gathers the coefficients of every scan of the frame before it makes the
// picture, the lossless driver works one sample row at a time.
//
// Threads: those of the state (one at a time).

// Frames beyond this many pixels are refused before anything is allocated for them.
inline constexpr std::int64_t kMaxFramePixels = std::int64_t{1} << 26;

// Scans of one progressive frame beyond this number are not decoded: a valid frame has a few
// dozen at most, and each one walks the whole frame.
inline constexpr std::int32_t kMaxProgressiveScans = 256;

// Allocates the buffers of the frame type. -1 for a frame no scan can decode (sampling class
// 3, no size, too large, a colour that gives no output pixels), -4 when an allocation fails.
JpegError PrepareScanBuffers(JpegDecoderState* state);

// Frames that carry no Huffman tables use the typical ones of T.81 Annex K: each table that
// the scan names and no segment defined gets the standard table of its identifier (0
// luminance, 1 chrominance). -6 for a missing table of another identifier, -2 when a table
// cannot be built.
JpegError SupplyMissingHuffmanTables(JpegDecoderState* state);

JpegError DecodeBaselineScan(JpegDecoderState* state);
// Decodes the MCUs of a row one by one into the blocks of one MCU and transforms each into the
// component buffers; then the row is upsampled and converted into the output.
JpegError DecodeBaselineMcuRow(std::int16_t* mcuBlocks, JpegDecoderState* state);
JpegError ProcessBaselineMcuRow(std::int32_t mcuRowIndex, JpegDecoderState* state);
JpegError UpsampleMcuRow(std::int32_t mcuRowIndex, JpegDecoderState* state);
JpegError ConvertMcuRow(std::int32_t mcuRowIndex, JpegDecoderState* state);
JpegError ProcessRestart(JpegDecoderState* state);

// One scan of a progressive frame into the coefficient buffer.
JpegError DecodeProgressiveScan(JpegDecoderState* state);
JpegError TransformFrame(JpegDecoderState* state);
JpegError UpsampleFrame(JpegDecoderState* state);
JpegError ConvertFrame(JpegDecoderState* state);

JpegError DecodeLosslessScan(JpegDecoderState* state);
JpegError DecodeLosslessRow(std::int16_t* differences, JpegDecoderState* state);
JpegError ReconstructLosslessOutputRow(const std::int16_t* differences, std::int32_t row, JpegDecoderState* state);

} // namespace Quillmark::Jpeg
