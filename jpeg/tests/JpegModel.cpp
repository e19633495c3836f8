/*
 * Turns a JPEG file into packed 8-bit BGR pixels for comparison in tests. The coefficients are
 * decoded first, then each component is dequantised and inverse transformed into a plane of
 * samples, halved chroma is enlarged to luma size, and the planes are converted to colour pixel by
 * pixel. Planes keep whole-block dimensions until that last step, which reads only the picture's
 * own width and height.
 */
#include "jpeg/tests/JpegModel.h"

#include <algorithm>

#include "imaging/tests/ColourModel.h"
#include "imaging/tests/IdctModel.h"
#include "imaging/tests/ScanDecoder.h"

namespace QuillmarkTest {

namespace {

struct Plane {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> samples;

    // Coordinates outside the plane are clamped to the nearest edge sample, so the upsampling
    // filter can ask for column -1 or a row past the end without checks of its own.
    int At(int x, int y) const
    {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return samples[static_cast<std::size_t>(y) * width + x];
    }
};

Plane TransformPlane(CoefficientPlane& coefficients, const std::array<std::uint16_t, 64>& quant)
{
    Plane plane;
    plane.width = coefficients.storedWide * 8;
    plane.height = coefficients.storedHigh * 8;
    plane.samples.assign(static_cast<std::size_t>(plane.width) * plane.height, 0);
    for (int row = 0; row < coefficients.storedHigh; ++row) {
        for (int column = 0; column < coefficients.storedWide; ++column) {
            const std::int16_t* block = coefficients.Block(row, column);
            std::int16_t dequantised[64];
            for (int k = 0; k < 64; ++k) {
                // The product is kept modulo 65536 and reread as signed: 300 * 200 = 60000 becomes
                // -5536. It does not saturate.
                dequantised[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(block[k] * quant[k]));
            }
            ModelIdct(dequantised, &plane.samples[static_cast<std::size_t>(row) * 8 * plane.width + column * 8],
                      plane.width, 128, 0, 255);
        }
    }
    return plane;
}

// Doubles the chroma plane horizontally (and vertically for 4:2:0).
Plane Upsample(const Plane& chroma, bool vertical, bool bandsOfEight)
{
    Plane out;
    out.width = chroma.width * 2;
    out.height = vertical ? chroma.height * 2 : chroma.height;
    out.samples.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    for (int oy = 0; oy < out.height; ++oy) {
        const int near = vertical ? oy / 2 : oy;
        int far = near;
        if (vertical) {
            // Even output rows lean on the row above, odd ones on the row below. Row 0 gives -1,
            // which At clamps back to 0.
            far = oy % 2 == 0 ? near - 1 : near + 1;
            // A baseline band cannot see the band below it: its last row stands in.
            if (bandsOfEight && oy % 2 == 1 && near % 8 == 7) {
                far = near;
            }
        }
        const auto column = [&](int x) {
            return vertical ? 3 * chroma.At(x, near) + chroma.At(x, far) : chroma.At(x, near);
        };
        for (int k = 0; k < chroma.width; ++k) {
            int even = 0;
            int odd = 0;
            if (vertical) {
                even = (column(k - 1) + 3 * column(k) + 8) >> 4;
                odd = (3 * column(k) + column(k + 1) + 7) >> 4;
            } else {
                // The rounding term differs between even and odd outputs. With neighbours 10, 20,
                // 30 the middle sample yields (10 + 60 + 1) >> 2 = 17 and (60 + 30 + 2) >> 2 = 23.
                even = (column(k - 1) + 3 * column(k) + 1) >> 2;
                odd = (3 * column(k) + column(k + 1) + 2) >> 2;
            }
            out.samples[static_cast<std::size_t>(oy) * out.width + 2 * k] = static_cast<std::uint8_t>(even);
            out.samples[static_cast<std::size_t>(oy) * out.width + 2 * k + 1] = static_cast<std::uint8_t>(odd);
        }
    }
    return out;
}

} // namespace

// On an error the text is returned and bgr is left untouched, though width and height are already
// set when the sampling is refused.
std::string ModelDecode(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& bgr, int& width,
                        int& height)
{
    CoefficientImage image;
    const std::string error = DecodeCoefficients(file, image);
    if (!error.empty()) {
        return error;
    }
    width = image.width;
    height = image.height;
    std::vector<Plane> planes;
    for (CoefficientPlane& plane : image.planes) {
        planes.push_back(TransformPlane(plane, image.quantTables[static_cast<std::size_t>(plane.quantSelector)]));
    }
    if (planes.size() == 3 && image.planes[0].h == 2) {
        const bool vertical = image.planes[0].v == 2;
        for (std::size_t c = 1; c < 3; ++c) {
            // Only non-progressive files get the eight-row band limit.
            planes[c] = Upsample(planes[c], vertical, !image.progressive);
        }
    } else if (planes.size() == 3 && (image.planes[0].h != 1 || image.planes[0].v != 1)) {
        return "sampling the decoder does not take";
    }
    bgr.assign(static_cast<std::size_t>(width) * height * 3, 0);
    // The last width % 4 pixels of a row use the table conversion: at width 10, pixels 0 to 7 take
    // VectorModel and 8 and 9 take TableModel.
    const int vectorPixels = width - width % 4;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &bgr[(static_cast<std::size_t>(y) * width + x) * 3];
            const int luma = planes[0].At(x, y);
            if (planes.size() == 1) {
                pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint8_t>(luma);
                continue;
            }
            const int cb = planes[1].At(x, y);
            const int cr = planes[2].At(x, y);
            const Colour c = x < vectorPixels ? VectorModel(luma, cb, cr) : TableModel(luma, cb, cr);
            pixel[0] = static_cast<std::uint8_t>(c.b);
            pixel[1] = static_cast<std::uint8_t>(c.g);
            pixel[2] = static_cast<std::uint8_t>(c.r);
        }
    }
    return "";
}

} // namespace QuillmarkTest
