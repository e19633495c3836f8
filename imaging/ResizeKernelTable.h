#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>

namespace Quillmark::Imaging {

// Element types of the resize, in the order of their slots within a kernel group; 64-bit floats
// have slots of their own after each group's, which the core never selects.
enum class ResizeElementType : std::int32_t {
    U8 = 0,
    U16 = 1,
    F32 = 2,
    S16 = 3,
    F64 = 4,
};

constexpr std::int32_t ResizeElementBytes(ResizeElementType type)
{
    switch (type) {
    case ResizeElementType::U8:
        return 1;
    case ResizeElementType::U16:
    case ResizeElementType::S16:
        return 2;
    case ResizeElementType::F32:
        return 4;
    case ResizeElementType::F64:
        return 8;
    }
    return 1;
}

// The argument lists of the interior kernels that the resize core calls, one per group. Steps
// and offsets count elements; rowOffsets and columnOffsets hold one entry per destination row
// and column of the block (source row x source step, source column x pixel stride); weights and
// work rows are of the group's and the element type's own kind. One-channel kernels are passed
// pixel stride and channel count 0 for the planes of planar images and ignore them.
using ResizeNearestKernel = void(const void* source, void* destination, std::int32_t destinationStep,
                                 std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                 const std::int32_t* columnOffsets, std::int32_t pixelStride);
using ResizeLinearKernel = void(const void* source, void* destination, std::int32_t sourceStep,
                                std::int32_t destinationStep, std::int32_t width, std::int32_t height,
                                const std::int32_t* rowOffsets, const std::int32_t* columnOffsets,
                                const void* rowWeights, const void* columnWeights, void* workRow1, void* workRow2,
                                std::int32_t pixelStride, std::int32_t channels);
using ResizeCubicKernel = void(const void* source, void* destination, std::int32_t sourceStep,
                               std::int32_t destinationStep, std::int32_t width, std::int32_t height,
                               const std::int32_t* rowOffsets, const std::int32_t* columnOffsets,
                               const void* rowWeights, const void* columnWeights, void* workRow1, void* workRow2,
                               void* workRow3, void* workRow4, std::int32_t pixelStride, std::int32_t channels);
using ResizeLanczosKernel = void(const void* source, void* destination, std::int32_t sourceStep,
                                 std::int32_t destinationStep, std::int32_t width, std::int32_t height,
                                 const std::int32_t* rowOffsets, const std::int32_t* columnOffsets,
                                 const void* rowWeights, const void* columnWeights, void* workRow1,
                                 void* workRow2, void* workRow3, void* workRow4, void* workRow5, void* workRow6,
                                 std::int32_t pixelStride, std::int32_t channels);

// The Lanczos-3 kernels that compute the border too, with a top and bottom row and a left and
// right pixel replicated where the source ends: the Lanczos list, then the margins available left
// of column 0 and above row 0 (0, 1, or 2 and more), the source width and height from row and
// column 0, whether no destination row advances by more than one source row, and the pixel
// stride and channel count (interleaved kernels only).
using ResizeClampedLanczosKernel = void(const void* source, void* destination, std::int32_t sourceStep,
                                        std::int32_t destinationStep, std::int32_t width, std::int32_t height,
                                        const std::int32_t* rowOffsets, const std::int32_t* columnOffsets,
                                        const void* rowWeights, const void* columnWeights, void* workRow1,
                                        void* workRow2, void* workRow3, void* workRow4, void* workRow5,
                                        void* workRow6, std::int32_t leftMargin, std::int32_t topMargin,
                                        std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t oneRowStep,
                                        std::int32_t pixelStride, std::int32_t channels);

// One slot: empty until its kernel is part of the library.
using ResizeKernel = std::variant<std::monostate, ResizeNearestKernel*, ResizeLinearKernel*, ResizeCubicKernel*,
                                  ResizeLanczosKernel*, ResizeClampedLanczosKernel*>;

inline constexpr std::size_t kResizeKernelSlots = 65;

// The first slot of each group that the core selects.
enum class ResizeKernelGroup : std::size_t {
    Nearest = 0,
    Linear = 23,
    Cubic = 39,
    Lanczos = 55,
};

// The slot of a group's kernel: the group's first slot plus the element type, plus 4 for one
// channel or a plane of a planar image, and for nearest neighbour plus 8 for four channels.
constexpr std::size_t ResizeKernelSlot(ResizeKernelGroup group, ResizeElementType type, bool oneChannel,
                                       bool fourChannels)
{
    std::size_t slot = static_cast<std::size_t>(group) + static_cast<std::size_t>(type);
    if (oneChannel) {
        slot += 4;
    } else if (fourChannels && group == ResizeKernelGroup::Nearest) {
        slot += 8;
    }
    return slot;
}

using ResizeKernels = std::array<ResizeKernel, kResizeKernelSlots>;

// The interior kernels of the baseline code line, and those for processors with SSSE3 and with
// AVX2, which differ only where a kernel of their own is faster; read-only and the same for the
// whole process.
extern const ResizeKernels ResizeKernelTable;
extern const ResizeKernels ResizeKernelTableSsse3;
extern const ResizeKernels ResizeKernelTableAvx2;

} // namespace Quillmark::Imaging
