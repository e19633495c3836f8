/*
 * Turns a CanvasCursor into a handle and sets it, unless the calling thread is keeping its cursor.
 */
#include "canvas/CanvasCursor.h"

#include <windows.h>

#include "canvas/CanvasCursorKept.h"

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
    // The enumerator's value is the resource number itself, so a further cursor resource needs no
    // case above.
    const HCURSOR own = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(static_cast<int>(cursor)));
    return own != nullptr ? own : LoadCursorW(nullptr, IDC_ARROW);
}

void SetCanvasCursor(CanvasCursor cursor)
{
    if (CanvasCursorKept::Keeps()) {
        return;
    }
    SetCursor(LoadCanvasCursor(cursor));
}

} // namespace Quillmark
