/*
 * Forwards each row layout to the one widening template, fixing how many slots a pixel spans and
 * how many of them move.
 */
#include "imaging/ResizeEdgeReplication.h"

namespace Quillmark::Imaging {

void PadRowByReplicationCh1(float* row, std::int32_t count, std::int32_t left, std::int32_t right)
{
    ReplicateEdges(row, count, left, right, 1, 1);
}

void PadRowByReplicationCh3(float* row, std::int32_t count, std::int32_t left, std::int32_t right,
                            std::int32_t pixelStride)
{
    // A stride other than 4 is taken as 3; three slots move either way.
    ReplicateEdges(row, count, left, right, pixelStride == 4 ? 4 : 3, 3);
}

void PadRowByReplicationCh4(float* row, std::int32_t count, std::int32_t left, std::int32_t right)
{
    ReplicateEdges(row, count, left, right, 4, 4);
}

void ReplicateAccumulatorEdgesCh4(std::int32_t* row, std::int32_t srcColumns, std::int32_t padLeft,
                                  std::int32_t padRight)
{
    ReplicateEdges(row, srcColumns, padLeft, padRight, 4, 4);
}

} // namespace Quillmark::Imaging
