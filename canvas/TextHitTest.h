#pragma once

#include <vector>

#include <windows.h>

#include <dwrite.h>

// Hit tests of a DirectWrite text layout: where a text position is drawn, which position lies
// under a point, and which rectangles a range covers. Each asks the layout first. A layout
// that does not implement hit testing (Wine's) is answered from its line and cluster
// metrics instead, which gives the layout's own answer for text laid out left to right,
// aligned to the leading edge and the top, as the text box lays out its text. As the layout
// does, a position past the end of the text hits the last cluster.
namespace Quillmark::TextHitTest {

// The layout's line and cluster metrics, all of them.
HRESULT ReadLineMetrics(IDWriteTextLayout* layout, std::vector<DWRITE_LINE_METRICS>* lines);
HRESULT ReadClusterMetrics(IDWriteTextLayout* layout, std::vector<DWRITE_CLUSTER_METRICS>* clusters);

HRESULT TextPosition(IDWriteTextLayout* layout, UINT32 position, BOOL trailing, float* x, float* y,
                     DWRITE_HIT_TEST_METRICS* metrics);

HRESULT Point(IDWriteTextLayout* layout, float x, float y, BOOL* trailing, BOOL* inside,
              DWRITE_HIT_TEST_METRICS* metrics);

// The rectangles of the range, one a line, moved by the origin; a range of length 0 gives one
// rectangle of width 0 at its position.
HRESULT TextRange(IDWriteTextLayout* layout, UINT32 position, UINT32 length, float originX, float originY,
                  std::vector<DWRITE_HIT_TEST_METRICS>* metrics);

} // namespace Quillmark::TextHitTest
