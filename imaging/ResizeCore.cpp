/*
 * Resizes an image region with the interpolation mode the geometry asks for, working from tables
 * instead of mapping each pixel. ResizeCore screens the request and hands every mode but
 * super-sampling to RunGroup, which looks up an interior kernel and instantiates the mode's class
 * for the element type. Each class carves its tables out of the caller's work buffer, and their
 * sizes and order there are fixed by the pointer arithmetic in Run. The filtering modes locate a
 * source tap for every column and row, count the taps too near a source edge, run a border pass
 * over those and give the remaining rectangle to the kernel. Source offsets are 32-bit element
 * counts, so the source extent is checked before any table is built.
 */
#include "imaging/ResizeCore.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <variant>

#include "imaging/AlignedMemory.h"
#include "imaging/ElementPrimitives.h"
#include "imaging/ResizeBorderCubic.h"
#include "imaging/ResizeBorderLanczos.h"
#include "imaging/ResizeBorderLinear.h"
#include "imaging/ResizeCubicTaps.h"
#include "imaging/ResizeLanczosKernels.h"
#include "imaging/ResizeSuperSampling.h"

namespace Quillmark::Imaging {

namespace {

// The border passes of each element type, and what the linear mode uses of it: Q14 weights and
// 16-bit work rows for 8-bit data, float fractions and float work rows for the others.
template <class Element>
struct BorderPasses;

// The weight alias is what switches LinearResize to its fixed-point branch, so it has to change
// together with the signatures of the two linear passes below. The cubic and Lanczos passes of
// 8-bit data still take float taps, because FilterResize builds float tables for every element
// type.
template <>
struct BorderPasses<std::uint8_t> {
    using LinearWeight = std::int16_t;
    using LinearWork = std::int16_t;
    static constexpr auto Linear = &ResizeBorderLinearU8Ch3Or4;
    static constexpr auto LinearPlane = &ResizeBorderLinearU8Ch1;
    static constexpr auto Cubic = &ResizeBorderCubicU8Ch3Or4;
    static constexpr auto CubicPlane = &ResizeBorderCubicU8Ch1;
    static constexpr auto Lanczos = &ResizeBorderLanczosU8Ch3Or4;
    static constexpr auto LanczosPlane = &ResizeBorderLanczosU8Ch1;
};

// An element type without a specialization here cannot be used with the linear, cubic or Lanczos
// modes: the primary template is only declared, so the attempt fails to compile.
template <>
struct BorderPasses<std::uint16_t> {
    using LinearWeight = float;
    using LinearWork = float;
    static constexpr auto Linear = &ResizeBorderLinearU16Ch3Or4;
    static constexpr auto LinearPlane = &ResizeBorderLinearU16Ch1;
    static constexpr auto Cubic = &ResizeBorderCubicU16Ch3Or4;
    static constexpr auto CubicPlane = &ResizeBorderCubicU16Ch1;
    static constexpr auto Lanczos = &ResizeBorderLanczosU16Ch3Or4;
    static constexpr auto LanczosPlane = &ResizeBorderLanczosU16Ch1;
};

// The linear mode branches on the weight type and not on the element's size, so signed 16-bit
// pixels take the float branch although their own type is the 16-bit type used for Q14 weights.
template <>
struct BorderPasses<std::int16_t> {
    using LinearWeight = float;
    using LinearWork = float;
    static constexpr auto Linear = &ResizeBorderLinearS16Ch3Or4;
    static constexpr auto LinearPlane = &ResizeBorderLinearS16Ch1;
    static constexpr auto Cubic = &ResizeBorderCubicS16Ch3Or4;
    static constexpr auto CubicPlane = &ResizeBorderCubicS16Ch1;
    static constexpr auto Lanczos = &ResizeBorderLanczosS16Ch3Or4;
    static constexpr auto LanczosPlane = &ResizeBorderLanczosS16Ch1;
};

// The Plane entries serve planar images and interleaved images of one channel. The others also
// take a pixel stride and a channel count, so the two kinds cannot be exchanged without changing
// the call.
template <>
struct BorderPasses<float> {
    using LinearWeight = float;
    using LinearWork = float;
    static constexpr auto Linear = &ResizeBorderLinearF32Ch3Or4;
    static constexpr auto LinearPlane = &ResizeBorderLinearF32Ch1;
    static constexpr auto Cubic = &ResizeBorderCubicF32Ch3Or4;
    static constexpr auto CubicPlane = &ResizeBorderCubicF32Ch1;
    static constexpr auto Lanczos = &ResizeBorderLanczosF32Ch3Or4;
    static constexpr auto LanczosPlane = &ResizeBorderLanczosF32Ch1;
};

// Carves the next table out of the work buffer. Callers pass the end of the previous table, so
// each call can skip a few bytes, and the buffer must have room for that padding as well as for
// the tables.
template <class Table>
Table* AlignUp(void* pointer, std::int32_t alignment)
{
    return static_cast<Table*>(AlignPointer(pointer, alignment));
}

struct SourceTap {
    // Held to the range -1 to size, both included, so it can be compared with the border limits
    // whatever the mapping produced.
    double position;
    // Ranges from -1 to size - 1. The value -1 is real and belongs to a centre left of the first
    // pixel's centre; the border passes receive it, the interior never does. At position size the
    // index is held one below the floor.
    std::int32_t index; // floor(position)
    // The distance from floor(position), not from index; the two differ only at position size,
    // where the fraction is 0.
    double fraction;
};

// The source tap of a destination column or row whose centre maps to position. The geometry
// check keeps positions within half a pixel of the source; only factors so extreme that the
// mapping loses its precision reach further, and such taps stay on the edge pixels.
SourceTap LocateSourceTap(double position, std::int32_t size)
{
    // Written as a negated comparison so that a NaN, for which every comparison is false, also
    // ends at -1. Converting a NaN to an integer further down would be undefined.
    if (!(position >= -1.0)) {
        position = -1.0;
    } else if (position > size) {
        position = size;
    }
    // For size 4, position -0.25 gives floor -1 and fraction 0.75, position 3.25 gives index 3 and
    // fraction 0.25, and position 4 gives index 3 and fraction 0.
    const double whole = std::floor(position);
    return {position, static_cast<std::int32_t>(std::min(whole, size - 1.0)), position - whole};
}

// Destination columns or rows counted by source position: low[k] those below k, high[k] those at
// or beyond the source size - 1 - k. Positions never decrease, so they are the first and the last
// ones.
struct BorderCounts {
    // The counts nest: low[0] <= low[1] <= low[2], and likewise for high. The last class a mode
    // uses is therefore its whole border on that side. Classes that were not asked for stay 0.
    std::int32_t low[3] = {};
    // On a small source the low and high counts can cover the same columns, so their sum may
    // exceed the number of columns. Subtracting both from a width can give a negative result.
    std::int32_t high[3] = {};
};

// The offsets (source index x scale) of count destination columns or rows from first, each
// fraction handed to weigh(entry, fraction), and the counts of the first classes classes.
template <class Weigh>
BorderCounts BuildAxis(std::int32_t first, std::int32_t count, double inverseFactor, double offset, std::int32_t size,
                       std::int32_t scale, int classes, std::int32_t* offsets, Weigh weigh)
{
    BorderCounts counts;
    // The mapping is (x + 0.5) * inverseFactor + offset - 0.5, which takes pixel centres to pixel
    // centres. Enlarging 4 columns to 8 has inverseFactor 0.5, and with offset 0 the positions are
    // -0.25, 0.25, 0.75 and so on up to 3.25.
    const double bias = offset - 0.5;
    for (std::int32_t j = 0; j < count; ++j) {
        // The coordinate is that of the whole destination, not of the region, so a column gets the
        // same tap whichever region it is computed in. Adding in double also keeps first + j from
        // overflowing.
        const double x = static_cast<double>(first) + j;
        const SourceTap tap = LocateSourceTap((x + 0.5) * inverseFactor + bias, size);
        // Multiplied in 64 bits and then narrowed. The narrowing holds because ResizeCore has
        // already refused sources whose extent in bytes exceeds 32 bits.
        offsets[j] = static_cast<std::int32_t>(std::int64_t{tap.index} * scale);
        weigh(j, tap.fraction);
        // At most three classes fit the arrays. For the 4 to 8 example, low is 1, 3, 5 and high is
        // 1, 3, 5: the linear mode keeps 6 interior columns, the cubic modes keep 2 and Lanczos
        // keeps none.
        for (int k = 0; k < classes; ++k) {
            counts.low[k] += tap.position < k ? 1 : 0;
            counts.high[k] += tap.position >= size - 1 - k ? 1 : 0;
        }
    }
    return counts;
}

// What every mode shares of one call: the steps in elements, the pixel layout and the planes.
// Lives for one call, on the caller's thread.
template <class Element>
class ResizeFrame {
public:
    // Steps arrive in bytes and are kept in elements, so they should be multiples of the element
    // size. The size is cast to a signed type first; dividing by the unsigned sizeof would turn a
    // negative step into a huge positive one.
    ResizeFrame(ImageSize sourceSize, std::int32_t sourceStep, std::int32_t destinationStep,
                const ResizeGeometry& geometry, const ResizePixelLayout& layout)
        : m_sourceSize(sourceSize)
        , m_sourceStep(sourceStep / static_cast<std::int32_t>(sizeof(Element)))
        , m_destinationStep(destinationStep / static_cast<std::int32_t>(sizeof(Element)))
        , m_geometry(geometry)
        , m_layout(layout)
        , m_oneChannel(layout.planar || layout.channels == 1)
        , m_columnStride(m_oneChannel ? 1 : layout.pixelStride)
        , m_start(static_cast<std::ptrdiff_t>(geometry.firstRow) * m_destinationStep +
                  static_cast<std::ptrdiff_t>(geometry.firstColumn) * m_columnStride)
    {
    }

protected:
    // action(source plane, destination plane at the region's first pixel, whether a plane) for
    // the image or for each of its planes.
    template <class Action>
    void ForEachPlane(const void* source, void* destination, Action action) const
    {
        // Interleaved data, including a single channel, is one call with the plane flag false.
        // Modes that care about one channel must therefore test the channel count as well as the
        // flag.
        if (!m_layout.planar) {
            action(static_cast<const Element*>(source), static_cast<Element*>(destination) + m_start, false);
            return;
        }
        // For planar layouts both arguments are arrays of plane pointers and not pixels. All
        // planes share the steps and the region start, so one set of tables serves every one of
        // them.
        const auto* sourcePlanes = static_cast<const void* const*>(source);
        auto* const* destinationPlanes = static_cast<void* const*>(destination);
        const int planes = m_layout.channels == 4 ? 4 : 3;
        for (int p = 0; p < planes; ++p) {
            action(static_cast<const Element*>(sourcePlanes[p]), static_cast<Element*>(destinationPlanes[p]) + m_start,
                   true);
        }
    }

    // The element offset of a pixel of the region from its first pixel.
    std::ptrdiff_t Within(std::int32_t row, std::int32_t column) const
    {
        return static_cast<std::ptrdiff_t>(row) * m_destinationStep +
            static_cast<std::ptrdiff_t>(column) * m_columnStride;
    }

    // The offsets are scaled by the distance between pixels in elements. A column entry plus a row
    // entry from BuildRows, added to the source pointer, is the element at the floor of both
    // positions.
    template <class Weigh>
    BorderCounts BuildColumns(std::int32_t* offsets, int classes, Weigh weigh) const
    {
        return BuildAxis(m_geometry.firstColumn, m_geometry.width, m_geometry.inverseXFactor, m_geometry.xOffset,
                         m_sourceSize.width, m_columnStride, classes, offsets, weigh);
    }

    // Scaled by the source step in elements, which may be negative; the row offsets then run
    // backwards from the source pointer.
    template <class Weigh>
    BorderCounts BuildRows(std::int32_t* offsets, int classes, Weigh weigh) const
    {
        return BuildAxis(m_geometry.firstRow, m_geometry.height, m_geometry.inverseYFactor, m_geometry.yOffset,
                         m_sourceSize.height, m_sourceStep, classes, offsets, weigh);
    }

    ImageSize m_sourceSize;
    std::int32_t m_sourceStep;
    std::int32_t m_destinationStep;
    // Geometry and layout are held by reference, so the caller's objects must outlive the frame.
    // RunGroup uses each frame as a temporary within one statement.
    const ResizeGeometry& m_geometry;
    const ResizePixelLayout& m_layout;
    // Members are initialised in declaration order: this flag is needed by m_columnStride, and
    // m_start needs both m_columnStride and m_destinationStep. Reordering the declarations would
    // read values not yet set.
    bool m_oneChannel;
    std::int32_t m_columnStride;
    // Applied to the destination alone. The source pointer stays at the image origin, because the
    // region's position is already part of the coordinates from which the offsets are built.
    std::ptrdiff_t m_start;
};

// Nearest neighbour: a table of source element offsets per destination column and one per row.
template <class Element>
class NearestResize : ResizeFrame<Element> {
public:
    using ResizeFrame<Element>::ResizeFrame;

    // Builds both tables once and runs the kernel over the full region of each plane. There is no
    // border pass, since SourceIndex keeps each index inside the source.
    void Run(const void* source, void* destination, void* workBuffer, ResizeNearestKernel* kernel) const
    {
        const ResizeGeometry& g = this->m_geometry;
        auto* const columns = AlignUp<std::int32_t>(workBuffer, 16);
        auto* const rows = AlignUp<std::int32_t>(columns + g.width, 16);
        for (std::int32_t j = 0; j < g.width; ++j) {
            columns[j] = SourceIndex(g.firstColumn + j, g.inverseXFactor, g.xOffset, this->m_sourceSize.width) *
                this->m_columnStride;
        }
        for (std::int32_t i = 0; i < g.height; ++i) {
            // Widened before the multiplication by the step, whose product grows with the image
            // height; the narrowed result is within the extent checked by ResizeCore.
            const std::int64_t row =
                SourceIndex(g.firstRow + i, g.inverseYFactor, g.yOffset, this->m_sourceSize.height);
            rows[i] = static_cast<std::int32_t>(row * this->m_sourceStep);
        }
        this->ForEachPlane(source, destination, [&](const Element* src, Element* dst, bool plane) {
            kernel(src, dst, this->m_destinationStep, g.width, g.height, rows, columns,
                   plane ? 0 : this->m_layout.pixelStride);
        });
    }

private:
    // The source pixel whose span holds the destination centre, a hair to the left so that a
    // centre on a pixel edge takes the pixel before. Kept inside the source: where the region
    // reaches the source's far edge, that hair is smaller than the edge's own rounding for
    // factors below 1.
    static std::int32_t SourceIndex(std::int32_t x, double inverseFactor, double offset, std::int32_t size)
    {
        // Halving an image has inverseFactor 2: with offset 0, x = 0 gives just under 1 and takes
        // pixel 0, and x = 1 gives just under 3 and takes pixel 2. Without the small subtraction
        // they would take pixels 1 and 3.
        const double index = std::trunc((x + 0.5) * inverseFactor + (offset - 1e-10));
        return static_cast<std::int32_t>(std::clamp(index, 0.0, size - 1.0));
    }
};

// Linear: weights per column and row, one border pass, the leading border weights dropped, the
// interior pass on a ring of two work rows.
template <class Element>
class LinearResize : ResizeFrame<Element> {
public:
    using Passes = BorderPasses<Element>;
    using Weight = typename Passes::LinearWeight;
    using Work = typename Passes::LinearWork;
    // Selects both the weight format and the table size: two 16-bit values per column when true,
    // one float per column when false. Rows have a single weight in either case.
    static constexpr bool kFixedPoint = std::is_same_v<Weight, std::int16_t>;

    using ResizeFrame<Element>::ResizeFrame;

    // The order matters. The border pass reads the complete weight tables, after which the weights
    // are shifted in place for the interior kernel. With planes, every border is therefore done
    // before the shift and every interior after it.
    void Run(const void* source, void* destination, void* workBuffer, ResizeLinearKernel* interior)
    {
        const ResizeGeometry& g = this->m_geometry;
        m_columnOffsets = AlignUp<std::int32_t>(workBuffer, 16);
        m_rowOffsets = AlignUp<std::int32_t>(m_columnOffsets + g.width, 16);
        m_columnWeights = AlignUp<Weight>(m_rowOffsets + g.height, 32);
        // The column table is twice as long in fixed point because each column stores its weight
        // pair. Row weights placed by g.width alone would overwrite the second half.
        m_rowWeights = AlignUp<Weight>(m_columnWeights + (kFixedPoint ? 2 * g.width : g.width), 32);
        // The first work row can be placed now, but the second has to wait for the interior width,
        // which is known only after the border counts.
        Work* const workRow1 = AlignUp<Work>(m_rowWeights + g.height, 32);
        const BorderCounts columns = this->BuildColumns(m_columnOffsets, 1, [this](std::int32_t j, double f) {
            if constexpr (kFixedPoint) {
                const std::int16_t q = Q14Weight(f);
                // The left weight is the complement of the right one, so each pair sums to exactly
                // 16384 and a flat area keeps its level across columns. A fraction of 0.25 is
                // stored as 12288 and 4096.
                m_columnWeights[2 * j] = static_cast<std::int16_t>(16384 - q);
                m_columnWeights[2 * j + 1] = q;
            } else {
                m_columnWeights[j] = static_cast<float>(f);
            }
        });
        const BorderCounts rows = this->BuildRows(m_rowOffsets, 1, [this](std::int32_t i, double f) {
            if constexpr (kFixedPoint) {
                m_rowWeights[i] = Q14Weight(f);
            } else {
                m_rowWeights[i] = static_cast<float>(f);
            }
        });
        // One class suffices for two taps: positions from 0 up to but not including size - 1 have
        // both index and index + 1 inside the source.
        m_left = columns.low[0];
        m_right = columns.high[0];
        m_top = rows.low[0];
        m_bottom = rows.high[0];
        this->ForEachPlane(source, destination,
                           [&](const Element* src, Element* dst, bool plane) { Border(src, dst, plane); });
        DropBorderWeights();

        const std::int32_t interiorWidth = g.width - m_left - m_right;
        const std::int32_t interiorHeight = g.height - m_top - m_bottom;
        // Tested after the border pass, since a source one pixel wide or high leaves no interior
        // but still has a border to fill. The second work row is not placed in that case.
        if (interiorWidth <= 0 || interiorHeight <= 0) {
            return;
        }
        const std::int32_t channels = this->m_oneChannel ? 1 : this->m_layout.channels;
        // 8-bit work rows of interleaved pixels need only 16-byte alignment.
        Work* const workRow2 = AlignUp<Work>(workRow1 + static_cast<std::ptrdiff_t>(interiorWidth) * channels,
                                             kFixedPoint && !this->m_oneChannel ? 16 : 32);
        const std::ptrdiff_t interiorStart = this->Within(m_top, m_left);
        // The offset tables are entered at the first interior row and column, while the weight
        // tables are passed from their start because DropBorderWeights has already moved them.
        this->ForEachPlane(source, destination, [&](const Element* src, Element* dst, bool plane) {
            interior(src, dst + interiorStart, this->m_sourceStep, this->m_destinationStep, interiorWidth,
                     interiorHeight, m_rowOffsets + m_top, m_columnOffsets + m_left, m_rowWeights, m_columnWeights,
                     workRow1, workRow2, plane ? 0 : this->m_layout.pixelStride, plane ? 0 : this->m_layout.channels);
        });
    }

private:
    // Converts a fraction to a weight where 16384 stands for 1. The small addend lifts products
    // that rounding left just under a whole number, so 4095.99999999 becomes 4096 and not 4095.
    // Even a fraction that rounds to 1 gives 16384, which fits 16 bits.
    static std::int16_t Q14Weight(double fraction)
    {
        return static_cast<std::int16_t>(std::trunc(fraction * 16384 + 1e-7));
    }

    void Border(const Element* src, Element* dst, bool plane) const
    {
        const ResizeGeometry& g = this->m_geometry;
        const ImageSize& s = this->m_sourceSize;
        // The plane flag is false for interleaved data of one channel, hence the second test; such
        // images use the same pass as a plane.
        if (plane || this->m_layout.channels == 1) {
            Passes::LinearPlane(src, dst, this->m_sourceStep, this->m_destinationStep, s.width, s.height, g.width,
                                g.height, m_rowOffsets, m_columnOffsets, m_rowWeights, m_columnWeights, m_top, m_bottom,
                                m_left, m_right);
        } else {
            Passes::Linear(src, dst, this->m_sourceStep, this->m_destinationStep, s.width, s.height, g.width, g.height,
                           m_rowOffsets, m_columnOffsets, m_rowWeights, m_columnWeights, m_top, m_bottom, m_left,
                           m_right, this->m_layout.pixelStride, this->m_layout.channels);
        }
    }

    // The interior kernel reads its weights from index 0 on. A move of nothing fails without
    // touching the table, which is then not needed.
    void DropBorderWeights()
    {
        // Moving the entries, not the pointers, leaves the first interior weight at the aligned
        // start of its table. The ranges overlap when fewer entries are dropped than kept. The
        // trailing border entries move along too, but the kernel's width and height stop before
        // them.
        const ResizeGeometry& g = this->m_geometry;
        if constexpr (kFixedPoint) {
            // Counts and offsets are doubled because a column's two weights must move together.
            // With m_left = 1, the pair at entries 2 and 3 lands at 0 and 1.
            MoveInt16(m_columnWeights + 2 * m_left, m_columnWeights, 2 * (g.width - m_left));
            MoveInt16(m_rowWeights + m_top, m_rowWeights, g.height - m_top);
        } else {
            // The floats are moved as 32-bit integers of the same size, which copies their bits
            // unchanged.
            MoveInt32(reinterpret_cast<const std::int32_t*>(m_columnWeights + m_left),
                      reinterpret_cast<std::int32_t*>(m_columnWeights), g.width - m_left);
            MoveInt32(reinterpret_cast<const std::int32_t*>(m_rowWeights + m_top),
                      reinterpret_cast<std::int32_t*>(m_rowWeights), g.height - m_top);
        }
    }

    // The table pointers and border counts below are set by Run and point into the caller's work
    // buffer, so they are valid only while that call lasts.
    std::int32_t* m_columnOffsets = nullptr;
    std::int32_t* m_rowOffsets = nullptr;
    Weight* m_columnWeights = nullptr;
    Weight* m_rowWeights = nullptr;
    std::int32_t m_left = 0;
    std::int32_t m_right = 0;
    std::int32_t m_top = 0;
    std::int32_t m_bottom = 0;
};

// The cubic modes: four taps per column and row from the mode's builder, tables on 64-byte
// boundaries, a ring of four work rows.
struct CubicFamily {
    static constexpr int kTaps = 4;
    static constexpr int kAlignment = 64;
    using Kernel = ResizeCubicKernel;

    // Writes four consecutive taps for each fraction, the spacing FilterResize relies on when it
    // skips the border entries.
    static void BuildTaps(ResizeInterpolation mode, const float* fractions, std::int32_t count, float* taps)
    {
        switch (mode) {
        case kResizeCubic:
            BuildLagrangeCubicWeights(fractions, count, taps);
            break;
        case kResizeCubicBSpline:
            BuildBSplineWeights(fractions, count, taps);
            break;
        case kResizeCatmullRom:
            BuildCatmullRomWeights(fractions, count, taps);
            break;
        // ResizeCore lets four modes through to this family and three are named above, so this
        // branch is taken for kResizeCubicHalfB. A new cubic mode without its own case would
        // silently get these weights.
        default:
            BuildCubicMode7Weights(fractions, count, taps);
            break;
        }
    }

    // Passes both border classes, since four taps can miss the source by one or two pixels on a
    // side: class 0 is the outermost group and class 1 includes it. Within each class the row
    // counts come before the column counts.
    template <class Element>
    static void Border(bool plane, const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,
                       ImageSize source, std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                       const std::int32_t* colOffsets, const float* rowTaps, const float* colTaps,
                       const BorderCounts& rows, const BorderCounts& columns, std::int32_t pixelStride,
                       std::int32_t channels)
    {
        if (plane) {
            BorderPasses<Element>::CubicPlane(src, dst, srcStep, dstStep, source.width, source.height, width, height,
                                              rowOffsets, colOffsets, rowTaps, colTaps, rows.low[0], rows.high[0],
                                              columns.low[0], columns.high[0], rows.low[1], rows.high[1],
                                              columns.low[1], columns.high[1]);
        } else {
            BorderPasses<Element>::Cubic(src, dst, srcStep, dstStep, source.width, source.height, width, height,
                                         rowOffsets, colOffsets, rowTaps, colTaps, rows.low[0], rows.high[0],
                                         columns.low[0], columns.high[0], rows.low[1], rows.high[1], columns.low[1],
                                         columns.high[1], pixelStride, channels);
        }
    }

    // Spreads the work rows into the separate parameters of the kernel. All of them are float
    // rows, whatever the element type.
    template <class Element>
    static void Interior(Kernel* kernel, const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,
                         std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                         const std::int32_t* colOffsets, const float* rowTaps, const float* colTaps,
                         float* const* workRows, std::int32_t pixelStride, std::int32_t channels)
    {
        kernel(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowTaps, colTaps, workRows[0],
               workRows[1], workRows[2], workRows[3], pixelStride, channels);
    }
};

// Lanczos-3: six weights per column and row from the sampled window, tables on 32-byte
// boundaries, a ring of six work rows.
struct LanczosFamily {
    static constexpr int kTaps = 6;
    static constexpr int kAlignment = 32;
    using Kernel = ResizeLanczosKernel;

    // The mode is ignored because this family has a single filter. An empty axis is skipped here,
    // so the builder is called only with a positive count.
    static void BuildTaps(ResizeInterpolation, const float* fractions, std::int32_t count, float* taps)
    {
        if (count > 0) {
            BuildLanczosWeights(fractions, count, taps, LanczosWindowTable);
        }
    }

    // Here the column weights are passed before the row weights, the reverse of the cubic pass and
    // of Interior below. Both are pointers to const float, so exchanging them would still compile.
    template <class Element>
    static void Border(bool plane, const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,
                       ImageSize source, std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                       const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                       const BorderCounts& rows, const BorderCounts& columns, std::int32_t pixelStride,
                       std::int32_t channels)
    {
        if (plane) {
            BorderPasses<Element>::LanczosPlane(src, dst, srcStep, dstStep, source.width, source.height, width, height,
                                                rowOffsets, colOffsets, colWeights, rowWeights, rows.low[0],
                                                rows.high[0], columns.low[0], columns.high[0], rows.low[1],
                                                rows.high[1], columns.low[1], columns.high[1], rows.low[2],
                                                rows.high[2], columns.low[2], columns.high[2]);
        } else {
            BorderPasses<Element>::Lanczos(src, dst, srcStep, dstStep, source.width, source.height, width, height,
                                           rowOffsets, colOffsets, colWeights, rowWeights, rows.low[0], rows.high[0],
                                           columns.low[0], columns.high[0], rows.low[1], rows.high[1], columns.low[1],
                                           columns.high[1], rows.low[2], rows.high[2], columns.low[2], columns.high[2],
                                           pixelStride, channels);
        }
    }

    // Same shape as the cubic version so that FilterResize can call either, but with six work rows
    // and with the row weights first.
    template <class Element>
    static void Interior(Kernel* kernel, const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep,
                         std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                         const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                         float* const* workRows, std::int32_t pixelStride, std::int32_t channels)
    {
        kernel(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights, workRows[0],
               workRows[1], workRows[2], workRows[3], workRows[4], workRows[5], pixelStride, channels);
    }
};

// The cubic and Lanczos modes: the fractions of every column and row, the counts of the family's
// classes of border positions, the taps built from the fractions, one border pass, and the
// interior pass from the first interior entry of each table when the interior is not empty.
template <class Element, class Family>
class FilterResize : ResizeFrame<Element> {
public:
    static constexpr int kTaps = Family::kTaps;
    // Half the taps lie on each side of a position, so the border has that many classes. The six
    // Lanczos taps run from index - 2 to index + 3 and fit when the position is at least 2 and
    // below size - 3.
    static constexpr int kClasses = kTaps / 2;

    using ResizeFrame<Element>::ResizeFrame;

    // Unlike the linear mode, this one leaves its tables in place and enters them at an offset for
    // the interior. The taps are still built for every column and row, because the border pass
    // indexes them from the region's start.
    void Run(const void* source, void* destination, void* workBuffer, typename Family::Kernel* interior) const
    {
        const ResizeGeometry& g = this->m_geometry;
        auto* const columnOffsets = AlignUp<std::int32_t>(workBuffer, 16);
        auto* const rowOffsets = AlignUp<std::int32_t>(columnOffsets + g.width, 16);
        auto* const columnFractions = AlignUp<float>(rowOffsets + g.height, Family::kAlignment);
        auto* const rowFractions = AlignUp<float>(columnFractions + g.width, Family::kAlignment);
        const BorderCounts columns = this->BuildColumns(
            columnOffsets, kClasses, [&](std::int32_t j, double f) { columnFractions[j] = static_cast<float>(f); });
        const BorderCounts rows = this->BuildRows(
            rowOffsets, kClasses, [&](std::int32_t i, double f) { rowFractions[i] = static_cast<float>(f); });
        // The last class includes the inner ones, so it alone gives the border's width. With 8
        // columns from 4 in a cubic mode it is 3 on each side, which leaves 2 interior columns
        // starting at column 3.
        const std::int32_t left = columns.low[kClasses - 1];
        const std::int32_t top = rows.low[kClasses - 1];
        const std::int32_t interiorWidth = g.width - left - columns.high[kClasses - 1];
        const std::int32_t interiorHeight = g.height - top - rows.high[kClasses - 1];

        // Work rows for the channel count as passed, planes included.
        const std::ptrdiff_t rowValues =
            static_cast<std::ptrdiff_t>(std::max(interiorWidth, 0)) * this->m_layout.channels;
        float* workRows[kTaps];
        float* end = rowFractions + g.height;
        // Each row starts on an aligned address after the end of the one before, and end finishes
        // past the last row, where the tap tables begin. The number of rows equals the number of
        // taps.
        for (float*& row : workRows) {
            row = AlignUp<float>(end, Family::kAlignment);
            end = row + rowValues;
        }
        auto* const columnTaps = AlignUp<float>(end, 32);
        auto* const rowTaps = AlignUp<float>(columnTaps + kTaps * static_cast<std::ptrdiff_t>(g.width), 32);
        // The fraction tables must be filled by this point and must not share memory with the
        // taps, as the builders read one and write the other.
        Family::BuildTaps(g.interpolation, columnFractions, g.width, columnTaps);
        Family::BuildTaps(g.interpolation, rowFractions, g.height, rowTaps);

        const std::int32_t stride = this->m_layout.pixelStride;
        const std::int32_t channels = this->m_layout.channels;
        this->ForEachPlane(source, destination, [&](const Element* src, Element* dst, bool plane) {
            Family::Border(plane || channels == 1, src, dst, this->m_sourceStep, this->m_destinationStep,
                           this->m_sourceSize, g.width, g.height, rowOffsets, columnOffsets, rowTaps, columnTaps, rows,
                           columns, stride, channels);
        });
        // The border pass has by now covered the whole region when the two sides meet or overlap,
        // so there is nothing left for the kernel.
        if (interiorWidth <= 0 || interiorHeight <= 0) {
            return;
        }
        const std::ptrdiff_t interiorStart = this->Within(top, left);
        this->ForEachPlane(source, destination, [&](const Element* src, Element* dst, bool plane) {
            // A row or column owns kTaps consecutive floats, so its taps start at kTaps times its
            // number: with 3 border rows in a cubic mode the interior begins at float 12. Offsets
            // have one entry each and are advanced by the plain count.
            Family::Interior(interior, src, dst + interiorStart, this->m_sourceStep, this->m_destinationStep,
                             interiorWidth, interiorHeight, rowOffsets + top, columnOffsets + left,
                             rowTaps + kTaps * static_cast<std::ptrdiff_t>(top),
                             columnTaps + kTaps * static_cast<std::ptrdiff_t>(left), workRows, plane ? 0 : stride,
                             plane ? 0 : channels);
        });
    }
};

// Runs the mode with the interior kernel of its group for the layout; -22 when the library has
// none.
template <template <class> class Mode, class Kernel>
PrimitiveStatus RunGroup(ResizeKernelGroup group, const void* source, ImageSize sourceSize, std::int32_t sourceStep,
                         void* destination, std::int32_t destinationStep, const ResizeGeometry& geometry,
                         void* workBuffer, const ResizePixelLayout& layout, const ResizeKernels& kernels)
{
    // A planar image uses the one-channel kernel even when it has four planes, since each plane is
    // resized by itself. Any other count than 1 or 4 selects the slot where both flags are false.
    const bool oneChannel = layout.planar || layout.channels == 1;
    const bool fourChannels = !oneChannel && layout.channels == 4;
    Kernel* const* kernel =
        std::get_if<Kernel*>(&kernels[ResizeKernelSlot(group, layout.elementType, oneChannel, fourChannels)]);
    // The pointer is null when the slot holds something other than this kernel type. The test
    // comes before any frame is built, so a refused call leaves the destination untouched. A slot
    // of the right type must hold a callable kernel.
    if (kernel == nullptr) {
        return kStatusBadInterpolation;
    }
    switch (layout.elementType) {
    case ResizeElementType::U8:
        Mode<std::uint8_t>(sourceSize, sourceStep, destinationStep, geometry, layout)
            .Run(source, destination, workBuffer, *kernel);
        break;
    case ResizeElementType::U16:
        Mode<std::uint16_t>(sourceSize, sourceStep, destinationStep, geometry, layout)
            .Run(source, destination, workBuffer, *kernel);
        break;
    case ResizeElementType::F32:
        Mode<float>(sourceSize, sourceStep, destinationStep, geometry, layout)
            .Run(source, destination, workBuffer, *kernel);
        break;
    case ResizeElementType::S16:
        Mode<std::int16_t>(sourceSize, sourceStep, destinationStep, geometry, layout)
            .Run(source, destination, workBuffer, *kernel);
        break;
    case ResizeElementType::F64: // refused by ResizeCore
        break;
    }
    return kStatusOk;
}

// RunGroup expects a mode that is a template over the element type alone; these aliases bind the
// family so that FilterResize fits.
template <class Element>
using CubicResize = FilterResize<Element, CubicFamily>;
template <class Element>
using LanczosResize = FilterResize<Element, LanczosFamily>;

} // namespace

// Tells whether the distance from the first byte of the source to the end of its last row fits in
// 32 bits. With rows of 80000 bytes, 20000 rows come to 1600000000 and pass, while 30000 rows come
// to 2400000000 and do not.
bool ResizeSourceAddressable(ImageSize sourceSize, std::int32_t sourceStep, const ResizePixelLayout& layout)
{
    // A plane has one element per pixel. Otherwise the larger of stride and channel count is used,
    // so a pixel is never counted as smaller than the channels it holds.
    const std::int64_t pixelElements = layout.planar ? 1 : std::max(layout.pixelStride, layout.channels);
    const std::int64_t rowBytes = sourceSize.width * pixelElements * ResizeElementBytes(layout.elementType);
    // Widened before the sign is changed, because the most negative 32-bit step has no positive
    // 32-bit counterpart.
    const std::int64_t step = sourceStep < 0 ? -std::int64_t{sourceStep} : sourceStep;
    // The last row counts only its own pixels and not a full step, so padding after it does not
    // cause a refusal.
    return (sourceSize.height - std::int64_t{1}) * step + rowBytes <= std::numeric_limits<std::int32_t>::max();
}

PrimitiveStatus ResizeCore(const void* source, ImageSize sourceSize, std::int32_t sourceStep, void* destination,
                           std::int32_t destinationStep, const ResizeGeometry& geometry, void* workBuffer,
                           const ResizePixelLayout& layout, const ResizeKernels& kernels)
{
    // Comes first because the offset tables narrow their entries to 32 bits without a further
    // test. It applies to every mode, super-sampling included.
    if (!ResizeSourceAddressable(sourceSize, sourceStep, layout)) {
        return kStatusBadSize;
    }
    // The core builds no double-precision tables for the 64-bit float slots: such images are resized
    // on the antialiased path.
    if (layout.elementType == ResizeElementType::F64) {
        return kStatusBadInterpolation;
    }
    // Each mode is paired with the kernel type of its group, and RunGroup looks for exactly that
    // type in the slot, so the two template arguments and the group must agree.
    switch (geometry.interpolation) {
    case kResizeNearest:
        return RunGroup<NearestResize, ResizeNearestKernel>(ResizeKernelGroup::Nearest, source, sourceSize, sourceStep,
                                                            destination, destinationStep, geometry, workBuffer, layout,
                                                            kernels);
    case kResizeLinear:
        return RunGroup<LinearResize, ResizeLinearKernel>(ResizeKernelGroup::Linear, source, sourceSize, sourceStep,
                                                          destination, destinationStep, geometry, workBuffer, layout,
                                                          kernels);
    // The four cubic modes share kernels and border passes and differ only in the taps that
    // CubicFamily::BuildTaps chooses from the geometry's interpolation.
    case kResizeCubic:
    case kResizeCubicBSpline:
    case kResizeCatmullRom:
    case kResizeCubicHalfB:
        return RunGroup<CubicResize, ResizeCubicKernel>(ResizeKernelGroup::Cubic, source, sourceSize, sourceStep,
                                                        destination, destinationStep, geometry, workBuffer, layout,
                                                        kernels);
    case kResizeLanczos:
        return RunGroup<LanczosResize, ResizeLanczosKernel>(ResizeKernelGroup::Lanczos, source, sourceSize, sourceStep,
                                                            destination, destinationStep, geometry, workBuffer, layout,
                                                            kernels);
    // Takes no kernel from the table, so it cannot be turned down for an empty slot as the other
    // modes can.
    case kResizeSuperSample:
        ResizeSuperSampled(source, sourceSize, sourceStep, destination, destinationStep, geometry, workBuffer, layout);
        return kStatusOk;
    default:
        return kStatusBadInterpolation;
    }
}

} // namespace Quillmark::Imaging
