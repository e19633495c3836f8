#pragma once

// A plain model of the linear 8-bit resize, one pixel at a time straight from the formulas:
// the rectangle of destination pixels whose centres the mapped source region covers, the source
// position (x + 0.5) / factor - shift / factor - 0.5 of each, Q14 weights, one rounding on the
// border bands and two in the interior.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/PrimitiveStatus.h"
#include "imaging/Resize.h"

namespace QuillmarkTest {

struct ModelRectangle {
    Quillmark::Imaging::PrimitiveStatus status = 0;
    int firstColumn = 0;
    int firstRow = 0;
    int endColumn = 0;
    int endRow = 0;
};

inline ModelRectangle ModelLinearRectangle(Quillmark::Imaging::ImageSize sourceSize,
                                           Quillmark::Imaging::ImageRegion sourceRegion,
                                           Quillmark::Imaging::ImageRegion destinationRegion, double xFactor,
                                           double yFactor, double xShift, double yShift)
{
    ModelRectangle r;
    if (sourceRegion.x >= sourceSize.width || sourceRegion.y >= sourceSize.height) {
        r.status = 29;
        return r;
    }
    const int regionWidth = std::min(sourceRegion.width, sourceSize.width - sourceRegion.x);
    const int regionHeight = std::min(sourceRegion.height, sourceSize.height - sourceRegion.y);
    const double left = std::max(sourceRegion.x * xFactor + xShift, double(destinationRegion.x));
    const double top = std::max(sourceRegion.y * yFactor + yShift, double(destinationRegion.y));
    const double right =
        std::min((sourceRegion.x + regionWidth) * xFactor + xShift, double(destinationRegion.x + destinationRegion.width));
    const double bottom = std::min((sourceRegion.y + regionHeight) * yFactor + yShift,
                                   double(destinationRegion.y + destinationRegion.height));
    r.firstColumn = int(std::trunc(left + 0.4999999999));
    r.firstRow = int(std::trunc(top + 0.4999999999));
    r.endColumn = int(std::trunc(right + 0.5000000001));
    r.endRow = int(std::trunc(bottom + 0.5000000001));
    if (r.firstColumn >= r.endColumn || r.firstRow >= r.endRow) {
        r.status = 1;
    }
    return r;
}

struct ModelTap {
    double position;
    int index;
    int weight; // Q14 weight of index + 1
};

inline ModelTap ModelSourceTap(int destination, double factor, double shift)
{
    const double position = (destination + 0.5) * (1.0 / factor) + (-shift / factor - 0.5);
    const double whole = std::floor(position);
    return {position, int(whole), int(std::trunc((position - whole) * 16384 + 1e-7))};
}

// The value of one channel at destination (x, y); sample(column, row) reads the source.
template <class Sample>
int ModelLinearValue(const Sample& sample, int sourceWidth, int sourceHeight, ModelTap column, ModelTap row)
{
    const auto horizontal = [&](int sourceRow) {
        int a = column.index;
        int b = column.index + 1;
        if (column.index < 0) {
            a = b = 0;
        } else if (column.index > sourceWidth - 2) {
            a = b = sourceWidth - 1;
        }
        return (sample(a, sourceRow) * (16384 - column.weight) + sample(b, sourceRow) * column.weight + 8192) >> 14;
    };
    const auto vertical = [&](int sourceColumn) {
        return (sample(sourceColumn, row.index) * (16384 - row.weight) +
                sample(sourceColumn, row.index + 1) * row.weight + 8192) >>
               14;
    };
    if (row.position < 0) {
        return horizontal(0);
    }
    if (row.position >= sourceHeight - 1) {
        return horizontal(sourceHeight - 1);
    }
    if (column.position < 0) {
        return vertical(0);
    }
    if (column.position >= sourceWidth - 1) {
        return vertical(sourceWidth - 1);
    }
    const auto filtered = [&](int sourceRow) {
        return (sample(column.index, sourceRow) * (16384 - column.weight) +
                sample(column.index + 1, sourceRow) * column.weight + 128) >>
               8;
    };
    const int value =
        (filtered(row.index) * (16384 - row.weight) + filtered(row.index + 1) * row.weight + 524288) >> 20;
    return std::min(255, std::max(0, value));
}

// An interleaved 8-bit image: pixels pixelStride bytes apart, rows step bytes apart from the
// byte at origin (step may be negative).
struct ModelImage {
    const std::uint8_t* origin;
    std::ptrdiff_t step;
    int pixelStride;
};

// Resizes into destination as the library should, writing channels 0 .. channels - 1 of every
// pixel of the rectangle; returns the model's status.
inline Quillmark::Imaging::PrimitiveStatus ModelLinearResize(ModelImage source, Quillmark::Imaging::ImageSize sourceSize,
                                                             Quillmark::Imaging::ImageRegion sourceRegion,
                                                             std::uint8_t* destination, std::ptrdiff_t destinationStep,
                                                             Quillmark::Imaging::ImageRegion destinationRegion,
                                                             double xFactor, double yFactor, double xShift,
                                                             double yShift, int channels)
{
    const ModelRectangle r =
        ModelLinearRectangle(sourceSize, sourceRegion, destinationRegion, xFactor, yFactor, xShift, yShift);
    if (r.status != 0) {
        return r.status;
    }
    for (int y = r.firstRow; y < r.endRow; ++y) {
        const ModelTap row = ModelSourceTap(y, yFactor, yShift);
        for (int x = r.firstColumn; x < r.endColumn; ++x) {
            const ModelTap column = ModelSourceTap(x, xFactor, xShift);
            for (int c = 0; c < channels; ++c) {
                const auto sample = [&](int sx, int sy) {
                    return int(source.origin[sy * source.step + sx * source.pixelStride + c]);
                };
                destination[y * destinationStep + x * source.pixelStride + c] =
                    std::uint8_t(ModelLinearValue(sample, sourceSize.width, sourceSize.height, column, row));
            }
        }
    }
    return 0;
}

} // namespace QuillmarkTest
