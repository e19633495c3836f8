#pragma once

// Places the buffers of a plain kernel's call each right before a page that cannot be touched, at
// an element offset from a 16-byte boundary, so that a test sees whether the call touched
// anything outside its elements: a read or write past a buffer's end faults, and the bytes before
// the buffer and between its end and the guard page are checked after the call (and poisoned for
// AddressSanitizer). Used by one test thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/tests/GuardPage.h"

namespace QuillmarkTest {

class PlacedBuffers {
public:
    // The buffers of round r: the k-th buffer placed starts (r + 3k) mod 16 elements past a 16-byte
    // boundary, modulo 16 bytes, so that each keeps its type's own alignment and no more, and over
    // rounds 0 to 15 every buffer of a call takes every offset.
    explicit PlacedBuffers(std::size_t round)
        : m_round(round)
    {
    }

    // A copy of count values at the next buffer's offset.
    template <class T>
    T* Place(const T* values, std::size_t count)
    {
        const std::size_t offset = (m_round + 3 * m_buffers.size()) % 16;
        const std::size_t bytes = count * sizeof(T);
        m_buffers.push_back(std::make_unique<GuardPageBuffer>(std::max<std::size_t>(bytes, 1)));
        std::uint8_t* start = m_buffers.back()->Place(bytes, (offset * sizeof(T)) & 15);
        if (bytes != 0) {
            std::memcpy(start, values, bytes);
        }
        return reinterpret_cast<T*>(start);
    }

    template <class T>
    T* Place(const std::vector<T>& values)
    {
        return Place(values.data(), values.size());
    }

    // Whether every byte around every placed buffer kept its fill.
    bool Intact() const
    {
        return std::all_of(m_buffers.begin(), m_buffers.end(),
                           [](const std::unique_ptr<GuardPageBuffer>& buffer) { return buffer->OutsideIntact(); });
    }

private:
    std::size_t m_round;
    std::vector<std::unique_ptr<GuardPageBuffer>> m_buffers;
};

} // namespace QuillmarkTest
