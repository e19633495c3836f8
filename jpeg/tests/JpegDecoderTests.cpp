// The decoder's contracts, the faults it mends and the scalar model of its arithmetic, on the
// committed pictures and on frames built here; these run natively and under Wine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "imaging/CodeLine.h"
#include "imaging/tests/JpegBitWriter.h"
#include "jpeg/JpegDecoder.h"
#include "jpeg/JpegMarkerParser.h"
#include "jpeg/tests/JpegModel.h"
#include "jpeg/tests/JpegTestSupport.h"
#include "jpeg/tests/TestPictures.h"

namespace QuillmarkTest {

using namespace Quillmark::Jpeg;

namespace {

// The decoder is driven here in two ways: through the whole decode call and through the marker
// parser alone. Helpers build or alter JPEG files byte by byte, and the results are held against
// the scalar model, against the decode of an equivalent file or against the samples a frame was
// made from. The parser tests keep one order of calls: reset the state, attach the bytes, read the
// headers, release the buffers. Marker offsets come from a plain search for 0xFF followed by the
// code, which gives the file size when there is no match, so a helper that writes at such an
// offset relies on the marker being present.
std::size_t FindMarker(const std::vector<std::uint8_t>& file, std::uint8_t code)
{
    for (std::size_t i = 0; i + 1 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == code) {
            return i;
        }
    }
    return file.size();
}

// The frame header's size fields rewritten.
std::vector<std::uint8_t> WithFrameSize(std::vector<std::uint8_t> file, int width, int height)
{
    // From the marker on, a frame header holds two marker bytes, two length bytes and the
    // precision, then height and width with the high byte first. That puts the height at offsets 5
    // and 6 and the width at 7 and 8. The file must hold a baseline frame, since 0xC0 is the
    // marker searched for.
    const std::size_t sof = FindMarker(file, 0xC0);
    file[sof + 5] = static_cast<std::uint8_t>(height >> 8);
    file[sof + 6] = static_cast<std::uint8_t>(height);
    file[sof + 7] = static_cast<std::uint8_t>(width >> 8);
    file[sof + 8] = static_cast<std::uint8_t>(width);
    return file;
}

// A failed ASSERT leaves this helper but not the test that called it, so a loop over several
// pictures goes on to the next one.
void ExpectModelEqual(const std::vector<std::uint8_t>& file, const char* name)
{
    std::vector<std::uint8_t> model;
    int width = 0;
    int height = 0;
    ASSERT_EQ("", ModelDecode(file, model, width, height)) << name;
    const Decoded decoded = DecodeBgr(file);
    ASSERT_EQ(0, decoded.result) << name;
    ASSERT_EQ(width, decoded.width);
    ASSERT_EQ(height, decoded.height);
    ASSERT_EQ(model.size(), decoded.pixels.size());
    for (std::size_t i = 0; i < model.size(); ++i) {
        // The byte index is turned back into a position for the message: at a width of 97, byte
        // 300 belongs to pixel 100, which is column 3 of row 1, and is its first byte.
        ASSERT_EQ(model[i], decoded.pixels[i]) << name << " pixel " << (i / 3) % width << "," << i / 3 / width
                                               << " byte " << i % 3;
    }
}

struct LosslessOptions {
    // Index into the prediction formulas, 1 to 7. It has no effect on the first line or on the
    // first sample of a line, which have rules of their own.
    int predictor = 1;
    // The number of low bits dropped from a sample before it is predicted. They are lost, so the
    // decoded sample has zeros in their place.
    int pointTransform = 0;
    // A DRI segment and an RST marker after every row but the last.
    bool restartEveryRow = false;
};

// A one-component lossless frame of the given 8-bit samples, predicted as T.81 H.1.2.1 says
// from the samples at their precision reduced by the point transform, with a DC table of one
// code per size category.
std::vector<std::uint8_t> LosslessFrame(int width, int height, const std::vector<int>& samples,
                                        const LosslessOptions& options = {})
{
    // Start of image and a lossless frame header (0xC3). Its length of 11 is 8 bytes of fixed
    // fields and 3 for the one component, which has identifier 1 and sampling 1x1.
    std::vector<std::uint8_t> file = {0xFF, 0xD8, 0xFF, 0xC3, 0x00, 0x0B, 0x08,
                                      static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
                                      static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width),
                                      0x01, 0x01, 0x11, 0x00};
    DhtTable table;
    // Entry n counts the codes of n + 1 bits. Twelve of the sixteen four-bit patterns are used,
    // which keeps the code of all ones free, as the standard demands.
    table.counts[3] = 12; // twelve codes of four bits: sizes 0 to 11
    for (int s = 0; s < 12; ++s) {
        table.values[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(s);
    }
    // The length 0x1F is 31: 2 for itself, 1 for class and identifier, 16 counts and 12 values.
    // The last byte names DC table 0, the one that the scan header refers to.
    const std::vector<std::uint8_t> dht = {0xFF, 0xC4, 0x00, 0x1F, 0x00};
    file.insert(file.end(), dht.begin(), dht.end());
    file.insert(file.end(), table.counts.begin(), table.counts.end());
    file.insert(file.end(), table.values.begin(), table.values.begin() + 12);
    if (options.restartEveryRow) {
        // With one component sampled 1x1 an MCU is a single sample, so an interval of width MCUs
        // is exactly one row.
        file.insert(file.end(), {0xFF, 0xDD, 0x00, 0x04, static_cast<std::uint8_t>(width >> 8),
                                 static_cast<std::uint8_t>(width)});
    }
    // A lossless scan header carries the predictor where other scans have the start of the
    // spectral band, and the point transform in the low four bits of its last byte.
    file.insert(file.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, static_cast<std::uint8_t>(options.predictor),
                             0x00, static_cast<std::uint8_t>(options.pointTransform)});
    const auto codes = table.Codes();
    const auto reduced = [&](int x, int y) {
        return samples[static_cast<std::size_t>(y * width + x)] >> options.pointTransform;
    };
    BitWriter writer;
    for (int y = 0; y < height; ++y) {
        // A restart puts the prediction back to its starting state, so with a marker before each
        // row every row is coded like the first.
        const bool firstLine = y == 0 || options.restartEveryRow;
        if (y > 0 && options.restartEveryRow) {
            // The marker numbers run from 0 to 7 and begin again: the marker before row 1 is 0xD0,
            // the one before row 8 is 0xD7, and the one before row 9 would be 0xD0 once more.
            writer.Marker(static_cast<std::uint8_t>(0xD0 + (y - 1) % 8));
        }
        for (int x = 0; x < width; ++x) {
            int prediction = 0;
            if (firstLine) {
                // The first sample is predicted as half the reduced range: 128 without a point
                // transform, 32 with one of 2. The rest of the first line takes its left neighbour
                // whatever predictor is named.
                prediction = x == 0 ? 1 << (8 - options.pointTransform - 1) : reduced(x - 1, y);
            } else if (x == 0) {
                // The first sample of a later line has no left neighbour and takes the sample
                // above it.
                prediction = reduced(0, y - 1);
            } else {
                const int ra = reduced(x - 1, y);
                const int rb = reduced(x, y - 1);
                const int rc = reduced(x - 1, y - 1);
                // Predictors 5 and 6 halve a difference that can be negative, and the shift rounds
                // it down: -3 becomes -2, where a division would give -1. Encoder and decoder must
                // round alike, because an error in one sample carries on into those predicted from
                // it. The sum of predictor 7 cannot be negative, so a division does there.
                const int predictions[8] = {0, ra, rb, rc, ra + rb - rc, ra + ((rb - rc) >> 1), rb + ((ra - rc) >> 1),
                                            (ra + rb) / 2};
                prediction = predictions[options.predictor];
            }
            const int difference = reduced(x, y) - prediction;
            const int s = SizeCategory(difference);
            // The Huffman code of the size category goes first, then as many magnitude bits as the
            // category says. A difference of 5 has category 3 and is written as 0011 and 101; a
            // difference of 0 is the code of category 0 alone.
            writer.Put(codes.at(s).first, codes.at(s).second);
            writer.Put(MagnitudeBits(difference, s), s);
        }
    }
    writer.Marker(0xD9);
    file.insert(file.end(), writer.bytes.begin(), writer.bytes.end());
    return file;
}

std::vector<int> LosslessSamples(int width, int height)
{
    std::vector<int> samples;
    for (int i = 0; i < width * height; ++i) {
        // The steps wrap at 256, so the differences have both signs and very different sizes:
        // samples 6 and 7 of the first row of 13 are 222 and 3. The row term shifts the pattern
        // from line to line, so the left and the upper neighbour give different predictions.
        samples.push_back((i * 37 + (i / width) * 11) % 256);
    }
    return samples;
}

// The file with every DQT table rewritten at 16-bit precision, each entry passed through
// change (zig-zag position, entry).
template <class Change>
std::vector<std::uint8_t> WithSixteenBitQuantTables(const std::vector<std::uint8_t>& file, Change change)
{
    // The two bytes of the start marker have no length field and are copied before the walk over
    // the segments begins.
    std::vector<std::uint8_t> out(file.begin(), file.begin() + 2);
    std::size_t position = 2;
    // The walk ends at the scan header, as the entropy-coded data behind it has no lengths to step
    // by.
    while (position + 4 <= file.size() && file[position] == 0xFF && file[position + 1] != 0xDA) {
        const std::size_t length = (static_cast<std::size_t>(file[position + 2]) << 8) | file[position + 3];
        if (file[position + 1] != 0xDB) {
            out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(position),
                       file.begin() + static_cast<std::ptrdiff_t>(position + 2 + length));
        } else {
            std::vector<std::uint8_t> tables;
            // One segment may hold several tables. With 8-bit entries a table takes 65 bytes: one
            // for precision and identifier, then 64 entries.
            for (std::size_t at = position + 4; at < position + 2 + length; at += 65) {
                EXPECT_EQ(0, file[at] >> 4) << "the pictures carry 8-bit tables";
                // The upper four bits give the precision, where 1 means 16-bit entries; the
                // identifier in the lower four is kept, so the components still find their table.
                tables.push_back(static_cast<std::uint8_t>(0x10 | (file[at] & 15)));
                for (int k = 0; k < 64; ++k) {
                    const int entry = change(k, file[at + 1 + static_cast<std::size_t>(k)]);
                    tables.push_back(static_cast<std::uint8_t>(entry >> 8));
                    tables.push_back(static_cast<std::uint8_t>(entry));
                }
            }
            // The length counts its own two bytes: a single table gives 1 + 128 + 2 = 131.
            const std::size_t newLength = tables.size() + 2;
            out.insert(out.end(), {0xFF, 0xDB, static_cast<std::uint8_t>(newLength >> 8),
                                   static_cast<std::uint8_t>(newLength)});
            out.insert(out.end(), tables.begin(), tables.end());
        }
        // The length field covers itself but not the marker, hence the extra 2.
        position += 2 + length;
    }
    // The scan is copied unchanged. The quantised coefficients stay as they were and only the
    // factors they are multiplied by differ.
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(position), file.end());
    return out;
}

// The offsets of the RST markers of the file's scan.
std::vector<std::size_t> RestartMarkers(const std::vector<std::uint8_t>& file)
{
    std::vector<std::size_t> markers;
    // The search starts at the scan header, so bytes inside the tables cannot be taken for
    // markers. Within the coded data a 0xFF that is not a marker is followed by a stuffed zero.
    for (std::size_t i = FindMarker(file, 0xDA); i + 1 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] >= 0xD0 && file[i + 1] <= 0xD7) {
            markers.push_back(i);
        }
    }
    return markers;
}

// Start of image, the given segments, a 16 x 16 baseline frame header of count components
// (identifiers 1, 2, ...; all 1x1) and a scan header naming the first scanCount of them.
std::vector<std::uint8_t> HeadersOnly(const std::vector<std::vector<std::uint8_t>>& segments, int count, int scanCount)
{
    std::vector<std::uint8_t> file = {0xFF, 0xD8};
    for (const auto& segment : segments) {
        file.insert(file.end(), segment.begin(), segment.end());
    }
    // The length is 8 bytes of fixed fields and 3 for each component, so 17 for three of them.
    // Height and width are both 0x0010.
    const std::vector<std::uint8_t> frame = {0xFF, 0xC0, 0x00, static_cast<std::uint8_t>(8 + 3 * count), 0x08, 0x00,
                                             0x10, 0x00, 0x10, static_cast<std::uint8_t>(count)};
    file.insert(file.end(), frame.begin(), frame.end());
    for (int i = 0; i < count; ++i) {
        file.insert(file.end(), {static_cast<std::uint8_t>(i + 1), 0x11, 0x00});
    }
    file.insert(file.end(), {0xFF, 0xDA, 0x00, static_cast<std::uint8_t>(6 + 2 * scanCount),
                             static_cast<std::uint8_t>(scanCount)});
    for (int i = 0; i < scanCount; ++i) {
        file.insert(file.end(), {static_cast<std::uint8_t>(i + 1), 0x00});
    }
    // The spectral band from 0 to 63 and no successive approximation complete the scan header. The
    // two bytes after it stand in the place of coded data, and the file ends with the end marker.
    file.insert(file.end(), {0x00, 0x3F, 0x00, 0x12, 0x34, 0xFF, 0xD9});
    return file;
}

std::vector<std::uint8_t> Jfif(int payload)
{
    std::vector<std::uint8_t> segment = {0xFF, 0xE0, 0x00, static_cast<std::uint8_t>(payload + 2), 'J', 'F', 'I', 'F', 0};
    // The size is the payload and the 4 bytes of marker and length, filled up with 0x01. A payload
    // of 14 is a complete JFIF header without a thumbnail; one below 5 would cut into the
    // identifier.
    segment.resize(static_cast<std::size_t>(payload) + 4, 0x01);
    return segment;
}

std::vector<std::uint8_t> Adobe(int transform)
{
    // The length of 14 is 2 for itself, 5 letters, 6 bytes of version and flags and the transform
    // as the last byte, the only one that differs between calls.
    return {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, static_cast<std::uint8_t>(transform)};
}

} // namespace

TEST(JpegDecoderState, ErrorNames)
{
    EXPECT_STREQ("no error", JpegErrorName(0));
    EXPECT_STREQ("bad huffman table", JpegErrorName(-6));
    EXPECT_STREQ("wrong restart marker", JpegErrorName(-12));
    // Numbers outside the table of names have to give the fallback text: those past the last code
    // at -12 as well as positive ones.
    EXPECT_STREQ("unknown code", JpegErrorName(-13));
    EXPECT_STREQ("unknown code", JpegErrorName(1));
    EXPECT_STREQ("unknown code", JpegErrorName(-100));
}

TEST(JpegDecoderState, ResetGivesPrecision8AndTablesThatNeedAllocation)
{
    JpegDecoderState state{};
    // Values that differ from the defaults are put in first, so that the reset must really write
    // them.
    state.precision = 3;
    state.blocksPerMcu = 7;
    EXPECT_EQ(kJpegOk, ResetJpegDecoderState(&state));
    EXPECT_EQ(8, state.precision);
    EXPECT_EQ(1, state.blocksPerMcu);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(1, state.dcTables[i].needsAllocation);
        EXPECT_EQ(1, state.acTables[i].needsAllocation);
    }
    EXPECT_EQ(kJpegNullState, ResetJpegDecoderState(nullptr));
    EXPECT_EQ(kJpegNullState, FreeJpegDecoderBuffers(nullptr));
}

TEST(JpegDecoderState, FixedTablesOutliveDecodingAndTheBufferRelease)
{
    JpegDecoderState* state = nullptr;
    // Creating a decoder returns 1 on success, whereas JpegDecode and SetJpegHuffmanTables return
    // 0.
    ASSERT_EQ(1, CreateJpegDecoder(&state));
    ASSERT_EQ(1, state->tablesFixed);
    const auto* table = state->acTables[1].decodeTable;
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(kJpegOk, FreeJpegDecoderBuffers(state));
    // The same address shows that the release left the fixed table alone instead of freeing it and
    // building another.
    EXPECT_EQ(table, state->acTables[1].decodeTable);

    // Standard tables fixed in the state decode a frame whose own tables are the standard ones.
    const std::vector<std::uint8_t>& file = TestPicture("baseline_422_642x480");
    const Decoded decoded = DecodeBgr(file, 0, state);
    EXPECT_EQ(0, decoded.result);
    EXPECT_EQ(DecodeBgr(file).pixels, decoded.pixels);
    EXPECT_EQ(table, state->acTables[1].decodeTable);
    // An empty set of tables is accepted. FreeJpegDecoder then ends the life of the state, which
    // was made by CreateJpegDecoder.
    EXPECT_EQ(0, SetJpegHuffmanTables(nullptr, 0, 0, state));
    FreeJpegDecoder(state);
}

TEST(JpegDecoderState, SetHuffmanTablesChecksItsTables)
{
    JpegHuffmanTableSpec tables[5] = {};
    for (int i = 0; i < 5; ++i) {
        // Even entries are DC tables and odd ones AC: the five get 0x00, 0x10, 0x01, 0x11 and
        // 0x02, which makes the last one DC table 2.
        tables[i].classAndId = (i % 2 == 0 ? 0x00 : 0x10) | (i / 2);
        // Two codes of two bits are a code that can be built, so a refusal below has another cause
        // than the counts.
        tables[i].counts[1] = 2;
    }
    JpegDecoderState state{};
    // These three entries are accepted further down as part of the five, so it is their number
    // that is refused here.
    EXPECT_EQ(1, SetJpegHuffmanTables(tables, 3, 0, &state));
    EXPECT_EQ(1, SetJpegHuffmanTables(nullptr, 4, 0, &state));
    // Identifiers go from 0 to 3. One bad entry refuses the whole set, and tablesFixed stays 0.
    tables[4].classAndId = 0x04;
    EXPECT_EQ(1, SetJpegHuffmanTables(tables, 5, 0, &state));
    EXPECT_EQ(0, state.tablesFixed);
    tables[4].classAndId = 0x02;
    EXPECT_EQ(0, SetJpegHuffmanTables(tables, 5, 0, &state));
    EXPECT_EQ(1, state.tablesFixed);
    EXPECT_EQ(1, state.dcTables[2].valid);
    // Fixed tables outlast FreeJpegDecoderBuffers, so a state that lives on the stack has to give
    // them back through this call.
    FreeFixedHuffmanTables(&state);
    EXPECT_EQ(nullptr, state.dcTables[2].decodeTable);
}

TEST(JpegDecode, RefusesMissingArgumentsWithoutTouchingTheSize)
{
    const std::vector<std::uint8_t>& file = TestPicture("grey_97x61");
    std::vector<std::uint8_t> out(97 * 61 * 3);
    const int size = static_cast<int>(file.size());
    const int outSize = static_cast<int>(out.size());
    // The value -7 cannot come from a frame header, so finding it afterwards proves that the
    // refused calls wrote no size.
    int width = -7;
    int height = -7;
    EXPECT_EQ(1, JpegDecode(size, file.data(), out.data(), outSize, &width, &height, 1, nullptr));
    JpegDecoderState state{};
    EXPECT_EQ(1, JpegDecode(0, file.data(), out.data(), outSize, &width, &height, 1, &state));
    EXPECT_EQ(1, JpegDecode(size, nullptr, out.data(), outSize, &width, &height, 1, &state));
    EXPECT_EQ(1, JpegDecode(size, file.data(), nullptr, outSize, &width, &height, 1, &state));
    EXPECT_EQ(-7, width);
    EXPECT_EQ(-7, height);
    // The state started as zeros and saw nothing but refused calls, so the code line is chosen
    // even when the arguments are then turned down.
    EXPECT_EQ(1, state.codeLineChosen);
}

TEST(JpegDecode, Fills642By480Of422ExactlyAndMatchesTheModel)
{
    const std::vector<std::uint8_t>& file = TestPicture("baseline_422_642x480");
    const Decoded decoded = DecodeBgr(file);
    ASSERT_EQ(0, decoded.result);
    // The width is 40 * 16 + 2, so the last MCU of a row adds just two pixels. A row takes 1926
    // bytes, which is not a multiple of four, and any padding between the rows would show in the
    // comparison.
    EXPECT_EQ(642, decoded.width);
    EXPECT_EQ(480, decoded.height);
    ExpectModelEqual(file, "baseline_422_642x480");
}

TEST(JpegDecode, CommittedPicturesMatchTheModel)
{
    for (const char* name : {"baseline_420_restarts_643x481", "grey_97x61", "progressive_422_642x480"}) {
        ExpectModelEqual(TestPicture(name), name);
    }
}

// The decoder's primitives give the model's bytes on every code line the processor can run.
TEST(JpegDecode, EveryCodeLineMatchesTheModel)
{
    using namespace Quillmark::Imaging;
    std::uint64_t features = 0;
    ASSERT_EQ(kStatusOk, QueryCpuFeatures(&features, nullptr));
    // The index belongs to the whole program, not to a state. It is kept here and put back at the
    // end so that later tests run on the code line they would have had.
    const std::int32_t before = CpuDispatchIndex.load();
    for (const char* name : {"baseline_422_642x480", "baseline_420_restarts_643x481", "grey_97x61",
                             "progressive_422_642x480"}) {
        const std::vector<std::uint8_t>& file = TestPicture(name);
        std::vector<std::uint8_t> model;
        int width = 0;
        int height = 0;
        ASSERT_EQ("", ModelDecode(file, model, width, height)) << name;
        for (std::int32_t index = 0; index < 6; ++index) {
            const bool runs = index < 2 || (index < 4 && (features & kFeatureSsse3) != 0) ||
                              (index == 4 && (features & kFeatureSse41) != 0) ||
                              (index == 5 && (features & kFeatureAvxEnabled) != 0);
            if (!runs) {
                continue;
            }
            // A state whose code line is chosen already keeps the one set here.
            JpegDecoderState state{};
            state.codeLineChosen = 1;
            CpuDispatchIndex.store(index);
            // The filler makes bytes that a code line leaves unwritten stand out against the
            // model.
            std::vector<std::uint8_t> out(model.size(), 0xA5);
            int decodedWidth = 0;
            int decodedHeight = 0;
            ASSERT_EQ(0, JpegDecode(static_cast<int>(file.size()), file.data(), out.data(), static_cast<int>(out.size()),
                                    &decodedWidth, &decodedHeight, kJpegFormatBgr, &state))
                << name << " code line " << index;
            ASSERT_EQ(model, out) << name << " code line " << index;
        }
    }
    CpuDispatchIndex.store(before);
}

TEST(JpegDecode, WrongBufferSizeWritesNothingButTheSize)
{
    const std::vector<std::uint8_t>& file = TestPicture("baseline_420_restarts_643x481");
    // A buffer that is too large is refused just like one that is too small: the size has to match
    // exactly.
    for (const int error : {-1, 1}) {
        const Decoded decoded = DecodeBgr(file, error);
        EXPECT_EQ(1, decoded.result);
        EXPECT_EQ(643, decoded.width);
        EXPECT_EQ(481, decoded.height);
        EXPECT_EQ(std::vector<std::uint8_t>(decoded.pixels.size(), 0xA5), decoded.pixels);
    }
}

TEST(JpegDecode, PlanarFormatSizes)
{
    // Only the header says 3 x 3. The scan still holds the data of the large picture, far more
    // than the decoder needs for this one.
    const std::vector<std::uint8_t> file = WithFrameSize(TestPicture("baseline_422_642x480"), 3, 3);
    // Nine pixels need 9 * 3 / 2 = 13 bytes in format 2, with the half dropped, 18 in format 4 and
    // 27 in format 1. For format 2 the sizes one below and one above are tried as well.
    for (const auto& [format, size, result] : {std::tuple{2, 12, 1}, std::tuple{2, 13, 0}, std::tuple{2, 14, 1},
                                               std::tuple{4, 18, 0}, std::tuple{1, 27, 0}}) {
        // The 16 bytes past the claimed size are a guard that must keep its filler, also for odd
        // sizes where the chroma does not divide evenly.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(size) + 16, 0xA5);
        int width = 0;
        int height = 0;
        JpegDecoderState state{};
        EXPECT_EQ(result, JpegDecode(static_cast<int>(file.size()), file.data(), out.data(), size, &width, &height,
                                     format, &state))
            << "format " << format << " size " << size;
        EXPECT_EQ(3, width);
        for (std::size_t i = static_cast<std::size_t>(size); i < out.size(); ++i) {
            ASSERT_EQ(0xA5, out[i]) << "format " << format << " wrote past its buffer";
        }
    }
}

TEST(JpegDecode, DataThatIsNotJpegGivesSizeZero)
{
    const std::vector<std::uint8_t> text(100, 'x');
    std::vector<std::uint8_t> out(30);
    int width = -1;
    int height = -1;
    JpegDecoderState state{};
    EXPECT_EQ(1, JpegDecode(static_cast<int>(text.size()), text.data(), out.data(), 30, &width, &height, 1, &state));
    // Unlike missing arguments, which leave the size alone, data without a frame sets it to zero.
    EXPECT_EQ(0, width);
    EXPECT_EQ(0, height);
}

TEST(JpegDecode, ReleasesEverythingAndTheStateCanBeUsedAgain)
{
    JpegDecoderState state{};
    // The progressive frame goes first because it needs the coefficient buffer. Anything it left
    // in the state would show in the baseline decode that follows or in the pointers checked after
    // it.
    for (const char* name : {"progressive_422_642x480", "baseline_422_642x480"}) {
        const std::vector<std::uint8_t>& file = TestPicture(name);
        const Decoded decoded = DecodeBgr(file, 0, &state);
        ASSERT_EQ(0, decoded.result) << name;
        EXPECT_EQ(DecodeBgr(file).pixels, decoded.pixels) << name;
        EXPECT_EQ(nullptr, state.coefficients);
        EXPECT_EQ(nullptr, state.mcuRow);
        EXPECT_EQ(nullptr, state.bitReader);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(nullptr, state.components[i]);
            EXPECT_EQ(nullptr, state.dcTables[i].decodeTable);
            EXPECT_EQ(nullptr, state.acTables[i].decodeTable);
        }
    }
}

// Motion-JPEG frames leave their Huffman tables out and rely on the standard ones.
TEST(JpegDecodeFaults, FrameWithoutHuffmanTablesDecodesWithTheStandardOnes)
{
    for (const char* name : {"baseline_422_642x480", "baseline_420_restarts_643x481", "grey_97x61"}) {
        const std::vector<std::uint8_t>& file = TestPicture(name);
        const std::vector<std::uint8_t> stripped = WithoutSegments(file, 0xC4);
        ASSERT_LT(stripped.size(), file.size());
        const Decoded withTables = DecodeBgr(file);
        const Decoded withoutTables = DecodeBgr(stripped);
        EXPECT_EQ(0, withoutTables.result) << name;
        // Equal pixels are possible because these pictures were coded with the standard tables in
        // the first place; a picture with optimised tables could not be used here.
        EXPECT_EQ(withTables.pixels, withoutTables.pixels) << name;
    }
}

// A progressive frame is its every scan: the same coefficients sent progressively give the
// baseline frame's picture.
TEST(JpegDecodeFaults, ProgressiveFrameDecodesEveryScan)
{
    const Decoded baseline = DecodeBgr(TestPicture("baseline_422_642x480"));
    const Decoded progressive = DecodeBgr(TestPicture("progressive_422_642x480"));
    ASSERT_EQ(0, progressive.result);
    // In 4:2:2 the chroma has as many rows as the luminance, so it makes no difference to the
    // pixels that the baseline driver upsamples one MCU row at a time and the progressive one the
    // whole frame.
    EXPECT_EQ(baseline.pixels, progressive.pixels);
}

TEST(JpegDecodeFaults, CmykFrameFailsInsteadOfLeavingTheOutputUnwritten)
{
    const Decoded decoded = DecodeBgr(TestPicture("cmyk_16x16"));
    EXPECT_EQ(1, decoded.result);
    // The size is known from the frame header even though the colour cannot be converted.
    EXPECT_EQ(16, decoded.width);
    EXPECT_EQ(16, decoded.height);
}

TEST(JpegDecodeFaults, LosslessFrameWritesEachSampleAsBlueGreenAndRed)
{
    const int width = 13;
    const int height = 5;
    const std::vector<int> samples = LosslessSamples(width, height);
    const Decoded decoded = DecodeBgr(LosslessFrame(width, height, samples));
    ASSERT_EQ(0, decoded.result);
    ASSERT_EQ(static_cast<std::size_t>(width * height * 3), decoded.pixels.size());
    for (int i = 0; i < width * height; ++i) {
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(samples[static_cast<std::size_t>(i)], decoded.pixels[static_cast<std::size_t>(3 * i + c)])
                << "pixel " << i;
        }
    }
}

// Point transforms shift the output only, and every restart starts the prediction afresh.
TEST(JpegDecodeFaults, LosslessFramesFollowThePredictionRules)
{
    const int width = 21;
    const int height = 9;
    const std::vector<int> samples = LosslessSamples(width, height);
    // The fields are predictor, point transform and restarts. In the frames with restarts each row
    // is coded as a first line from its left neighbours, so a decoder that went on to use
    // predictor 2 or 4 after a marker would give wrong samples.
    const LosslessOptions cases[] = {
        {1, 1, false}, {1, 2, false}, {7, 1, false}, {1, 0, true}, {2, 0, true}, {4, 0, true}, {4, 2, true},
    };
    for (const LosslessOptions& c : cases) {
        const Decoded decoded = DecodeBgr(LosslessFrame(width, height, samples, c));
        ASSERT_EQ(0, decoded.result) << "predictor " << c.predictor << " point transform " << c.pointTransform;
        for (int i = 0; i < width * height; ++i) {
            // The dropped bits come back as zeros: with a point transform of 2 the sample 37 is
            // coded as 9 and decoded as 36.
            const int expected = samples[static_cast<std::size_t>(i)] >> c.pointTransform << c.pointTransform;
            ASSERT_EQ(expected, decoded.pixels[static_cast<std::size_t>(3 * i)])
                << "predictor " << c.predictor << " point transform " << c.pointTransform << " restarts "
                << c.restartEveryRow << " sample " << i % width << "," << i / width;
        }
    }
}

TEST(JpegDecodeFaults, LosslessRestartInsideARowIsRefused)
{
    std::vector<std::uint8_t> file = LosslessFrame(21, 9, LosslessSamples(21, 9), {1, 0, true});
    const std::size_t dri = FindMarker(file, 0xDD);
    // Offset 5 from the marker is the low byte of the interval. With 22 samples to an interval and
    // 21 to a row, the first restart would fall after the first sample of the second row.
    file[dri + 5] = 22;
    EXPECT_EQ(1, DecodeBgr(file).result);
}

// Planar output of a lossless frame: the samples are the Y plane, the chroma planes neutral.
TEST(JpegDecodeFaults, LosslessFrameWritesEveryPlaneOfThePlanarOutput)
{
    const int width = 13;
    const int height = 6;
    const std::vector<int> samples = LosslessSamples(width, height);
    const std::vector<std::uint8_t> file = LosslessFrame(width, height, samples);
    // The 13 x 6 samples take 78 bytes and the chroma the other 39. That is an odd number which
    // two planes of equal size cannot fill, and still the last byte must be 128.
    const int size = width * height * 3 / 2;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) + 8, 0xA5);
    int decodedWidth = 0;
    int decodedHeight = 0;
    JpegDecoderState state{};
    ASSERT_EQ(0, JpegDecode(static_cast<int>(file.size()), file.data(), out.data(), size, &decodedWidth,
                            &decodedHeight, kJpegFormatPlanar420, &state));
    for (int i = 0; i < width * height; ++i) {
        ASSERT_EQ(samples[static_cast<std::size_t>(i)], out[static_cast<std::size_t>(i)]) << "sample " << i;
    }
    for (int i = width * height; i < size; ++i) {
        ASSERT_EQ(128, out[static_cast<std::size_t>(i)]) << "chroma byte " << i - width * height;
    }
    EXPECT_EQ(std::vector<std::uint8_t>(8, 0xA5), std::vector<std::uint8_t>(out.begin() + size, out.end()));
}

TEST(JpegDecodeFaults, ImageEndingBeforeItsFirstScanFails)
{
    // The frame header describes a grey picture of 2 x 2, and the end marker follows it with no
    // scan between. The size is therefore known, but no pixel can be made.
    const std::vector<std::uint8_t> file = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x02, 0x00,
                                            0x02, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9, 0xFF, 0xD9};
    const Decoded decoded = DecodeBgr(file);
    EXPECT_EQ(1, decoded.result);
    EXPECT_EQ(2, decoded.width);
    EXPECT_EQ(2, decoded.height);
    EXPECT_EQ(std::vector<std::uint8_t>(12, 0xA5), decoded.pixels);
}

// Tables of 16-bit precision keep their whole entries, up to the largest the transform's
// 16-bit arithmetic carries; a larger entry refuses the frame.
TEST(JpegDecodeFaults, SixteenBitQuantisationTablesKeepTheirWholeEntries)
{
    for (const char* name : {"grey_97x61", "baseline_422_642x480"}) {
        const std::vector<std::uint8_t>& file = TestPicture(name);
        const std::vector<std::uint8_t> same = WithSixteenBitQuantTables(file, [](int, int entry) { return entry; });
        EXPECT_EQ(DecodeBgr(file).pixels, DecodeBgr(same).pixels) << name;
        // An entry of 100 becomes 556, which needs both bytes. A parser that kept just the low one
        // would read 44 and miss the model.
        ExpectModelEqual(WithSixteenBitQuantTables(file, [](int, int entry) { return 3 * entry + 256; }), name);
        ExpectModelEqual(WithSixteenBitQuantTables(file, [](int k, int entry) { return k == 2 ? 32767 : entry; }),
                         name);
        // The first value is the smallest that no longer fits a signed 16-bit number, the second
        // the largest that the segment can carry.
        for (const int refused : {32768, 65535}) {
            const std::vector<std::uint8_t> tooLarge =
                WithSixteenBitQuantTables(file, [refused](int k, int entry) { return k == 5 ? refused : entry; });
            EXPECT_EQ(1, DecodeBgr(tooLarge).result) << name << " entry " << refused;
        }
    }
}

// One restart interval per MCU row: a damaged interval is concealed and decoding picks up at
// the next marker. The first row after it differs only where the chroma filter reaches into
// the damaged rows above.
TEST(JpegDecodeFaults, DamagedRestartIntervalIsConcealedAndTheRestDecodes)
{
    const std::vector<std::uint8_t>& file = TestPicture("baseline_420_restarts_643x481");
    const std::vector<std::size_t> markers = RestartMarkers(file);
    ASSERT_GT(markers.size(), 10u);
    // The data between the third and the fourth marker is MCU row 3, output rows 48 to 63.
    std::size_t middle = (markers[2] + markers[3]) / 2;
    // The byte must not be 0xFF, follow one, or turn into one when flipped (0xDB ^ 0x24 is 0xFF).
    // Otherwise the damage would make or break a marker or a stuffed byte, not just spoil the
    // coded data.
    while (file[middle] == 0xFF || file[middle - 1] == 0xFF || file[middle] == (0xFF ^ 0x24)) {
        ++middle;
    }
    std::vector<std::uint8_t> flipped = file;
    flipped[middle] ^= 0x24;
    std::vector<std::uint8_t> shortened = file;
    shortened.erase(shortened.begin() + static_cast<std::ptrdiff_t>(middle),
                    shortened.begin() + static_cast<std::ptrdiff_t>(middle + 8));

    const Decoded whole = DecodeBgr(file);
    for (const auto& [name, damaged] : {std::pair{"one byte flipped", flipped}, std::pair{"8 bytes removed", shortened}}) {
        const Decoded decoded = DecodeBgr(damaged);
        ASSERT_EQ(0, decoded.result) << name;
        const std::size_t rowBytes = 643 * 3;
        const auto rows = [&](const Decoded& picture, std::size_t first, std::size_t last) {
            return std::vector<std::uint8_t>(picture.pixels.begin() + static_cast<std::ptrdiff_t>(first * rowBytes),
                                             picture.pixels.begin() + static_cast<std::ptrdiff_t>(last * rowBytes));
        };
        // Row 47, the last one before the damage, is included: it must not depend on the MCU row
        // below it.
        EXPECT_EQ(rows(whole, 0, 48), rows(decoded, 0, 48)) << name;
        EXPECT_NE(rows(whole, 48, 64), rows(decoded, 48, 64)) << name;
        // Row 64 is left out, since its chroma is blended with that of the damaged row above. From
        // row 65 on the pictures must be equal again.
        EXPECT_EQ(rows(whole, 65, 481), rows(decoded, 65, 481)) << name;
    }
}

TEST(JpegDecodeFaults, SizesBeyondTheLimitFailWithoutWriting)
{
    const std::vector<std::uint8_t>& source = TestPicture("baseline_422_642x480");
    struct Case {
        int width;
        int height;
        long long claimedSize;
    };
    // 65535 x 65535 x 3 wraps to a small 32-bit size; 8193 x 8193 is past the pixel limit.
    const Case cases[] = {{65535, 65535, static_cast<int>(static_cast<std::uint32_t>(65535u * 65535u * 3u))},
                          {8193, 8193, 3LL * 8193 * 8193}};
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> file = WithFrameSize(source, c.width, c.height);
        // The real buffer has 64 bytes whatever size is claimed, so the frame must be refused
        // before a row is written.
        std::vector<std::uint8_t> out(64, 0xA5);
        int width = 0;
        int height = 0;
        JpegDecoderState state{};
        EXPECT_EQ(1, JpegDecode(static_cast<int>(file.size()), file.data(), out.data(), static_cast<int>(c.claimedSize),
                                &width, &height, kJpegFormatBgr, &state));
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
        EXPECT_EQ(std::vector<std::uint8_t>(64, 0xA5), out);
    }
}

TEST(JpegDecodeFaults, EndlessProgressiveSequenceEnds)
{
    // The last scan of the frame repeated a thousand times.
    const std::vector<std::uint8_t>& file = TestPicture("progressive_422_642x480");
    std::size_t lastScan = 0;
    for (std::size_t i = 0; i + 1 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xDA) {
            lastScan = i;
        }
    }
    // The end marker is cut off so that the repeated scans still belong to the same frame; a new
    // one is put on after them.
    std::vector<std::uint8_t> endless(file.begin(), file.end() - 2);
    for (int i = 0; i < 1000; ++i) {
        endless.insert(endless.end(), file.begin() + static_cast<std::ptrdiff_t>(lastScan), file.end() - 2);
    }
    endless.push_back(0xFF);
    endless.push_back(0xD9);
    const auto start = std::chrono::steady_clock::now();
    const Decoded decoded = DecodeBgr(endless);
    // The scans beyond the decoder's limit do not make it fail: it still gives a picture and
    // reports success.
    EXPECT_EQ(0, decoded.result);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(JpegDecode, RestartMarkersOutOfOrderDecodeAsInOrder)
{
    const std::vector<std::uint8_t>& file = TestPicture("baseline_420_restarts_643x481");
    std::vector<std::uint8_t> shuffled = file;
    int restarts = 0;
    for (std::size_t i = FindMarker(file, 0xDA); i + 1 < shuffled.size(); ++i) {
        if (shuffled[i] == 0xFF && shuffled[i + 1] >= 0xD0 && shuffled[i + 1] <= 0xD7) {
            // The numbers become 7, 6, 5, 7, 6, 5 and so on, which is in no place the expected
            // order. The decoder has to take a marker by where it stands, not by its number.
            shuffled[i + 1] = static_cast<std::uint8_t>(0xD7 - (restarts++ % 3));
        }
    }
    ASSERT_GT(restarts, 10);
    EXPECT_EQ(DecodeBgr(file).pixels, DecodeBgr(shuffled).pixels);
}

TEST(JpegDecode, DataBreakingOffInMcuRowThreeShowsTheRowsBefore)
{
    // One restart interval per MCU row: the data after the third RST marker is cut.
    const std::vector<std::uint8_t>& file = TestPicture("baseline_420_restarts_643x481");
    std::size_t cut = FindMarker(file, 0xDA);
    // The loop steps once more after the third marker is found, so cut ends on the second byte of
    // that marker. Adding 40 keeps 39 bytes of the data of MCU row 3, and the file then stops
    // without an end marker.
    for (int found = 0; found < 3 && cut < file.size(); ++cut) {
        if (file[cut] == 0xFF && file[cut + 1] >= 0xD0 && file[cut + 1] <= 0xD7) {
            ++found;
        }
    }
    std::vector<std::uint8_t> broken(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut + 40));
    const Decoded whole = DecodeBgr(file);
    const Decoded partial = DecodeBgr(broken);
    ASSERT_EQ(0, partial.result);
    const std::size_t rows = 3 * 16;
    // Just the 48 rows before the break are compared; what the rest of the picture holds is left
    // open.
    EXPECT_TRUE(std::equal(whole.pixels.begin(), whole.pixels.begin() + static_cast<std::ptrdiff_t>(rows * 643 * 3),
                           partial.pixels.begin()));
}

TEST(JpegDecode, DamagedCommittedPicturesReturnSafely)
{
    for (const char* name : {"baseline_422_642x480", "progressive_422_642x480", "baseline_420_restarts_643x481",
                             "grey_97x61", "cmyk_16x16"}) {
        EXPECT_TRUE(DecodeDamagedVersions(TestPicture(name), 60, 60)) << name;
    }
}

TEST(JpegMarkerParser, HeaderModeStopsOnTheFirstScanMarker)
{
    const std::vector<std::uint8_t>& file = TestPicture("grey_97x61");
    JpegDecoderState state{};
    ResetJpegDecoderState(&state);
    AttachJpegBitstream(file.data(), static_cast<std::int32_t>(file.size()), &state);
    JpegHeaderInfo info{};
    ASSERT_EQ(kJpegOk, ReadJpegHeaders(&info, &state));
    // The position rests on the 0xFF of the scan marker itself and not behind it, so that a decode
    // which goes on from here still finds the scan header.
    EXPECT_EQ(static_cast<std::int32_t>(FindMarker(file, 0xDA)), state.position);
    EXPECT_EQ(97, info.width);
    EXPECT_EQ(1, info.componentCount);
    EXPECT_EQ(kColourGrey, info.jpegColour);
    FreeJpegDecoderBuffers(&state);
}

TEST(JpegMarkerParser, SegmentErrors)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> segment;
        JpegError expected;
    };
    // Apart from the DRI case and the one cut short, the length fields agree with what the segment
    // should hold, for example 0x43 = 2 + 65 for one quantisation table. The parser therefore has
    // to find the fault in the content.
    const Case cases[] = {
        {"DQT identifier 4", {0xFF, 0xDB, 0x00, 0x43, 0x04}, kJpegBadQuantSegment},
        {"DRI of length 5", {0xFF, 0xDD, 0x00, 0x05, 0x00, 0x01, 0x00}, kJpegBadSegmentLength},
        {"DHT identifier 4", {0xFF, 0xC4, 0x00, 0x14, 0x04, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7},
         kJpegBadHuffmanTable},
        {"five components", {0xFF, 0xC0, 0x00, 0x17, 0x08, 0x00, 0x10, 0x00, 0x10, 0x05}, kJpegBadFrameSegment},
        {"precision 12", {0xFF, 0xC0, 0x00, 0x0B, 0x0C, 0x00, 0x10, 0x00, 0x10, 0x01, 1, 0x11, 0}, kJpegNotSupported},
        {"grey frame sampled 2x2", {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x10, 0x01, 1, 0x22, 0},
         kJpegBadSamplingFactors},
        {"segment cut short", {0xFF, 0xDB, 0x00}, kJpegBufferTooSmall},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file = {0xFF, 0xD8};
        file.insert(file.end(), c.segment.begin(), c.segment.end());
        // The zeros behind the segment keep the parser from running out of data before it reaches
        // the fault.
        file.insert(file.end(), 80, 0x00);
        if (c.expected == kJpegBufferTooSmall) {
            // For this case the padding is taken off again, and the file ends in the middle of the
            // length field.
            file.resize(2 + c.segment.size());
        }
        JpegDecoderState state{};
        ResetJpegDecoderState(&state);
        AttachJpegBitstream(file.data(), static_cast<std::int32_t>(file.size()), &state);
        EXPECT_EQ(c.expected, ReadJpegHeaders(nullptr, &state)) << c.name;
        FreeJpegDecoderBuffers(&state);
    }
}

TEST(JpegMarkerParser, ColourFromTheApplicationSegments)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint8_t>> segments;
        int count;
        std::int32_t colour;
        std::int32_t jfifPresent;
    };
    // JFIF and the default for three components both give YCbCr, so the colour alone cannot tell
    // whether the 13-byte segment was skipped; jfifPresent does. The last case puts fill bytes, a
    // stray byte and stuffed zeros before the Adobe segment, which must still be found.
    const Case cases[] = {
        {"grey without segments", {}, 1, kColourGrey, 0},
        {"three components without segments", {}, 3, kColourYCbCr, 0},
        {"four components without Adobe", {}, 4, kColourUnspecified, 0},
        {"JFIF of 14 bytes", {Jfif(14)}, 3, kColourYCbCr, 1},
        {"JFIF of 13 bytes is skipped", {Jfif(13)}, 3, kColourYCbCr, 0},
        {"Adobe transform 0", {Adobe(0)}, 3, kColourRgb, 0},
        {"Adobe transform 1 over JFIF", {Jfif(14), Adobe(1)}, 3, kColourYCbCr, 1},
        {"Adobe transform 0 on four", {Adobe(0)}, 4, kColourCmyk, 0},
        {"Adobe transform 2", {Adobe(2)}, 4, kColourYcck, 0},
        {"fill and stuffed bytes between segments", {{0xFF, 0xFF, 0xFF, 0x00, 0x17, 0xFF, 0x00}, Adobe(0)}, 3,
         kColourRgb, 0},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> file = HeadersOnly(c.segments, c.count, c.count);
        JpegDecoderState state{};
        ResetJpegDecoderState(&state);
        AttachJpegBitstream(file.data(), static_cast<std::int32_t>(file.size()), &state);
        JpegHeaderInfo info{};
        EXPECT_EQ(kJpegOk, ReadJpegHeaders(&info, &state)) << c.name;
        EXPECT_EQ(c.colour, info.jpegColour) << c.name;
        EXPECT_EQ(c.jfifPresent, state.jfifPresent) << c.name;
        FreeJpegDecoderBuffers(&state);
    }
}

TEST(JpegMarkerParser, BaselineScanWithoutEveryComponentIsNotSupported)
{
    // The frame declares three components and the scan names one of them. The driver decodes a
    // baseline frame from a single scan, so the parser has to turn this down.
    const std::vector<std::uint8_t> file = HeadersOnly({}, 3, 1);
    JpegDecoderState state{};
    ResetJpegDecoderState(&state);
    AttachJpegBitstream(file.data(), static_cast<std::int32_t>(file.size()), &state);
    EXPECT_EQ(kJpegNotSupported, ReadJpegHeaders(nullptr, &state));
    FreeJpegDecoderBuffers(&state);
}

TEST(JpegMarkerParser, StartAndEndOfImageAloneReadsAsEmpty)
{
    const std::vector<std::uint8_t> file = {0xFF, 0xD8, 0xFF, 0xD9};
    JpegDecoderState state{};
    ResetJpegDecoderState(&state);
    AttachJpegBitstream(file.data(), 4, &state);
    // The fields start at 1 so that the zeros below prove that the call wrote them.
    JpegHeaderInfo info{1, 1, 1, 1, 1, 1};
    EXPECT_EQ(kJpegOk, ReadJpegHeaders(&info, &state));
    EXPECT_EQ(0, info.width);
    EXPECT_EQ(0, info.componentCount);
    FreeJpegDecoderBuffers(&state);
    std::uint8_t out = 0;
    int width = -1;
    int height = -1;
    JpegDecoderState fresh{};
    // A buffer size of 0 would match a picture of no pixels, yet the decode must not count as a
    // success.
    EXPECT_EQ(1, JpegDecode(4, file.data(), &out, 0, &width, &height, kJpegFormatBgr, &fresh));
    EXPECT_EQ(0, width);
}

} // namespace QuillmarkTest
