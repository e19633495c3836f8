/*
 * Finds where text lies in a DirectWrite layout: the place of a text position, the position under
 * a point, and the rectangles that cover a range. Each question goes to the layout's own hit test
 * first. Where that returns E_NOTIMPL, the answer is worked out from the line and cluster metrics,
 * which MapLayout turns into a list of placed lines and clusters. The map is built anew for each
 * such call and dropped afterwards, so no state carries over from one call to the next.
 */
#include "canvas/TextHitTest.h"

#include <algorithm>
#include <new>

namespace Quillmark::TextHitTest {

namespace {

struct Line {
    UINT32 start;
    UINT32 length;
    // Counted within length, not on top of it.
    UINT32 newlineLength;
    float top;
    float height;
};

struct Cluster {
    UINT32 start;
    UINT32 length;
    float left;
    float width;
    // Index into LayoutMap::lines, which gives the cluster its top and height.
    size_t line;
    bool lineBreak;
};

// Where each line and each cluster of a layout lies, from the layout's metrics.
struct LayoutMap {
    // Holds at least one line once MapLayout has succeeded; LineOf and At rely on that when they
    // take the last line.
    std::vector<Line> lines;
    std::vector<Cluster> clusters;
    // The sum of the line lengths, line breaks included.
    UINT32 textLength = 0;

    // The line a position belongs to; positions past the end belong to the last line.
    size_t LineOf(UINT32 position) const
    {
        for (size_t i = 0; i < lines.size(); ++i) {
            // The comparison is strict, so a position on a boundary belongs to the following line:
            // with lines of 5 and 3 units, position 5 is on the second. An empty last line never
            // matches here and is reached through the fallback below.
            if (position < lines[i].start + lines[i].length) {
                return i;
            }
        }
        return lines.size() - 1;
    }

    DWRITE_HIT_TEST_METRICS MetricsOf(const Cluster& cluster) const
    {
        const Line& line = lines[cluster.line];
        return DWRITE_HIT_TEST_METRICS{cluster.start, cluster.length, cluster.left, line.top,
                                       cluster.width, line.height,   0,            TRUE,
                                       FALSE};
    }

    // A place between characters that no cluster covers: the start of an empty line.
    DWRITE_HIT_TEST_METRICS EmptyAt(UINT32 position) const
    {
        const Line& line = lines[LineOf(position)];
        return DWRITE_HIT_TEST_METRICS{position, 0, 0.0f, line.top, 0.0f, line.height, 0, TRUE, FALSE};
    }

    // The metrics of the cluster at the position. The end of the text lies on the last
    // cluster, unless the text ends in an empty line, where it is that line's start.
    DWRITE_HIT_TEST_METRICS At(UINT32 position) const
    {
        // For "a" CR LF the lines are 3 and 0 units long, so position 3 is the end of the text and
        // yields the start of the empty second line. Without the line break, position 1 yields the
        // cluster "a" itself, and the caller has to take its trailing side.
        const UINT32 end = std::min(position, textLength);
        if (clusters.empty() || (end == textLength && lines.back().length == 0)) {
            return EmptyAt(end);
        }
        for (const Cluster& cluster : clusters) {
            if (end < cluster.start + cluster.length) {
                return MetricsOf(cluster);
            }
        }
        return MetricsOf(clusters.back());
    }
};

HRESULT MapLayout(IDWriteTextLayout* layout, LayoutMap* map)
{
    std::vector<DWRITE_LINE_METRICS> lines;
    std::vector<DWRITE_CLUSTER_METRICS> clusters;
    HRESULT hr = ReadLineMetrics(layout, &lines);
    if (SUCCEEDED(hr)) {
        hr = ReadClusterMetrics(layout, &clusters);
    }
    if (FAILED(hr)) {
        return hr;
    }
    // A map without lines would make the index of the last line wrap around, so it is refused
    // here.
    if (lines.empty()) {
        return E_FAIL;
    }

    float top = 0.0f;
    UINT32 start = 0;
    // DirectWrite gives lengths and heights but no positions, so starts and tops are running sums
    // over the lines before.
    for (const DWRITE_LINE_METRICS& line : lines) {
        map->lines.push_back(Line{start, line.length, line.newlineLength, top, line.height});
        start += line.length;
        top += line.height;
    }
    map->textLength = start;

    UINT32 position = 0;
    size_t lineIndex = 0;
    float left = 0.0f;
    for (const DWRITE_CLUSTER_METRICS& cluster : clusters) {
        // Moves on to the line that holds this cluster and starts again at x = 0. The bound on
        // lineIndex keeps clusters beyond the counted text on the last line.
        while (lineIndex + 1 < map->lines.size() &&
               position >= map->lines[lineIndex].start + map->lines[lineIndex].length) {
            ++lineIndex;
            left = 0.0f;
        }
        // The line break is the last units of its line, whatever the clusters say of it.
        const Line& line = map->lines[lineIndex];
        // With a line of 5 units starting at 0 and a newlineLength of 2, positions 3 and 4 are the
        // break. With a newlineLength of 0 no position inside the line qualifies.
        const bool lineBreak = position >= line.start + line.length - line.newlineLength;
        map->clusters.push_back(Cluster{position, cluster.length, left, cluster.width, lineIndex, lineBreak});
        left += cluster.width;
        position += cluster.length;
    }
    return S_OK;
}

HRESULT TextPositionFromMetrics(IDWriteTextLayout* layout, UINT32 position, BOOL trailing, float* x, float* y,
                                DWRITE_HIT_TEST_METRICS* metrics)
{
    LayoutMap map;
    const HRESULT hr = MapLayout(layout, &map);
    if (FAILED(hr)) {
        return hr;
    }
    *metrics = map.At(position);
    *x = trailing ? metrics->left + metrics->width : metrics->left;
    *y = metrics->top;
    return S_OK;
}

HRESULT PointFromMetrics(IDWriteTextLayout* layout, float x, float y, BOOL* trailing, BOOL* inside,
                         DWRITE_HIT_TEST_METRICS* metrics)
{
    LayoutMap map;
    const HRESULT hr = MapLayout(layout, &map);
    if (FAILED(hr)) {
        return hr;
    }
    // A point below all the text keeps this last line; a point above it matches the first line in
    // the loop. In both cases insideLine is false, yet the nearest line still gives a position.
    size_t lineIndex = map.lines.size() - 1;
    for (size_t i = 0; i < map.lines.size(); ++i) {
        if (y < map.lines[i].top + map.lines[i].height) {
            lineIndex = i;
            break;
        }
    }
    const Line& line = map.lines[lineIndex];
    bool insideLine = y >= 0.0f && y < line.top + line.height;

    // The clusters the line draws; its line break stays out of reach of the pointer.
    const Cluster* firstCluster = nullptr;
    const Cluster* lastDrawn = nullptr;
    const Cluster* hit = nullptr;
    for (const Cluster& cluster : map.clusters) {
        if (cluster.line != lineIndex) {
            continue;
        }
        if (firstCluster == nullptr) {
            firstCluster = &cluster;
        }
        if (cluster.lineBreak) {
            continue;
        }
        lastDrawn = &cluster;
        // Clusters come in order of rising left edge, so the first whose right edge lies beyond x
        // is the one hit. An x exactly on a shared edge goes to the cluster on the right.
        if (hit == nullptr && x < cluster.left + cluster.width) {
            hit = &cluster;
        }
    }

    // No cluster lies on this line, as on the empty line after a final line break.
    if (firstCluster == nullptr) {
        *metrics = map.EmptyAt(line.start);
        *trailing = FALSE;
        *inside = FALSE;
        return S_OK;
    }
    // Left of the line, the leading side of its first cluster is the nearest place. Otherwise the
    // middle of the cluster decides: with left 10 and width 8, x = 13 gives the leading side and x
    // = 14 the trailing one.
    if (x < 0.0f) {
        insideLine = false;
        hit = firstCluster;
        *trailing = FALSE;
    } else if (hit != nullptr) {
        *trailing = x >= hit->left + hit->width / 2.0f ? TRUE : FALSE;
    } else if (lastDrawn != nullptr) {
        // Right of the drawn text, the result is the trailing side of the last drawn cluster,
        // which is still before the line break.
        insideLine = false;
        hit = lastDrawn;
        *trailing = TRUE;
    } else {
        // The line holds nothing but its break, so the position before the break is returned.
        insideLine = false;
        hit = firstCluster;
        *trailing = FALSE;
    }
    *metrics = map.MetricsOf(*hit);
    *inside = insideLine ? TRUE : FALSE;
    return S_OK;
}

HRESULT TextRangeFromMetrics(IDWriteTextLayout* layout, UINT32 position, UINT32 length, float originX, float originY,
                             std::vector<DWRITE_HIT_TEST_METRICS>* metrics)
{
    LayoutMap map;
    const HRESULT hr = MapLayout(layout, &map);
    if (FAILED(hr)) {
        return hr;
    }
    metrics->clear();
    // An empty range still yields one rectangle, of zero width, at the place of the position.
    if (length == 0) {
        DWRITE_HIT_TEST_METRICS at = map.At(position);
        // The cluster found starts before the position when the position is the end of the text or
        // falls inside a cluster; the place is then its right edge. For three clusters of one
        // unit, position 3 finds the cluster at 2 and moves to its right side.
        if (at.textPosition < position) {
            at.left += at.width;
        }
        at.textPosition = std::min(position, map.textLength);
        at.length = 0;
        at.width = 0.0f;
        at.left += originX;
        at.top += originY;
        metrics->push_back(at);
        return S_OK;
    }

    // The length is cut so that the sum can't wrap: position 10 with length 0xFFFFFFFF ends at
    // 0xFFFFFFFF.
    const UINT32 end = position + std::min(length, 0xFFFFFFFFu - position);
    for (const Cluster& cluster : map.clusters) {
        // A cluster the range covers only in part is taken whole.
        if (cluster.start + cluster.length <= position || cluster.start >= end) {
            continue;
        }
        const Line& line = map.lines[cluster.line];
        // Neighbouring clusters of one line grow a single rectangle. The exact float comparison
        // works because both sides come from the same addition.
        if (!metrics->empty() && metrics->back().top == line.top + originY) {
            DWRITE_HIT_TEST_METRICS& piece = metrics->back();
            piece.length += cluster.length;
            // piece.left already includes originX, so the origin cancels out. With originX 100 and
            // clusters of width 8 and 6 from x = 0, the width becomes 14 + 100 - 100 = 14.
            piece.width = cluster.left + cluster.width + originX - piece.left;
        } else {
            metrics->push_back(DWRITE_HIT_TEST_METRICS{cluster.start, cluster.length, cluster.left + originX,
                                                       line.top + originY, cluster.width, line.height, 0, TRUE,
                                                       FALSE});
        }
    }
    return S_OK;
}

// The layout's own answer, or the one from its metrics where the layout has none.
template <class FromMetrics>
HRESULT LayoutOrMetrics(HRESULT layoutResult, FromMetrics fromMetrics)
{
    // Success and real failures alike are passed on; E_NOTIMPL alone leads to the metrics.
    if (layoutResult != E_NOTIMPL) {
        return layoutResult;
    }
    // The map and the result vectors grow by push_back, which may throw; the exception is turned
    // into an HRESULT here.
    try {
        return fromMetrics();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// Asks for the count first, then for the metrics themselves.
template <class Metrics, class Get>
HRESULT ReadMetrics(std::vector<Metrics>* out, Get get)
{
    UINT32 count = 0;
    HRESULT hr = get(nullptr, 0, &count);
    // Asked with no buffer, the layout reports the count along with E_NOT_SUFFICIENT_BUFFER, so
    // that result is the expected one.
    if (hr != E_NOT_SUFFICIENT_BUFFER && FAILED(hr)) {
        return hr;
    }
    try {
        out->resize(count);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (count == 0) {
        return S_OK;
    }
    hr = get(out->data(), count, &count);
    // The second call writes count again; the vector may shrink to it but never grows past what
    // was allocated.
    out->resize(std::min<size_t>(count, out->size()));
    return hr;
}

} // namespace

HRESULT ReadLineMetrics(IDWriteTextLayout* layout, std::vector<DWRITE_LINE_METRICS>* lines)
{
    return ReadMetrics(lines, [layout](DWRITE_LINE_METRICS* metrics, UINT32 capacity, UINT32* count) {
        return layout->GetLineMetrics(metrics, capacity, count);
    });
}

HRESULT ReadClusterMetrics(IDWriteTextLayout* layout, std::vector<DWRITE_CLUSTER_METRICS>* clusters)
{
    return ReadMetrics(clusters, [layout](DWRITE_CLUSTER_METRICS* metrics, UINT32 capacity, UINT32* count) {
        return layout->GetClusterMetrics(metrics, capacity, count);
    });
}

HRESULT TextPosition(IDWriteTextLayout* layout, UINT32 position, BOOL trailing, float* x, float* y,
                     DWRITE_HIT_TEST_METRICS* metrics)
{
    // The layout is asked while the arguments are evaluated; the lambda runs only after E_NOTIMPL,
    // and before this function returns, so capturing by reference is sound.
    return LayoutOrMetrics(layout->HitTestTextPosition(position, trailing, x, y, metrics),
                           [&] { return TextPositionFromMetrics(layout, position, trailing, x, y, metrics); });
}

HRESULT Point(IDWriteTextLayout* layout, float x, float y, BOOL* trailing, BOOL* inside,
              DWRITE_HIT_TEST_METRICS* metrics)
{
    return LayoutOrMetrics(layout->HitTestPoint(x, y, trailing, inside, metrics),
                           [&] { return PointFromMetrics(layout, x, y, trailing, inside, metrics); });
}

HRESULT TextRange(IDWriteTextLayout* layout, UINT32 position, UINT32 length, float originX, float originY,
                  std::vector<DWRITE_HIT_TEST_METRICS>* metrics)
{
    UINT32 count = 0;
    // This call only counts the rectangles, and also shows whether the layout supports the query
    // at all.
    const HRESULT hr = layout->HitTestTextRange(position, length, originX, originY, nullptr, 0, &count);
    if (hr == E_NOTIMPL) {
        // Passing E_NOTIMPL on makes the helper go straight to the metrics, with its handling of
        // failed allocations.
        return LayoutOrMetrics(hr, [&] {
            return TextRangeFromMetrics(layout, position, length, originX, originY, metrics);
        });
    }
    if (hr != E_NOT_SUFFICIENT_BUFFER && FAILED(hr)) {
        return hr;
    }
    try {
        metrics->resize(count);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (count == 0) {
        return S_OK;
    }
    const HRESULT filled =
        layout->HitTestTextRange(position, length, originX, originY, metrics->data(), count, &count);
    metrics->resize(std::min<size_t>(count, metrics->size()));
    return filled;
}

} // namespace Quillmark::TextHitTest
