#pragma once

// Runs the resize core on images of any element type and layout the way the library's entry
// points do (geometry check first, a work buffer of exactly the reported size), for the tests
// of the resize's modes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/Resize.h"
#include "imaging/ResizeCore.h"
#include "imaging/ResizeGeometry.h"
#include "imaging/ResizeKernelTable.h"
#include "imaging/tests/GuardPage.h"

namespace QuillmarkTest {

template <class Element>
constexpr Quillmark::Imaging::ResizeElementType ElementTypeOf()
{
    using Quillmark::Imaging::ResizeElementType;
    if constexpr (std::is_same_v<Element, std::uint8_t>) {
        return ResizeElementType::U8;
    } else if constexpr (std::is_same_v<Element, std::uint16_t>) {
        return ResizeElementType::U16;
    } else if constexpr (std::is_same_v<Element, std::int16_t>) {
        return ResizeElementType::S16;
    } else {
        return ResizeElementType::F32;
    }
}

template <class Element>
Element RandomElement(std::mt19937& random)
{
    if constexpr (std::is_same_v<Element, float>) {
        return std::uniform_real_distribution<float>(-300.0f, 300.0f)(random);
    } else {
        return static_cast<Element>(random());
    }
}

// A resize of an image whose pixels hold pixelStride elements (or planes of one) into a
// destination of destinationSize; the layout's element type is set by the runner.
struct ModeCase {
    int mode;
    int pixelStride; // 1 for one channel; 0 for planar
    int channels;
    Quillmark::Imaging::ImageSize source;
    Quillmark::Imaging::ImageRegion destinationRegion;
    double xFactor;
    double yFactor;
    double xShift;
    double yShift;
    bool bottomUp;

    bool Planar() const
    {
        return pixelStride == 0;
    }

    int Planes() const
    {
        return Planar() ? (channels == 4 ? 4 : 3) : 1;
    }

    // Elements per pixel within one plane.
    int Stride() const
    {
        return Planar() ? 1 : pixelStride;
    }

    Quillmark::Imaging::ImageSize DestinationSize() const
    {
        return {destinationRegion.x + destinationRegion.width, destinationRegion.y + destinationRegion.height};
    }

    std::string Describe() const
    {
        return "mode " + std::to_string(mode) + ", " + std::to_string(channels) + " channels " +
            (Planar() ? std::string("planar") : "of " + std::to_string(pixelStride)) + ", " +
            std::to_string(source.width) + "x" + std::to_string(source.height) + " to region " +
            std::to_string(destinationRegion.x) + "," + std::to_string(destinationRegion.y) + " " +
            std::to_string(destinationRegion.width) + "x" + std::to_string(destinationRegion.height) + ", factors " +
            std::to_string(xFactor) + " " + std::to_string(yFactor) + ", shifts " + std::to_string(xShift) + " " +
            std::to_string(yShift) + (bottomUp ? ", bottom-up" : "");
    }
};

// The planes of one image: each a buffer of rows step elements apart (step may be set wider than
// the pixels), stored bottom-up when asked, so that its origin is the last row in memory.
template <class Element>
struct TestImage {
    std::vector<std::vector<Element>> planes;
    int width = 0;
    int height = 0;
    int stride = 1;
    int step = 0;
    bool bottomUp = false;

    TestImage(int planeCount, int w, int h, int elementStride, int padding, bool upsideDown)
        : planes(planeCount)
        , width(w)
        , height(h)
        , stride(elementStride)
        , step(w * elementStride + padding)
        , bottomUp(upsideDown)
    {
        for (auto& p : planes) {
            p.resize(std::size_t(step) * h);
        }
    }

    const Element* Origin(int plane) const
    {
        return bottomUp ? planes[plane].data() + std::size_t(step) * (height - 1) : planes[plane].data();
    }

    Element* Origin(int plane)
    {
        return bottomUp ? planes[plane].data() + std::size_t(step) * (height - 1) : planes[plane].data();
    }

    std::int32_t SignedStep() const
    {
        return bottomUp ? -step : step;
    }

    // Element (x, y, k) of a plane in image coordinates.
    Element& At(int plane, int x, int y, int k)
    {
        return Origin(plane)[std::ptrdiff_t(y) * SignedStep() + std::ptrdiff_t(x) * stride + k];
    }
};

// Pixel stride (1 one channel, 0 planar) and channel count of every layout.
struct Layout {
    int pixelStride;
    int channels;
};
inline constexpr Layout kLayouts[] = {{1, 1}, {3, 3}, {4, 3}, {4, 4}, {0, 3}, {0, 4}};

template <class Run>
void ForEachElementType(Run run)
{
    run(std::uint8_t{});
    run(std::uint16_t{});
    run(std::int16_t{});
    run(float{});
}

template <class Element>
bool SameElements(const TestImage<Element>& a, const TestImage<Element>& b)
{
    for (std::size_t p = 0; p < a.planes.size(); ++p) {
        if (std::memcmp(a.planes[p].data(), b.planes[p].data(), a.planes[p].size() * sizeof(Element)) != 0) {
            return false;
        }
    }
    return true;
}

// FNV-1a over bytes.
inline std::uint64_t Digest(std::uint64_t hash, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    }
    return hash;
}

// A generator of a digest suite's data whose sequence no library or platform can change.
struct SuiteGenerator {
    std::uint32_t state = 2463534242u;

    std::uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    template <class Element>
    Element Sample()
    {
        const std::uint32_t bits = Next();
        if constexpr (std::is_same_v<Element, float>) {
            return static_cast<float>(static_cast<std::int32_t>(bits % 20001u) - 10000) / 16.0f;
        } else {
            return static_cast<Element>(bits);
        }
    }
};

// The work-buffer size that the library's queries report for the case: the source width counts
// for super-sampling, the destination region alone for the other modes.
inline Quillmark::Imaging::PrimitiveStatus WorkBufferSize(const ModeCase& c, std::int32_t* size)
{
    using namespace Quillmark::Imaging;
    if (c.mode == kResizeSuperSample) {
        return GetResizeSuperSampleBufferSize(c.source.width, c.destinationRegion.width, c.channels, c.xFactor, size);
    }
    return GetResizeBufferSize(c.destinationRegion.width, c.destinationRegion.height, c.channels, c.mode, size);
}

// Runs the case through the geometry check and ResizeCore with a work buffer of exactly
// WorkBufferSize bytes placed workOffset bytes past a 16-byte boundary right before a guard
// page. Returns the status; geometry receives the checked geometry.
template <class Element>
Quillmark::Imaging::PrimitiveStatus RunCore(const ModeCase& c, const TestImage<Element>& source,
                                            TestImage<Element>& destination, int workOffset,
                                            const Quillmark::Imaging::ResizeKernels& kernels,
                                            Quillmark::Imaging::ResizeGeometry& geometry, bool* tailIntact = nullptr)
{
    using namespace Quillmark::Imaging;
    std::int32_t workSize = 0;
    const PrimitiveStatus sized = WorkBufferSize(c, &workSize);
    if (sized != kStatusOk) {
        return sized;
    }
    GuardPageBuffer workMemory{std::size_t(workSize)};
    std::uint8_t* work = workMemory.Place(std::size_t(workSize), std::size_t(workOffset));
    PrimitiveStatus status = ValidateResizeGeometry(source.Origin(0), c.source, {0, 0, c.source.width, c.source.height},
                                                    destination.Origin(0), c.destinationRegion, c.xFactor, c.yFactor,
                                                    c.xShift, c.yShift, c.mode, work, &geometry);
    if (status != kStatusOk) {
        return status;
    }
    std::vector<const void*> sourcePlanes;
    std::vector<void*> destinationPlanes;
    for (int p = 0; p < c.Planes(); ++p) {
        sourcePlanes.push_back(source.Origin(p));
        destinationPlanes.push_back(destination.Origin(p));
    }
    const ResizePixelLayout layout{ElementTypeOf<Element>(), c.Planar() ? 0 : c.pixelStride, c.channels, c.Planar()};
    const void* src = c.Planar() ? static_cast<const void*>(sourcePlanes.data()) : sourcePlanes[0];
    void* dst = c.Planar() ? static_cast<void*>(destinationPlanes.data()) : destinationPlanes[0];
    const int bytes = int(sizeof(Element));
    status = ResizeCore(src, c.source, source.SignedStep() * bytes, dst, destination.SignedStep() * bytes, geometry,
                        work, layout, kernels);
    if (tailIntact != nullptr) {
        *tailIntact = workMemory.TailIntact();
    }
    return status;
}

// A digest suite's step: the case's source filled from the generator, resized through the core
// into a destination filled with 5, and the destination folded into the hash.
template <class Element>
std::uint64_t DigestCoreResize(std::uint64_t hash, const ModeCase& c, SuiteGenerator& generator, int workOffset)
{
    TestImage<Element> source(c.Planes(), c.source.width, c.source.height, c.Stride(), 0, c.bottomUp);
    for (auto& plane : source.planes) {
        for (Element& e : plane) {
            e = generator.Sample<Element>();
        }
    }
    TestImage<Element> destination(c.Planes(), c.DestinationSize().width, c.DestinationSize().height, c.Stride(), 0,
                                   false);
    for (auto& plane : destination.planes) {
        std::fill(plane.begin(), plane.end(), Element(5));
    }
    Quillmark::Imaging::ResizeGeometry geometry{};
    EXPECT_EQ(Quillmark::Imaging::kStatusOk,
              RunCore(c, source, destination, workOffset, Quillmark::Imaging::ResizeKernelTable, geometry));
    for (const auto& plane : destination.planes) {
        hash = Digest(hash, plane.data(), plane.size() * sizeof(Element));
    }
    return hash;
}

} // namespace QuillmarkTest
