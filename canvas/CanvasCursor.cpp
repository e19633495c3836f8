#include "canvas/CanvasCursor.h"

#include <windows.h>

namespace Quillmark {

HCURSOR LoadCanvasCursor(CanvasCursor cursor)
{
    switch (cursor) {
    case CanvasCursor::Arrow:
        return LoadCursorW(nullptr, IDC_ARROW);
    case CanvasCursor::IBeam:
        return LoadCursorW(nullptr, IDC_IBEAM);
    default:
        break;
    }
    const HCURSOR own = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(static_cast<int>(cursor)));
    return own != nullptr ? own : LoadCursorW(nullptr, IDC_ARROW);
}

namespace {

// How many CanvasCursorKept that keep live on the thread.
thread_local int t_keepers = 0;

} // namespace

void SetCanvasCursor(CanvasCursor cursor)
{
    if (t_keepers > 0) {
        return;
    }
    SetCursor(LoadCanvasCursor(cursor));
}

CanvasCursorKept::CanvasCursorKept(bool keep) : m_keep(keep)
{
    if (m_keep) {
        ++t_keepers;
    }
}

CanvasCursorKept::~CanvasCursorKept()
{
    if (m_keep) {
        --t_keepers;
    }
}

} // namespace Quillmark
