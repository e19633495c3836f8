#pragma once

#include <cmath>
#include <cstdint>

namespace Quillmark::Imaging {

// The blocks of source rows (or columns) that consecutive destination rows (or columns) cover
// when an area average shrinks by ratio (>= 1): a partly covered first row, whole rows, and a
// partly covered last row that is also the first row of the next block, where it gets the
// rest of its weight. Weights of at most kAreaWeightEpsilon do not count, and counts are taken
// with that much slack, so that a ratio a hair below a whole number neither counts a shared
// row twice nor leaves a weight of almost nothing to the next block. The resize core walks the
// blocks to learn how far they reach, and the super-sampling drivers walk them again to weigh
// the rows, with the same doubles. One walk per caller.
inline constexpr double kAreaWeightEpsilon = 1e-7;

struct AreaBlock {
    bool hasFirst;      // the first row is counted with weight first
    double first;
    std::int64_t whole; // rows of weight 1 after it
    bool hasLast;       // the row after them is counted with weight last
    double last;
};

class AreaBlockWalk {
public:
    // firstCover: the weight of the first row that block 0 touches; at most kAreaWeightEpsilon
    // when the block starts on a row boundary.
    AreaBlockWalk(double ratio, double firstCover)
        : m_ratio(ratio)
        , m_cover(firstCover)
    {
    }

    AreaBlock Next()
    {
        AreaBlock block{};
        if (m_started) {
            block.hasFirst = true;
            block.first = 1.0 - m_last;
        } else {
            m_started = true;
            block.hasFirst = m_cover > kAreaWeightEpsilon;
            block.first = block.hasFirst ? m_cover : 0.0;
        }
        const double rest = m_ratio - block.first;
        const double whole = std::floor(rest + kAreaWeightEpsilon);
        block.whole = static_cast<std::int64_t>(whole);
        block.last = rest - whole;
        block.hasLast = block.last > kAreaWeightEpsilon;
        m_last = block.last;
        return block;
    }

    // The distinct rows that count blocks visit from the first one on: each block's first and
    // whole rows, and the last block's last row when it counts.
    static std::int64_t RowsVisited(double ratio, double firstCover, std::int64_t count)
    {
        AreaBlockWalk walk(ratio, firstCover);
        std::int64_t rows = 0;
        AreaBlock block{};
        for (std::int64_t i = 0; i < count; ++i) {
            block = walk.Next();
            rows += (block.hasFirst ? 1 : 0) + block.whole;
        }
        return rows + (block.hasLast ? 1 : 0);
    }

private:
    double m_ratio;
    double m_cover;
    bool m_started = false;
    double m_last = 0.0;
};

} // namespace Quillmark::Imaging
