/*
 * Walks the markers of a JPEG file and decodes every Huffman scan it meets into the coefficient
 * planes of a CoefficientImage. Table, frame and restart segments update state that outlives them,
 * and each scan is decoded with whatever that state holds when its SOS arrives, so the segments
 * must be taken in file order. Within a scan the library's block primitives share one position,
 * marker and bit buffer, kept in a ScanState. When the scan is done, its end offset tells the
 * marker reader where to go on.
 */
#include "imaging/tests/ScanDecoder.h"

#include <array>
#include <cstring>

#include "imaging/EntropyDecoding.h"
#include "imaging/JpegTables.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// A cursor over the whole file. Has tests a range without moving; the other methods advance
// position.
struct Reader {
    const std::vector<std::uint8_t>& file;
    std::size_t position = 0;

    bool Has(std::size_t count) const
    {
        return position + count <= file.size();
    }
    int Byte()
    {
        return file[position++];
    }
    int Word()
    {
        // The high byte is read in a statement of its own, because the operands of | may be
        // evaluated in either order.
        const int high = Byte();
        return (high << 8) | Byte();
    }
    // The code of the next marker, skipping anything before it; -1 at the end.
    int NextMarker()
    {
        while (position + 1 < file.size()) {
            // FF 00 is a stuffed data byte and FF FF is fill, so neither counts as a marker. For
            // FF FF D8 the first FF is stepped over and the pair FF D8 matches, leaving position
            // just after D8.
            if (file[position] == 0xFF && file[position + 1] != 0x00 && file[position + 1] != 0xFF) {
                position += 2;
                return file[position - 1];
            }
            ++position;
        }
        return -1;
    }
};

// One component of a scan header, with its names resolved to indexes: plane into image.planes, the
// two tables into the shared array of eight, where acTable already includes the offset of 4.
struct ScanComponent {
    int plane;
    int dcTable;
    int acTable;
};

// The state that the block primitives carry from one block to the next. Positions count from the
// first entropy-coded byte, not from the start of the file, and the file's bytes are borrowed, so
// the vector must outlive this object unchanged.
class ScanState {
public:
    ScanState(const std::vector<std::uint8_t>& file, std::size_t start)
        : m_data(file.data() + start), m_size(static_cast<std::int32_t>(file.size() - start))
    {
        ResetBitReaderState(&m_bits);
    }

    const std::uint8_t* data() const { return m_data; }
    std::int32_t size() const { return m_size; }
    std::int32_t* position() { return &m_position; }
    std::int32_t* marker() { return &m_marker; }
    BitReaderState* bits() { return &m_bits; }

    // The decoder's restart: buffered bits and predictors dropped, the RSTn passed.
    void Restart(std::array<std::int16_t, 4>& predictors)
    {
        ResetBitReaderState(&m_bits);
        predictors.fill(0);
        // With no marker stored yet, the position is still before the RSTn: walk to it and step
        // over its two bytes. With one stored, the position is taken to be past it already.
        if (m_marker == 0) {
            while (m_position + 1 < m_size &&
                   !(m_data[m_position] == 0xFF && m_data[m_position + 1] != 0 && m_data[m_position + 1] != 0xFF)) {
                ++m_position;
            }
            m_position += 2;
        }
        m_marker = 0;
    }

    // Where the marker reader goes on after the scan.
    std::size_t EndOffset() const
    {
        // A stored marker has been passed, so go back two bytes and let NextMarker find it again;
        // otherwise the DHT, SOS or EOI that ended the scan would be lost.
        return static_cast<std::size_t>(m_marker != 0 ? m_position - 2 : m_position);
    }

private:
    const std::uint8_t* m_data;
    std::int32_t m_size;
    std::int32_t m_position = 0;
    std::int32_t m_marker = 0;
    BitReaderState m_bits{};
};

// Rounds up for a >= 0 and b > 0: CeilDiv(17, 16) is 32 / 16 = 2, CeilDiv(16, 16) is 31 / 16 = 1.
int CeilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

} // namespace

// Planes are appended to image, so it should come in empty. On an error the planes and tables read
// so far stay in it.
std::string DecodeCoefficients(const std::vector<std::uint8_t>& file, CoefficientImage& image)
{
    Reader reader{file};
    if (reader.NextMarker() != 0xD8) {
        return "no SOI";
    }
    // DC tables at 0 to 3, AC tables at 4 to 7. They persist between scans, and a later DHT
    // replaces just the entries it names.
    std::array<HuffmanDecodeTable, 8> tables{};
    bool progressive = false;
    int restartInterval = 0;
    int hMax = 1;
    int vMax = 1;
    int mcusWide = 0;
    int mcusHigh = 0;
    for (;;) {
        const int marker = reader.NextMarker();
        // The end of the data counts as an EOI, so a file that stops after its last scan still
        // succeeds if a frame was seen.
        if (marker < 0 || marker == 0xD9) {
            return image.planes.empty() ? "no frame" : "";
        }
        // RSTn markers stand alone; reading a length after one would take entropy-coded bytes for
        // a segment.
        if (marker >= 0xD0 && marker <= 0xD7) {
            continue;
        }
        if (!reader.Has(2)) {
            return "segment past the end";
        }
        const std::size_t segmentStart = reader.position;
        const int length = reader.Word();
        // The length includes its own two bytes, hence the start taken before Word.
        const std::size_t segmentEnd = segmentStart + static_cast<std::size_t>(length);
        if (segmentEnd > file.size()) {
            return "segment past the end";
        }
        if (marker == 0xC4) {
            // One DHT segment may hold several tables, each with 16 counts and then as many values
            // as the counts add up to.
            while (reader.position < segmentEnd) {
                const int classAndId = reader.Byte();
                std::uint8_t counts[16];
                int total = 0;
                for (std::uint8_t& count : counts) {
                    count = static_cast<std::uint8_t>(reader.Byte());
                    total += count;
                }
                std::uint8_t values[256] = {};
                for (int i = 0; i < total; ++i) {
                    values[i] = static_cast<std::uint8_t>(reader.Byte());
                }
                // The high nibble is the class and the low bits the id: 0x11 is AC table 1 and
                // goes to index 4 + 1 = 5.
                const int index = ((classAndId >> 4) != 0 ? 4 : 0) + (classAndId & 3);
                if (BuildHuffmanDecodeTable(counts, values, &tables[static_cast<std::size_t>(index)]) != kStatusOk) {
                    return "bad DHT";
                }
            }
        } else if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            progressive = marker == 0xC2;
            image.progressive = progressive;
            // The sample precision is read only to step over it.
            reader.Byte();
            image.height = reader.Word();
            image.width = reader.Word();
            const int count = reader.Byte();
            for (int c = 0; c < count; ++c) {
                CoefficientPlane plane;
                plane.id = reader.Byte();
                const int sampling = reader.Byte();
                // Sampling 0x21 means h = 2 and v = 1.
                plane.h = sampling >> 4;
                plane.v = sampling & 15;
                plane.quantSelector = reader.Byte() & 3;
                hMax = std::max(hMax, plane.h);
                vMax = std::max(vMax, plane.v);
                image.planes.push_back(plane);
            }
            // The grid needs the largest factors of all components, so it is laid out only after
            // the loop above.
            mcusWide = CeilDiv(image.width, 8 * hMax);
            mcusHigh = CeilDiv(image.height, 8 * vMax);
            for (CoefficientPlane& plane : image.planes) {
                // For width 17 and hMax 2 there are 2 MCUs across. A plane with h = 2 has 17
                // samples, so 3 blocks of 4 stored; one with h = 1 has 9 samples, so 2 blocks of 2
                // stored.
                plane.blocksWide = CeilDiv(CeilDiv(image.width * plane.h, hMax), 8);
                plane.blocksHigh = CeilDiv(CeilDiv(image.height * plane.v, vMax), 8);
                plane.storedWide = mcusWide * plane.h;
                plane.storedHigh = mcusHigh * plane.v;
                // Coefficients that no scan supplies stay 0, and later progressive scans build on
                // what earlier ones left here.
                plane.coefficients.assign(static_cast<std::size_t>(plane.storedWide) * plane.storedHigh * 64, 0);
            }
        } else if (marker == 0xDB) {
            while (reader.position < segmentEnd) {
                const int precisionAndId = reader.Byte();
                auto& table = image.quantTables[static_cast<std::size_t>(precisionAndId & 3)];
                for (int k = 0; k < 64; ++k) {
                    const int value = (precisionAndId >> 4) != 0 ? reader.Word() : reader.Byte();
                    // The file lists entries in zigzag order; the table is kept in natural order.
                    table[JpegNaturalOrder[static_cast<std::size_t>(k)]] = static_cast<std::uint16_t>(value);
                }
            }
        } else if (marker == 0xDD) {
            // An interval of 0 turns restarts off.
            restartInterval = reader.Word();
        } else if (marker == 0xDA) {
            const int count = reader.Byte();
            std::vector<ScanComponent> components;
            for (int c = 0; c < count; ++c) {
                const int id = reader.Byte();
                const int selectors = reader.Byte();
                int plane = -1;
                for (std::size_t p = 0; p < image.planes.size(); ++p) {
                    if (image.planes[p].id == id) {
                        plane = static_cast<int>(p);
                    }
                }
                if (plane < 0) {
                    return "scan names an unknown component";
                }
                components.push_back({plane, selectors >> 4, 4 + (selectors & 3)});
            }
            const int ss = reader.Byte();
            const int se = reader.Byte();
            const int approximation = reader.Byte();
            const int ah = approximation >> 4;
            const int al = approximation & 15;

            // Entropy-coded data begins right after the SOS header. Every scan starts with an
            // empty bit buffer and zero predictors.
            ScanState scan(file, segmentEnd);
            std::array<std::int16_t, 4> predictors{};
            // Chooses the primitive for the kind of scan. In a progressive frame ss == 0 marks a
            // DC scan, and ah == 0 the first pass over its bits, a non-zero ah a refinement. DC
            // refinement takes neither a table nor a predictor.
            const auto decodeBlock = [&](const ScanComponent& component, std::int16_t* block) {
                const HuffmanDecodeTable* dc = &tables[static_cast<std::size_t>(component.dcTable)];
                const HuffmanDecodeTable* ac = &tables[static_cast<std::size_t>(component.acTable)];
                std::int16_t* predictor = &predictors[static_cast<std::size_t>(component.plane)];
                if (!progressive) {
                    return DecodeBlockBaseline(scan.data(), scan.size(), scan.position(), block, predictor,
                                               scan.marker(), dc, ac, scan.bits());
                }
                if (ss == 0) {
                    return ah == 0 ? DecodeBlockDcFirst(scan.data(), scan.size(), scan.position(), block, predictor,
                                                        scan.marker(), al, dc, scan.bits())
                                   : DecodeBlockDcRefine(scan.data(), scan.size(), scan.position(), block,
                                                         scan.marker(), al, scan.bits());
                }
                return ah == 0 ? DecodeBlockAcFirst(scan.data(), scan.size(), scan.position(), block, scan.marker(),
                                                    ss, se, al, ac, scan.bits())
                               : DecodeBlockAcRefine(scan.data(), scan.size(), scan.position(), block, scan.marker(),
                                                     ss, se, al, ac, scan.bits());
            };

            int untilRestart = restartInterval;
            // Runs before each unit, so no restart is looked for after the last one. With an
            // interval of 4 the counter goes 3, 2, 1, 0 over units 0 to 3, and unit 4 finds 0 and
            // restarts first.
            const auto beforeUnit = [&]() {
                if (restartInterval != 0) {
                    if (untilRestart == 0) {
                        scan.Restart(predictors);
                        untilRestart = restartInterval;
                    }
                    --untilRestart;
                }
            };
            // A scan of one component has single blocks as its units and covers only the blocks
            // that hold samples, not the padding of the stored grid.
            if (count == 1) {
                CoefficientPlane& plane = image.planes[static_cast<std::size_t>(components[0].plane)];
                for (int row = 0; row < plane.blocksHigh; ++row) {
                    for (int column = 0; column < plane.blocksWide; ++column) {
                        beforeUnit();
                        const PrimitiveStatus status = decodeBlock(components[0], plane.Block(row, column));
                        if (status != kStatusOk) {
                            return "block " + std::to_string(row) + "," + std::to_string(column) + " of a scan: " +
                                   std::to_string(status);
                        }
                    }
                }
            } else {
                // An interleaved scan codes whole MCUs, padding included: v rows of h blocks for
                // each component in turn. With h = 2, MCU column 3 fills block columns 6 and 7.
                for (int mcuRow = 0; mcuRow < mcusHigh; ++mcuRow) {
                    for (int mcuColumn = 0; mcuColumn < mcusWide; ++mcuColumn) {
                        beforeUnit();
                        for (const ScanComponent& component : components) {
                            CoefficientPlane& plane = image.planes[static_cast<std::size_t>(component.plane)];
                            for (int y = 0; y < plane.v; ++y) {
                                for (int x = 0; x < plane.h; ++x) {
                                    const PrimitiveStatus status = decodeBlock(
                                        component, plane.Block(mcuRow * plane.v + y, mcuColumn * plane.h + x));
                                    if (status != kStatusOk) {
                                        return "MCU " + std::to_string(mcuRow) + "," + std::to_string(mcuColumn) +
                                               ": " + std::to_string(status);
                                    }
                                }
                            }
                        }
                    }
                }
            }
            // The end offset counts from segmentEnd, where the scan's data began. The continue
            // keeps the assignment below from moving back to that point.
            reader.position = segmentEnd + scan.EndOffset();
            continue;
        }
        // Go to the declared end however much was read, which also passes over segments of other
        // kinds.
        reader.position = segmentEnd;
    }
}

} // namespace QuillmarkTest
