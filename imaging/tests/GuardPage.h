#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QUILLMARK_TEST_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define QUILLMARK_TEST_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define QUILLMARK_TEST_POISON(address, size) ((void)(address), (void)(size))
#define QUILLMARK_TEST_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace QuillmarkTest {

// Pages of memory followed by one that cannot be touched, to place a buffer right before it:
// an access past the buffer's end faults. A start that must lie a given distance past a 16-byte
// boundary leaves up to 15 bytes between the buffer and the guard page; those are filled with a
// known byte and, under AddressSanitizer, poisoned, so that touching them is caught too. Used by
// one test thread.
class GuardPageBuffer {
public:
    static constexpr std::uint8_t kFill = 0x5A;

    explicit GuardPageBuffer(std::size_t capacity)
    {
        m_pageSize = PageSize();
        m_usable = (capacity + 16 + m_pageSize - 1) / m_pageSize * m_pageSize;
#ifdef _WIN32
        m_base = static_cast<std::uint8_t*>(
            VirtualAlloc(nullptr, m_usable + m_pageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD previous = 0;
        if (m_base == nullptr || !VirtualProtect(m_base + m_usable, m_pageSize, PAGE_NOACCESS, &previous)) {
            throw std::runtime_error("guard page");
        }
#else
        void* mapping = mmap(nullptr, m_usable + m_pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED || mprotect(static_cast<std::uint8_t*>(mapping) + m_usable, m_pageSize, PROT_NONE) != 0) {
            throw std::runtime_error("guard page");
        }
        m_base = static_cast<std::uint8_t*>(mapping);
#endif
    }

    ~GuardPageBuffer()
    {
        QUILLMARK_TEST_UNPOISON(m_base, m_usable);
#ifdef _WIN32
        VirtualFree(m_base, 0, MEM_RELEASE);
#else
        munmap(m_base, m_usable + m_pageSize);
#endif
    }

    GuardPageBuffer(const GuardPageBuffer&) = delete;
    GuardPageBuffer& operator=(const GuardPageBuffer&) = delete;

    // size bytes starting startOffset (0 to 15) past a 16-byte boundary, as close to the guard
    // page as that allows; every usable byte is set to kFill first.
    std::uint8_t* Place(std::size_t size, std::size_t startOffset)
    {
        QUILLMARK_TEST_UNPOISON(m_base, m_usable);
        std::memset(m_base, kFill, m_usable);
        std::uint8_t* const guard = m_base + m_usable;
        std::uint8_t* start = guard - size;
        start -= (reinterpret_cast<std::uintptr_t>(start) - startOffset) & 15;
        m_start = start;
        m_end = start + size;
        QUILLMARK_TEST_POISON(m_end, static_cast<std::size_t>(guard - m_end));
        return start;
    }

    // Whether the bytes between the placed buffer and the guard page still hold kFill.
    bool TailIntact() const
    {
        QUILLMARK_TEST_UNPOISON(m_end, static_cast<std::size_t>(m_base + m_usable - m_end));
        bool intact = true;
        for (const std::uint8_t* p = m_end; p < m_base + m_usable; ++p) {
            intact = intact && *p == kFill;
        }
        QUILLMARK_TEST_POISON(m_end, static_cast<std::size_t>(m_base + m_usable - m_end));
        return intact;
    }

    // Whether every usable byte outside the placed buffer, before it and after it, still holds kFill.
    bool OutsideIntact() const
    {
        for (const std::uint8_t* p = m_base; p < m_start; ++p) {
            if (*p != kFill) {
                return false;
            }
        }
        return TailIntact();
    }

private:
    static std::size_t PageSize()
    {
#ifdef _WIN32
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
#else
        return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
    }

    std::size_t m_pageSize = 0;
    std::size_t m_usable = 0;
    std::uint8_t* m_base = nullptr;
    std::uint8_t* m_start = nullptr;
    std::uint8_t* m_end = nullptr;
};

} // namespace QuillmarkTest
