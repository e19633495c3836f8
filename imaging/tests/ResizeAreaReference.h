#pragma once

// Super-sampling (area average) computed plainly from its formulas, for the tests: the blocks of
// each axis as lists of weighted source positions, edge positions clamped to the source,
// single-precision sums in the fixed order (bit for bit what the library must give), and an
// exact area average in double precision for the cases where the order does not matter.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "imaging/tests/ResizeModesHarness.h"

namespace QuillmarkTest {

// One source position of a block (before clamping to the source) and its weight; full
// positions have weight 1 and are added as samples, the others as rounded products.
struct AreaTerm {
    long long index;
    double weight;
    bool full;
};

// A block: its partly covered first position, its full positions, its partly covered last one.
struct AreaBlockModel {
    std::vector<AreaTerm> first; // zero or one
    std::vector<AreaTerm> full;
    std::vector<AreaTerm> last; // zero or one
};

// Where the blocks of an axis begin: the first visited source position and the cover of the
// first block's first position. Starts within 1e-7 below a boundary, or on a negative whole
// number, begin on the boundary.
struct AreaAxisModel {
    long long first = 0;
    double cover = 0;
    std::vector<AreaBlockModel> blocks;
    long long end = 0; // one past the last visited position
};

inline AreaAxisModel AreaAxisStart(int firstDestination, double ratio, double offset)
{
    AreaAxisModel axis;
    const double start = firstDestination * ratio + offset;
    const double nudged = start >= 0 ? std::floor(start + 1e-10) : std::floor(start - 1e-10);
    const double first = start - nudged >= 1 - 1e-7 ? nudged + 1 : nudged;
    const double c = 1.0 - start + first;
    axis.first = static_cast<long long>(first);
    axis.cover = c - std::trunc(c);
    return axis;
}

inline bool AreaRatioWhole(double ratio)
{
    return ratio - std::trunc(ratio) <= 1e-7;
}

// Fills the blocks of count destination pixels: whole blocks of floor(ratio) full positions, or
// fractional ones with weights above 1e-7 counted and counts floor(x + 1e-7).
inline void AreaAxisBlocks(AreaAxisModel& axis, int count, double ratio, bool whole)
{
    long long k = axis.first;
    if (whole) {
        const long long n = static_cast<long long>(std::floor(ratio));
        for (int j = 0; j < count; ++j) {
            AreaBlockModel b;
            for (long long t = 0; t < n; ++t) {
                b.full.push_back({k++, 1.0, true});
            }
            axis.blocks.push_back(b);
        }
        axis.end = k;
        return;
    }
    double previousLast = 0;
    for (int j = 0; j < count; ++j) {
        AreaBlockModel b;
        double f = 0;
        if (j == 0) {
            f = axis.cover > 1e-7 ? axis.cover : 0.0;
        } else {
            f = 1.0 - previousLast;
        }
        if (f > 1e-7 || j > 0) {
            b.first.push_back({k++, f, false});
        }
        const double rest = ratio - (b.first.empty() ? 0.0 : f);
        const long long n = static_cast<long long>(std::floor(rest + 1e-7));
        const double l = rest - static_cast<double>(n);
        for (long long t = 0; t < n; ++t) {
            b.full.push_back({k++, 1.0, true});
        }
        if (l > 1e-7) {
            b.last.push_back({k, l, false});
        }
        previousLast = l;
        axis.blocks.push_back(b);
    }
    const AreaBlockModel& lastBlock = axis.blocks.back();
    axis.end = k + (lastBlock.last.empty() ? 0 : 1);
}

inline long long ClampIndex(long long v, int size)
{
    return std::clamp<long long>(v, 0, size - 1);
}

// The destination element of a block value (already times the area factor).
template <class Element>
Element AreaOutputModel(double product)
{
    if constexpr (std::is_same_v<Element, float>) {
        return static_cast<float>(product);
    } else if constexpr (std::is_same_v<Element, std::int16_t>) {
        const double t = std::trunc(product > 0 ? product + 0.5 : product - 0.5);
        return static_cast<Element>(std::clamp(t, -32768.0, 32767.0));
    } else {
        const double t = std::trunc(product + 0.5);
        return static_cast<Element>(std::clamp(t, 0.0, double(std::numeric_limits<Element>::max())));
    }
}

// The region's axes as the resize derives them, the ratio kind included.
struct AreaPlan {
    AreaAxisModel columns;
    AreaAxisModel rows;
    bool whole = false;
    long long usedColumns = 0; // source columns read per row, from max(first, 0) on
};

inline AreaPlan PlanArea(const Quillmark::Imaging::ResizeGeometry& g, int sourceWidth)
{
    AreaPlan plan;
    plan.columns = AreaAxisStart(g.firstColumn, g.inverseXFactor, g.xOffset);
    plan.rows = AreaAxisStart(g.firstRow, g.inverseYFactor, g.yOffset);
    plan.whole = AreaRatioWhole(g.inverseXFactor) && AreaRatioWhole(g.inverseYFactor) && plan.columns.cover <= 1e-7 &&
        plan.rows.cover <= 1e-7;
    AreaAxisBlocks(plan.columns, g.width, g.inverseXFactor, plan.whole);
    AreaAxisBlocks(plan.rows, g.height, g.inverseYFactor, plan.whole);
    const long long after = std::max<long long>(0, plan.columns.end - sourceWidth);
    plan.usedColumns = std::min<long long>(plan.columns.end - plan.columns.first - after, sourceWidth);
    return plan;
}

// The sum of a block's full positions onto s, grouped as the library fixes it.
inline float GroupedSum(float s, const std::vector<float>& values, int channels)
{
    const std::size_t n = values.size();
    if (channels == 1) {
        if (n < 8) {
            for (float v : values) {
                s += v;
            }
            return s;
        }
        float sums[8] = {s, 0, 0, 0, 0, 0, 0, 0};
        const std::size_t grouped = n - n % 8;
        for (std::size_t t = 0; t < grouped; ++t) {
            sums[t % 8] += values[t];
        }
        s = ((sums[0] + sums[4]) + (sums[2] + sums[6])) + ((sums[1] + sums[5]) + (sums[3] + sums[7]));
        for (std::size_t t = grouped; t < n; ++t) {
            s += values[t];
        }
        return s;
    }
    float odd = s;
    float even = 0;
    std::size_t t = 0;
    for (; t + 1 < n; t += 2) {
        odd += values[t];
        even += values[t + 1];
    }
    s = odd + even;
    if (t < n) {
        s += values[t];
    }
    return s;
}

// The square float block averages with their own groupings and constant scales.
inline float SquareBlockModel(int r, const std::vector<std::vector<float>>& block, bool lastOfFourByFour)
{
    std::vector<float> c(r);
    for (int k = 0; k < r; ++k) {
        if (r == 4) {
            c[k] = lastOfFourByFour ? ((block[0][k] + block[1][k]) + block[2][k]) + block[3][k]
                                    : (block[0][k] + block[1][k]) + (block[2][k] + block[3][k]);
        } else {
            c[k] = block[0][k];
            for (int q = 1; q < r; ++q) {
                c[k] += block[q][k];
            }
        }
    }
    switch (r) {
    case 2:
        return (c[0] + c[1]) * 0.25f;
    case 4:
        return ((c[0] + c[2]) + (c[1] + c[3])) * 0.0625f;
    case 8:
        return (((c[0] + c[4]) + (c[2] + c[6])) + ((c[1] + c[5]) + (c[3] + c[7]))) * 0.015625f;
    default: {
        float e[4];
        for (int k = 0; k < 4; ++k) {
            e[k] = (c[k] + c[k + 4]) + (c[k + 8] + c[k + 12]);
        }
        return ((e[0] + e[2]) + (e[1] + e[3])) * 0.00390625f;
    }
    }
}

inline bool PowerOfTwo(long long r)
{
    return r == 2 || r == 4 || r == 8 || r == 16;
}

// Every written element of the region, bit for bit as the library must give it.
template <class Element>
void AreaReference(const ModeCase& c, const Quillmark::Imaging::ResizeGeometry& g, const TestImage<Element>& source,
                   TestImage<Element>& destination)
{
    const AreaPlan plan = PlanArea(g, c.source.width);
    const int channels = c.Planar() ? 1 : c.channels;
    const int W = c.source.width;
    const int H = c.source.height;
    auto& src = const_cast<TestImage<Element>&>(source);
    const long long readStart = std::max<long long>(plan.columns.first, 0);
    const long long xR = static_cast<long long>(std::floor(g.inverseXFactor));
    const long long yR = static_cast<long long>(std::floor(g.inverseYFactor));
    const bool noCopies = plan.columns.first >= 0 && plan.rows.first >= 0 && plan.columns.end <= W &&
        plan.rows.end <= H;
    const bool table = plan.whole && std::is_same_v<Element, float> && channels == 1 && noCopies && PowerOfTwo(xR) &&
        PowerOfTwo(yR);
    for (int p = 0; p < c.Planes(); ++p) {
        for (int i = 0; i < g.height; ++i) {
            const AreaBlockModel& rowBlock = plan.rows.blocks[i];
            std::vector<AreaTerm> rowTerms = rowBlock.first;
            rowTerms.insert(rowTerms.end(), rowBlock.full.begin(), rowBlock.full.end());
            rowTerms.insert(rowTerms.end(), rowBlock.last.begin(), rowBlock.last.end());
            for (int k = 0; k < channels; ++k) {
                const auto sample = [&](long long row, long long column) {
                    return src.At(p, int(ClampIndex(column, W)), int(ClampIndex(row, H)), k);
                };
                // Column sums of the block's rows at every visited position.
                std::vector<float> columnSum(std::size_t(plan.columns.end - plan.columns.first));
                std::vector<long long> columnTotal(columnSum.size());
                const bool rowCopies = rowTerms.front().index < 0 || rowTerms.back().index >= H;
                for (long long v = plan.columns.first; v < plan.columns.end; ++v) {
                    const std::size_t at = std::size_t(v - plan.columns.first);
                    if (!plan.whole) {
                        float acc = 0;
                        for (const AreaTerm& t : rowTerms) {
                            const double value = static_cast<double>(sample(t.index, v));
                            acc = (t.full ? static_cast<float>(value) : static_cast<float>(value * t.weight)) + acc;
                        }
                        columnSum[at] = acc;
                    } else if constexpr (std::is_same_v<Element, float>) {
                        // The row sums add the last (read columns mod 16) columns of one channel in
                        // double and round once.
                        const long long read = ClampIndex(v, W) - readStart;
                        const bool tail = channels == 1 && read >= plan.usedColumns - plan.usedColumns % 16;
                        if (!rowCopies && tail) {
                            double sum = 0;
                            for (const AreaTerm& t : rowTerms) {
                                sum += sample(t.index, v);
                            }
                            columnSum[at] = static_cast<float>(sum);
                        } else {
                            float acc = 0;
                            for (const AreaTerm& t : rowTerms) {
                                acc += sample(t.index, v);
                            }
                            columnSum[at] = acc;
                        }
                    } else {
                        long long total = 0;
                        for (const AreaTerm& t : rowTerms) {
                            total += static_cast<long long>(sample(t.index, v));
                        }
                        columnTotal[at] = total;
                    }
                }
                for (int j = 0; j < g.width; ++j) {
                    const AreaBlockModel& box = plan.columns.blocks[j];
                    const auto at = [&](const AreaTerm& t) { return std::size_t(t.index - plan.columns.first); };
                    double product = 0;
                    if (table) {
                        const long long x0 = box.full.front().index;
                        const long long y0 = rowTerms.front().index;
                        if (xR == yR) {
                            std::vector<std::vector<float>> block(std::size_t(yR), std::vector<float>(std::size_t(xR), 0.0f));
                            for (long long r = 0; r < yR; ++r) {
                                for (long long q = 0; q < xR; ++q) {
                                    block[r][q] = float(sample(y0 + r, x0 + q));
                                }
                            }
                            const bool lastOfFour = xR == 4 && (plan.usedColumns % 8) >= 4 && j == g.width - 1;
                            destination.At(p, g.firstColumn + j, g.firstRow + i, k) =
                                SquareBlockModel(int(xR), block, lastOfFour);
                            continue;
                        }
                        float s = 0;
                        for (long long q = 0; q < xR; ++q) {
                            float column = 0;
                            for (long long r = 0; r < yR; ++r) {
                                column = column + float(sample(y0 + r, x0 + q));
                            }
                            s = q == 0 ? column : s + column;
                        }
                        product = static_cast<double>(s) * g.areaFactor;
                    } else if (plan.whole && !std::is_same_v<Element, float>) {
                        long long total = 0;
                        for (const AreaTerm& t : box.full) {
                            total += columnTotal[at(t)];
                        }
                        product = static_cast<double>(total) * g.areaFactor;
                    } else if (plan.whole) {
                        float s = columnSum[at(box.full.front())];
                        for (std::size_t q = 1; q < box.full.size(); ++q) {
                            s += columnSum[at(box.full[q])];
                        }
                        product = static_cast<double>(s) * g.areaFactor;
                    } else {
                        float s = box.first.empty()
                            ? 0.0f
                            : static_cast<float>(static_cast<double>(columnSum[at(box.first[0])]) * box.first[0].weight);
                        std::vector<float> fulls;
                        for (const AreaTerm& t : box.full) {
                            fulls.push_back(columnSum[at(t)]);
                        }
                        s = GroupedSum(s, fulls, channels);
                        if (!box.last.empty()) {
                            s += static_cast<float>(static_cast<double>(columnSum[at(box.last[0])]) * box.last[0].weight);
                        }
                        product = static_cast<double>(s) * g.areaFactor;
                    }
                    destination.At(p, g.firstColumn + j, g.firstRow + i, k) = AreaOutputModel<Element>(product);
                }
            }
        }
    }
}

// The exact area average of destination pixel (i, j) of the region in channel k of plane p: the
// overlap of its footprint, from the start that the mapping gives, with every source pixel,
// edges repeated, in double precision.
template <class Element>
double ExactAreaAverage(const Quillmark::Imaging::ResizeGeometry& g, TestImage<Element>& source, int p, int i, int j,
                        int k)
{
    const double x0 = (g.firstColumn + j) * g.inverseXFactor + g.xOffset;
    const double y0 = (g.firstRow + i) * g.inverseYFactor + g.yOffset;
    const double x1 = x0 + g.inverseXFactor;
    const double y1 = y0 + g.inverseYFactor;
    double sum = 0;
    for (long long r = static_cast<long long>(std::floor(y0)); r < y1; ++r) {
        const double wy = std::min<double>(r + 1, y1) - std::max<double>(r, y0);
        for (long long q = static_cast<long long>(std::floor(x0)); q < x1; ++q) {
            const double wx = std::min<double>(q + 1, x1) - std::max<double>(q, x0);
            sum += wy * wx *
                static_cast<double>(source.At(p, int(ClampIndex(q, source.width)), int(ClampIndex(r, source.height)), k));
        }
    }
    return sum / (g.inverseXFactor * g.inverseYFactor);
}

} // namespace QuillmarkTest
