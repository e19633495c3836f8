#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace Quillmark {

// A block of bytes owned by a canvas, kept while its size stays the same.
//
// Threads: not shared; its owner guards it.
class PixelBuffer {
public:
    // Keeps the bytes when the size is unchanged, else replaces them with that many bytes of
    // undefined content. False, with the buffer empty, when they cannot be had.
    bool Resize(size_t size)
    {
        if (size == m_size && m_bytes) {
            return true;
        }
        Free();
        if (size == 0) {
            return false;
        }
        m_bytes.reset(new (std::nothrow) uint8_t[size]);
        if (!m_bytes) {
            return false;
        }
        m_size = size;
        return true;
    }

    void Free()
    {
        m_bytes.reset();
        m_size = 0;
    }

    uint8_t* Data() const { return m_bytes.get(); }
    size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }

private:
    std::unique_ptr<uint8_t[]> m_bytes;
    size_t m_size = 0;
};

} // namespace Quillmark
