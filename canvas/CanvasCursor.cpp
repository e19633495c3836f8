#include "canvas/CanvasCursor.h"

#include <windows.h>

namespace Quillmark {

void SetCanvasCursor(CanvasCursor cursor)
{
    // The system's own cursors stand for the application's cursor pictures.
    const wchar_t* name = IDC_ARROW;
    switch (cursor) {
    case CanvasCursor::GrabBody:
        name = IDC_SIZEALL;
        break;
    case CanvasCursor::OverBody:
        name = IDC_HAND;
        break;
    case CanvasCursor::OverHandle:
        name = IDC_CROSS;
        break;
    }
    SetCursor(LoadCursorW(nullptr, name));
}

} // namespace Quillmark
