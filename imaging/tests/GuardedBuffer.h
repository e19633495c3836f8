#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QuillmarkTest {

// A region of a buffer with guard bytes on both sides, placed at a chosen offset from a
// 64-byte boundary, so that a test can tell whether an operation wrote outside the region.
class GuardedBuffer {
public:
    static constexpr std::size_t kGuard = 64;
    static constexpr std::uint8_t kGuardByte = 0xA5;

    GuardedBuffer(std::size_t size, std::size_t alignment)
    {
        Reset(size, alignment);
    }

    // Makes the buffer anew for another region, every byte back at the guard value; keeps the
    // storage when it is large enough, for tests that go through many regions.
    void Reset(std::size_t size, std::size_t alignment)
    {
        m_storage.assign(size + 3 * kGuard + 64, kGuardByte);
        const auto base = reinterpret_cast<std::uintptr_t>(m_storage.data()) + kGuard;
        const std::size_t lead = ((64 - (base & 63)) & 63) + alignment;
        m_offset = kGuard + lead;
        m_size = size;
    }

    std::uint8_t* data()
    {
        return m_storage.data() + m_offset;
    }

    std::size_t size() const
    {
        return m_size;
    }

    // True when every byte outside the region still holds the guard value.
    bool GuardsIntact() const
    {
        for (std::size_t i = 0; i < m_offset; ++i) {
            if (m_storage[i] != kGuardByte) {
                return false;
            }
        }
        for (std::size_t i = m_offset + m_size; i < m_storage.size(); ++i) {
            if (m_storage[i] != kGuardByte) {
                return false;
            }
        }
        return true;
    }

private:
    std::vector<std::uint8_t> m_storage;
    std::size_t m_offset = 0;
    std::size_t m_size = 0;
};

} // namespace QuillmarkTest
