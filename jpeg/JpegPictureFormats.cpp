#include "jpeg/JpegPictureFormats.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "imaging/ColorConversion.h"
#include "imaging/PlanePrimitives.h"

namespace Quillmark::Jpeg {

namespace {

using Imaging::PrimitiveStatus;

// Pictures of any 32-bit width and height are addressed with size_t offsets, which only a
// 64-bit size_t holds.
static_assert(sizeof(std::size_t) >= 8, "byte counts of 32-bit widths and heights need 64 bits");

// Checks a conversion to or from the planar layout before it touches anything: Bgr24ToI420
// changes its source before the primitive runs, so a refusal must come first. Below 2 x 2
// there is no chroma block, which Yuv420ToBgrU8 refuses; the same limit holds for every
// conversion so that whatever one of them writes, another can read back. The primitives take
// 32-bit row steps, so a wider row must fail here rather than wrap there.
PrimitiveStatus CheckPlanarConversion(const void* source, const void* destination, std::int32_t width,
                                      std::int32_t height, std::int32_t packedBytesPerPixel)
{
    if (source == nullptr || destination == nullptr) {
        return Imaging::kStatusNullPointer;
    }
    if (width < 2 || height < 2 || std::int64_t{width} * packedBytesPerPixel > INT32_MAX) {
        return Imaging::kStatusBadSize;
    }
    return Imaging::kStatusOk;
}

// The three planes of a buffer in the layout JpegDecode writes, with their row steps. The V
// plane starts at width x height x 5 / 4 also for odd sizes, where that leaves a gap after U.
template <class Byte>
struct Planes {
    Byte* planes[3];
    std::int32_t steps[3];
};

template <class Byte>
Planes<Byte> PlanesOf(Byte* base, std::int32_t width, std::int32_t height)
{
    const auto lumaSize = static_cast<std::size_t>(std::int64_t{width} * height);
    return {{base, base + lumaSize, base + lumaSize + lumaSize / 4}, {width, width / 2, width / 2}};
}

} // namespace

PrimitiveStatus MirrorBgr24(std::uint8_t* data, std::int32_t width, std::int32_t height, std::int32_t mode)
{
    // The primitive's axes run the other way round: 0 top to bottom, 2 both.
    static constexpr std::int32_t kAxisOfMode[] = {2, 1, 0};
    if (mode < 0 || mode > 2) {
        return Imaging::kStatusBadMirrorAxis;
    }
    // A non-positive width gives a step the primitive never uses: it refuses the size first.
    const std::int64_t step = std::int64_t{width} * 3;
    if (step > INT32_MAX) {
        return Imaging::kStatusBadSize;
    }
    return Imaging::MirrorU8Ch3InPlace(data, static_cast<std::int32_t>(step), width, height, kAxisOfMode[mode]);
}

PrimitiveStatus Bgr24ToI420(std::uint8_t* source, std::uint8_t* destination, std::int32_t width,
                            std::int32_t height)
{
    const PrimitiveStatus check = CheckPlanarConversion(source, destination, width, height, 3);
    if (check != Imaging::kStatusOk) {
        return check;
    }
    // The converter reads R, G, B top row first; turning the source round in place spares a
    // copy of the picture.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < pixels; ++i) {
        std::swap(source[3 * i], source[3 * i + 2]);
    }
    const std::int32_t step = width * 3;
    const PrimitiveStatus flipped = Imaging::MirrorU8Ch3InPlace(source, step, width, height, 0);
    if (flipped < 0) {
        return flipped;
    }
    const Planes<std::uint8_t> out = PlanesOf(destination, width, height);
    return Imaging::RgbToYuv420U8(source, step, out.planes, out.steps, width, height);
}

PrimitiveStatus I420ToBgr24(const std::uint8_t* source, std::uint8_t* destination, std::int32_t width,
                            std::int32_t height)
{
    const PrimitiveStatus check = CheckPlanarConversion(source, destination, width, height, 3);
    if (check != Imaging::kStatusOk) {
        return check;
    }
    const Planes<const std::uint8_t> in = PlanesOf(source, width, height);
    return Imaging::Yuv420ToBgrU8(in.planes, in.steps, destination, width * 3, width, height);
}

PrimitiveStatus Yuy2ToI420(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                           std::uint8_t* destination)
{
    const PrimitiveStatus check = CheckPlanarConversion(source, destination, width, height, 2);
    if (check != Imaging::kStatusOk) {
        return check;
    }
    const Planes<std::uint8_t> out = PlanesOf(destination, width, height);
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* row = source + y * 2 * w;
        std::uint8_t* luma = out.planes[0] + y * w;
        for (std::size_t x = 0; x < w; ++x) {
            luma[x] = row[2 * x];
        }
        // 4:2:0 keeps one chroma row in two: taking the even row's as it is, rather than
        // averaging the pair, keeps this a plain copy.
        if (y % 2 == 0 && y / 2 < h / 2) {
            std::uint8_t* u = out.planes[1] + y / 2 * (w / 2);
            std::uint8_t* v = out.planes[2] + y / 2 * (w / 2);
            for (std::size_t pair = 0; pair < w / 2; ++pair) {
                u[pair] = row[4 * pair + 1];
                v[pair] = row[4 * pair + 3];
            }
        }
    }
    return width % 2 != 0 || height % 2 != 0 ? Imaging::kStatusOddSize : Imaging::kStatusOk;
}

} // namespace Quillmark::Jpeg
