#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "imaging/AlignedMemory.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

TEST(AlignedMemory, EmptyAndImpossibleSizesGiveNull)
{
    EXPECT_EQ(nullptr, AlignedAlloc(0));
    // A negative 32-bit size as the caller's unsigned size, and sizes whose bookkeeping would
    // wrap size_t.
    EXPECT_EQ(nullptr, AlignedAlloc(static_cast<std::size_t>(-5)));
    EXPECT_EQ(nullptr, AlignedAlloc(std::numeric_limits<std::size_t>::max()));
    EXPECT_EQ(nullptr, AlignedAlloc(std::numeric_limits<std::size_t>::max() - 20));
}

TEST(AlignedMemory, BlocksAreAlignedWritableAndFreedWhole)
{
    // Heap addresses of a 64-bit Linux process lie above 4 GiB: a block whose allocation
    // address were kept in 32 bits would not go back to the heap, and the sanitizer would say so.
    std::vector<void*> blocks;
    for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{31}, std::size_t{32}, std::size_t{33},
                             std::size_t{4096}, std::size_t{100000}, std::size_t{64} << 20}) {
        void* block = AlignedAlloc(size);
        ASSERT_NE(nullptr, block) << size;
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(block) % 32) << size;
        std::memset(block, 0x5A, size);
        blocks.push_back(block);
    }
    for (void* block : blocks) {
        AlignedFree(block);
    }
    AlignedFree(nullptr);
}

TEST(AlignedMemory, AlignPointerRoundsUp)
{
    alignas(64) static unsigned char storage[128];
    EXPECT_EQ(storage, AlignPointer(storage, 32));
    EXPECT_EQ(storage + 32, AlignPointer(storage + 1, 32));
    EXPECT_EQ(storage + 32, AlignPointer(storage + 31, 32));
    EXPECT_EQ(storage + 32, AlignPointer(storage + 32, 32));
    EXPECT_EQ(storage + 16, AlignPointer(storage + 9, 16));
}

TEST(AlignedMemory, CheckedByteCountRefusesWhatWouldWrap)
{
    EXPECT_EQ(921600u, CheckedByteCount({640, 480, 3}));
    EXPECT_EQ(0u, CheckedByteCount({640, 0, 3}));
    EXPECT_EQ(0u, CheckedByteCount({-1, 480}));
    // 65535 x 65535 x 3 wraps to a small positive number in 32 bits.
    EXPECT_EQ(0u, CheckedByteCount({65535, 65535, 3}));
    EXPECT_EQ(std::size_t{65535} * 65535 * 3, CheckedByteCount({65535, 65535, 3}, INT64_MAX));
    EXPECT_EQ(0u, CheckedByteCount({INT64_MAX, 2}, INT64_MAX));
    EXPECT_EQ(static_cast<std::size_t>(INT32_MAX), CheckedByteCount({INT32_MAX}));
    EXPECT_EQ(0u, CheckedByteCount({INT32_MAX, 1, 2}));
}

} // namespace QuillmarkTest
