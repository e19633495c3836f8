#pragma once

#include <cstdint>

#include "jpeg/JpegDecoderState.h"

namespace Quillmark::Jpeg {

// The marker loop and the segment readers. The loop runs twice per image: in header mode it
// reads every table and header up to the first scan and leaves the position on that scan's
// marker; in decode mode it starts there and decodes the frame (one scan for baseline and
// lossless frames, every scan up to the end of the image for progressive ones).
//
// Threads: those of the state (one at a time).

enum class JpegParseMode { Headers = 0, Decode = 1 };

struct JpegHeaderInfo {
    std::int32_t width;
    std::int32_t height;
    std::int32_t componentCount;
    std::int32_t jpegColour;
    std::int32_t samplingClass;
    std::int32_t precision;
};

JpegError ParseJpegMarkers(JpegParseMode mode, JpegDecoderState* state);

// The loop in header mode and then the MCU geometry; info is written only on success.
JpegError ReadJpegHeaders(JpegHeaderInfo* info, JpegDecoderState* state);
JpegError DecodeJpegData(JpegDecoderState* state);

// The code of the next marker after the position: other bytes, fill 0xFF bytes and stuffed
// 0xFF 0x00 pairs are skipped. -3 when the data ends first.
JpegError FindNextMarker(std::int32_t* marker, JpegDecoderState* state);

JpegError ReadFrameHeader(JpegDecoderState* state, JpegFrameType frameType);
JpegError ReadLosslessFrameHeader(JpegDecoderState* state);
JpegError ReadHuffmanSegment(JpegDecoderState* state);
JpegError ReadQuantSegment(JpegDecoderState* state);
JpegError ReadRestartInterval(JpegDecoderState* state);
JpegError ReadScanHeader(JpegDecoderState* state);
JpegError ReadJfifSegment(JpegDecoderState* state);
JpegError ReadAdobeSegment(JpegDecoderState* state);
JpegError ReadCommentSegment(JpegDecoderState* state);
JpegError SkipSegment(JpegDecoderState* state);
JpegError ClassifySampling(JpegDecoderState* state);

// Builds one Huffman table of the state from 16 counts and their values (allocating its
// decode table when it has none yet): -2 when the table cannot be allocated or built.
JpegError InstallHuffmanTable(JpegHuffmanTable& table, std::int32_t tableClass, std::int32_t identifier,
                              const std::uint8_t counts[16], const std::uint8_t* values, std::int32_t valueCount);

// Resets all eight tables and installs those of T.81 Annex K: DC and AC luminance as table
// 0, chrominance as table 1. 0 or -2.
JpegError InstallStandardHuffmanTables(JpegDecoderState* state);

} // namespace Quillmark::Jpeg
