#pragma once

#include <cstdint>

#include "imaging/PrimitiveStatus.h"
#include "imaging/Resize.h"
#include "imaging/ResizeCore.h"
#include "imaging/ResizeGeometry.h"

namespace Quillmark::Imaging {

// Where the super-sampling blocks of one axis of a region begin and end: the first source
// column (row) that they visit, with the weight of the part that the first block covers, the
// copies of the edge before and after the source that they take, and the source columns read.
struct SuperSampleAxis {
    std::int32_t first; // may lie before the source
    double firstCover;  // at most 1e-7 when the first block starts on a boundary
    std::int32_t padBefore;
    std::int32_t padAfter;
    std::int32_t used; // source columns read per row, from max(first, 0) on
};

// The axis of count destination columns (rows) from firstDestination, ratio source pixels each,
// over a source of size pixels; whole says whether the whole-ratio drivers run (their blocks
// hold floor(ratio) pixels). A start within 1e-7 below a pixel boundary, or on a negative whole
// number, begins at that boundary with no first cover: the blocks read a cover that small as
// none, and starting a pixel early would shift every block by one. The end is where the blocks
// actually stop, so that the copies after the source are exactly the ones they visit.
SuperSampleAxis SuperSampleStart(std::int32_t firstDestination, double ratio, double offset);
void SuperSampleEnd(SuperSampleAxis& axis, std::int32_t count, double ratio, std::int32_t size, bool whole);

// Whether the whole-ratio drivers serve the region: both ratios within 1e-7 above a whole number
// and both first covers at most 1e-7.
bool SuperSampleWholeRatios(double xRatio, double yRatio, const SuperSampleAxis& columns, const SuperSampleAxis& rows);

// The resize core's super-sampling branch: derives both axes and hands the region to the driver
// of the element type, layout and ratio kind (one-channel drivers once per plane of planar
// data). The work buffer holds at least ResizeSuperSampleWorkBytes from its start.
void ResizeSuperSampled(const void* source, ImageSize sourceSize, std::int32_t sourceStep, void* destination,
                        std::int32_t destinationStep, const ResizeGeometry& geometry, void* workBuffer,
                        const ResizePixelLayout& layout);

// An upper bound of the work-buffer bytes that a super-sampling resize into a region width
// pixels wide uses, at any alignment of the buffer, for a source sourceWidth pixels wide, the
// horizontal factor (at most 1) and 1 or up to 4 elements per pixel (channels 1, 3 or 4; 3 and
// 4 both size 4-element pixels).
std::int64_t ResizeSuperSampleWorkBytes(std::int32_t sourceWidth, std::int32_t width, std::int32_t channels,
                                        double xFactor);

} // namespace Quillmark::Imaging
