#include "imaging/ResizeCore.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <variant>

#include "imaging/AlignedMemory.h"
#include "imaging/ElementPrimitives.h"
#include "imaging/ResizeBorderLinear.h"

namespace Quillmark::Imaging {

namespace {

// What the linear mode uses of each element type: Q14 weights and 16-bit work rows for 8-bit
// data, float fractions and float work rows for the others.
template <class Element>
struct LinearPasses;

template <>
struct LinearPasses<std::uint8_t> {
    using Weight = std::int16_t;
    using Work = std::int16_t;
    static constexpr auto Border = &ResizeBorderLinearU8Ch3Or4;
    static constexpr auto BorderPlane = &ResizeBorderLinearU8Ch1;
};

template <>
struct LinearPasses<std::uint16_t> {
    using Weight = float;
    using Work = float;
    static constexpr auto Border = &ResizeBorderLinearU16Ch3Or4;
    static constexpr auto BorderPlane = &ResizeBorderLinearU16Ch1;
};

template <>
struct LinearPasses<std::int16_t> {
    using Weight = float;
    using Work = float;
    static constexpr auto Border = &ResizeBorderLinearS16Ch3Or4;
    static constexpr auto BorderPlane = &ResizeBorderLinearS16Ch1;
};

template <>
struct LinearPasses<float> {
    using Weight = float;
    using Work = float;
    static constexpr auto Border = &ResizeBorderLinearF32Ch3Or4;
    static constexpr auto BorderPlane = &ResizeBorderLinearF32Ch1;
};

std::uint8_t* AlignUp(void* pointer, std::int32_t alignment)
{
    return static_cast<std::uint8_t*>(AlignPointer(pointer, alignment));
}

struct SourceTap {
    double position;
    std::int32_t index; // floor(position)
    double fraction;
};

// The source tap of a destination column or row whose centre maps to position. The geometry
// check keeps positions within half a pixel of the source; only factors so extreme that the
// mapping loses its precision reach further, and such taps stay on the edge pixels.
SourceTap LocateSourceTap(double position, std::int32_t size)
{
    if (!(position >= -1.0)) {
        position = -1.0;
    } else if (position > size) {
        position = size;
    }
    const double whole = std::floor(position);
    return {position, static_cast<std::int32_t>(std::min(whole, size - 1.0)), position - whole};
}

std::int16_t Q14Weight(double fraction)
{
    return static_cast<std::int16_t>(std::trunc(fraction * 16384 + 1e-7));
}

// One linear resize: its tables in the work buffer, its border counts and its passes. Lives for
// one call, on the caller's thread.
template <class Element>
class LinearResize {
public:
    using Passes = LinearPasses<Element>;
    using Weight = typename Passes::Weight;
    using Work = typename Passes::Work;
    static constexpr bool kFixedPoint = std::is_same_v<Weight, std::int16_t>;

    LinearResize(ImageSize sourceSize, std::int32_t sourceStep, std::int32_t destinationStep,
                 const ResizeGeometry& geometry, void* workBuffer, const ResizePixelLayout& layout)
        : m_sourceSize(sourceSize),
          m_sourceStep(sourceStep / static_cast<std::int32_t>(sizeof(Element))),
          m_destinationStep(destinationStep / static_cast<std::int32_t>(sizeof(Element))),
          m_geometry(geometry),
          m_layout(layout),
          m_oneChannel(layout.planar || layout.channels == 1),
          m_columnStride(m_oneChannel ? 1 : layout.pixelStride)
    {
        const std::int32_t w = geometry.width;
        const std::int32_t h = geometry.height;
        std::uint8_t* base = AlignUp(workBuffer, 16);
        m_columnOffsets = reinterpret_cast<std::int32_t*>(base);
        m_rowOffsets = reinterpret_cast<std::int32_t*>(base + ((4 * static_cast<std::size_t>(w) + 15) & ~std::size_t{15}));
        m_columnWeights = reinterpret_cast<Weight*>(AlignUp(m_rowOffsets + h, 32));
        m_rowWeights = reinterpret_cast<Weight*>(AlignUp(m_columnWeights + (kFixedPoint ? 2 * w : w), 32));
        m_workRow1 = reinterpret_cast<Work*>(AlignUp(m_rowWeights + h, 32));
    }

    void Run(const void* source, void* destination, ResizeLinearKernel* interior)
    {
        BuildColumns();
        BuildRows();
        const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(m_geometry.firstRow) * m_destinationStep +
                                     static_cast<std::ptrdiff_t>(m_geometry.firstColumn) * m_columnStride;
        ForEachPlane(source, destination, [&](const Element* src, Element* dst, bool plane) {
            Border(src, dst + start, plane);
        });
        DropBorderWeights();

        const std::int32_t interiorWidth = m_geometry.width - m_left - m_right;
        const std::int32_t interiorHeight = m_geometry.height - m_top - m_bottom;
        if (interiorWidth <= 0 || interiorHeight <= 0) {
            return;
        }
        const std::size_t rowValues =
            static_cast<std::size_t>(interiorWidth) * (m_oneChannel ? 1 : static_cast<std::size_t>(m_layout.channels));
        // 8-bit work rows of interleaved pixels need only 16-byte alignment.
        Work* workRow2 = reinterpret_cast<Work*>(AlignUp(m_workRow1 + rowValues, kFixedPoint && !m_oneChannel ? 16 : 32));
        const std::ptrdiff_t interiorStart = start + static_cast<std::ptrdiff_t>(m_top) * m_destinationStep +
                                             static_cast<std::ptrdiff_t>(m_left) * m_columnStride;
        ForEachPlane(source, destination, [&](const Element* src, Element* dst, bool plane) {
            interior(src, dst + interiorStart, m_sourceStep, m_destinationStep, interiorWidth, interiorHeight,
                     m_rowOffsets + m_top, m_columnOffsets + m_left, m_rowWeights, m_columnWeights, m_workRow1,
                     workRow2, plane ? 0 : m_layout.pixelStride, plane ? 0 : m_layout.channels);
        });
    }

private:
    template <class Action>
    void ForEachPlane(const void* source, void* destination, Action action) const
    {
        if (!m_layout.planar) {
            action(static_cast<const Element*>(source), static_cast<Element*>(destination), false);
            return;
        }
        const auto* sourcePlanes = static_cast<const void* const*>(source);
        auto* const* destinationPlanes = static_cast<void* const*>(destination);
        const int planes = m_layout.channels == 4 ? 4 : 3;
        for (int p = 0; p < planes; ++p) {
            action(static_cast<const Element*>(sourcePlanes[p]), static_cast<Element*>(destinationPlanes[p]), true);
        }
    }

    void BuildColumns()
    {
        const double bias = m_geometry.xOffset - 0.5;
        for (std::int32_t j = 0; j < m_geometry.width; ++j) {
            const double x = static_cast<double>(m_geometry.firstColumn) + j;
            const SourceTap tap = LocateSourceTap((x + 0.5) * m_geometry.inverseXFactor + bias, m_sourceSize.width);
            m_columnOffsets[j] = tap.index * m_columnStride;
            if constexpr (kFixedPoint) {
                const std::int16_t f = Q14Weight(tap.fraction);
                m_columnWeights[2 * j] = static_cast<std::int16_t>(16384 - f);
                m_columnWeights[2 * j + 1] = f;
            } else {
                m_columnWeights[j] = static_cast<float>(tap.fraction);
            }
            m_left += tap.position < 0 ? 1 : 0;
            m_right += tap.position >= m_sourceSize.width - 1 ? 1 : 0;
        }
    }

    void BuildRows()
    {
        const double bias = m_geometry.yOffset - 0.5;
        for (std::int32_t k = 0; k < m_geometry.height; ++k) {
            const double y = static_cast<double>(m_geometry.firstRow) + k;
            const SourceTap tap = LocateSourceTap((y + 0.5) * m_geometry.inverseYFactor + bias, m_sourceSize.height);
            m_rowOffsets[k] = static_cast<std::int32_t>(std::int64_t{tap.index} * m_sourceStep);
            if constexpr (kFixedPoint) {
                m_rowWeights[k] = Q14Weight(tap.fraction);
            } else {
                m_rowWeights[k] = static_cast<float>(tap.fraction);
            }
            m_top += tap.position < 0 ? 1 : 0;
            m_bottom += tap.position >= m_sourceSize.height - 1 ? 1 : 0;
        }
    }

    void Border(const Element* src, Element* dst, bool plane) const
    {
        if (plane || m_layout.channels == 1) {
            Passes::BorderPlane(src, dst, m_sourceStep, m_destinationStep, m_sourceSize.width, m_sourceSize.height,
                                m_geometry.width, m_geometry.height, m_rowOffsets, m_columnOffsets, m_rowWeights,
                                m_columnWeights, m_top, m_bottom, m_left, m_right);
        } else {
            Passes::Border(src, dst, m_sourceStep, m_destinationStep, m_sourceSize.width, m_sourceSize.height,
                           m_geometry.width, m_geometry.height, m_rowOffsets, m_columnOffsets, m_rowWeights,
                           m_columnWeights, m_top, m_bottom, m_left, m_right, m_layout.pixelStride,
                           m_layout.channels);
        }
    }

    // The interior kernel reads its weights from index 0 on. A move of nothing fails without
    // touching the table, which is then not needed.
    void DropBorderWeights()
    {
        if constexpr (kFixedPoint) {
            MoveInt16(m_columnWeights + 2 * m_left, m_columnWeights, 2 * (m_geometry.width - m_left));
            MoveInt16(m_rowWeights + m_top, m_rowWeights, m_geometry.height - m_top);
        } else {
            MoveInt32(reinterpret_cast<const std::int32_t*>(m_columnWeights + m_left),
                      reinterpret_cast<std::int32_t*>(m_columnWeights), m_geometry.width - m_left);
            MoveInt32(reinterpret_cast<const std::int32_t*>(m_rowWeights + m_top),
                      reinterpret_cast<std::int32_t*>(m_rowWeights), m_geometry.height - m_top);
        }
    }

    ImageSize m_sourceSize;
    std::int32_t m_sourceStep;
    std::int32_t m_destinationStep;
    const ResizeGeometry& m_geometry;
    const ResizePixelLayout& m_layout;
    bool m_oneChannel;
    std::int32_t m_columnStride;
    std::int32_t* m_columnOffsets = nullptr;
    std::int32_t* m_rowOffsets = nullptr;
    Weight* m_columnWeights = nullptr;
    Weight* m_rowWeights = nullptr;
    Work* m_workRow1 = nullptr;
    std::int32_t m_left = 0;
    std::int32_t m_right = 0;
    std::int32_t m_top = 0;
    std::int32_t m_bottom = 0;
};

template <class Element>
void RunLinear(const void* source, ImageSize sourceSize, std::int32_t sourceStep, void* destination,
               std::int32_t destinationStep, const ResizeGeometry& geometry, void* workBuffer,
               const ResizePixelLayout& layout, ResizeLinearKernel* interior)
{
    LinearResize<Element>(sourceSize, sourceStep, destinationStep, geometry, workBuffer, layout)
        .Run(source, destination, interior);
}

} // namespace

PrimitiveStatus ResizeCore(const void* source, ImageSize sourceSize, std::int32_t sourceStep, void* destination,
                           std::int32_t destinationStep, const ResizeGeometry& geometry, void* workBuffer,
                           const ResizePixelLayout& layout, const ResizeKernels& kernels)
{
    if (geometry.interpolation != kResizeLinear) {
        return kStatusBadInterpolation;
    }
    const bool oneChannel = layout.planar || layout.channels == 1;
    const ResizeKernel& slot =
        kernels[ResizeKernelSlot(ResizeKernelGroup::Linear, layout.elementType, oneChannel, false)];
    ResizeLinearKernel* const* interior = std::get_if<ResizeLinearKernel*>(&slot);
    if (interior == nullptr) {
        return kStatusBadInterpolation;
    }
    switch (layout.elementType) {
    case ResizeElementType::U8:
        RunLinear<std::uint8_t>(source, sourceSize, sourceStep, destination, destinationStep, geometry, workBuffer,
                                layout, *interior);
        break;
    case ResizeElementType::U16:
        RunLinear<std::uint16_t>(source, sourceSize, sourceStep, destination, destinationStep, geometry,
                                 workBuffer, layout, *interior);
        break;
    case ResizeElementType::F32:
        RunLinear<float>(source, sourceSize, sourceStep, destination, destinationStep, geometry, workBuffer, layout,
                         *interior);
        break;
    case ResizeElementType::S16:
        RunLinear<std::int16_t>(source, sourceSize, sourceStep, destination, destinationStep, geometry,
                                workBuffer, layout, *interior);
        break;
    }
    return kStatusOk;
}

} // namespace Quillmark::Imaging
