#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "imaging/EntropyDecoding.h"

namespace QuillmarkTest {

// The 16 counts and the values of a DHT table.
struct DhtTable {
    std::array<std::uint8_t, 16> counts{};
    std::array<std::uint8_t, 256> values{};

    int Total() const
    {
        int total = 0;
        for (std::uint8_t count : counts) {
            total += count;
        }
        return total;
    }

    Quillmark::Imaging::HuffmanDecodeTable Build() const
    {
        Quillmark::Imaging::HuffmanDecodeTable table{};
        Quillmark::Imaging::BuildHuffmanDecodeTable(counts.data(), values.data(), &table);
        return table;
    }

    // Symbol to (code, length), canonical as T.81 Annex C assigns them.
    std::map<int, std::pair<std::uint32_t, int>> Codes() const
    {
        std::map<int, std::pair<std::uint32_t, int>> codes;
        std::uint32_t code = 0;
        int index = 0;
        for (int length = 1; length <= 16; ++length) {
            for (int i = 0; i < counts[static_cast<std::size_t>(length - 1)]; ++i) {
                codes[values[static_cast<std::size_t>(index++)]] = {code++, length};
            }
            code <<= 1;
        }
        return codes;
    }
};

// A prefix code over the given symbols (at most 256) with random code lengths; no code is
// all ones.
inline DhtTable RandomDhtTable(std::mt19937& random, std::vector<int> symbols)
{
    std::shuffle(symbols.begin(), symbols.end(), random);
    DhtTable spec;
    // Free code space in units of 2^-16, one unit kept back for the all-ones code.
    std::int64_t space = 65536 - 1;
    std::size_t placed = 0;
    for (int length = 1; length <= 16 && placed < symbols.size(); ++length) {
        const std::int64_t unit = std::int64_t{1} << (16 - length);
        const std::int64_t room = space / unit;
        const std::int64_t left = static_cast<std::int64_t>(symbols.size() - placed);
        std::int64_t count = std::min(room, left);
        if (length < 16 && count > 0) {
            count = std::uniform_int_distribution<std::int64_t>(0, count)(random);
        }
        spec.counts[static_cast<std::size_t>(length - 1)] = static_cast<std::uint8_t>(count);
        for (std::int64_t i = 0; i < count; ++i) {
            spec.values[placed] = static_cast<std::uint8_t>(symbols[placed]);
            ++placed;
        }
        space -= count * unit;
    }
    // Symbols that did not fit are left out of the table.
    return spec;
}

// Writes entropy-coded data: bits most significant first, 0xFF followed by a stuffed 0x00.
class BitWriter {
public:
    void Put(std::uint32_t bits, int length)
    {
        for (int i = length - 1; i >= 0; --i) {
            m_byte = static_cast<std::uint8_t>((m_byte << 1) | ((bits >> i) & 1));
            if (++m_bits == 8) {
                Emit();
            }
        }
    }

    // Fills the last byte with 1 bits.
    void Flush()
    {
        while (m_bits != 0) {
            Put(1, 1);
        }
    }

    void Marker(std::uint8_t code)
    {
        Flush();
        bytes.push_back(0xFF);
        bytes.push_back(code);
    }

    std::vector<std::uint8_t> bytes;

private:
    void Emit()
    {
        bytes.push_back(m_byte);
        if (m_byte == 0xFF) {
            bytes.push_back(0x00);
        }
        m_byte = 0;
        m_bits = 0;
    }

    std::uint8_t m_byte = 0;
    int m_bits = 0;
};

// The raw bits of value in size category s (T.81 F.1.2.1).
inline std::uint32_t MagnitudeBits(int value, int s)
{
    return static_cast<std::uint32_t>(value < 0 ? value + (1 << s) - 1 : value) & ((1u << s) - 1);
}

inline int SizeCategory(int value)
{
    int magnitude = value < 0 ? -value : value;
    int s = 0;
    while (magnitude != 0) {
        ++s;
        magnitude >>= 1;
    }
    return s;
}

} // namespace QuillmarkTest
