#pragma once

#include <windows.h>

#include "resources/Resource.h"

namespace Quillmark {

// Cursors that the canvas and its shapes show: the system's arrow and I-beam, and the
// program's own cursor resources, numbered as the resources are.
enum class CanvasCursor {
    Arrow = 0,
    IBeam = 1,
    ArrowTool = IDC_TOOL_ARROW,
    EllipseTool = IDC_TOOL_ELLIPSE,
    EraserTool = IDC_TOOL_ERASER,
    LineTool = IDC_TOOL_LINE,
    PencilTool = IDC_TOOL_PENCIL,
    SelectionTool = IDC_TOOL_SELECTION,
    RectangleTool = IDC_TOOL_RECTANGLE,
    TextTool = IDC_TOOL_TEXT,
    GrabBody = IDC_SHAPE_GRABBED,   // a press took the body of a shape
    OverBody = IDC_SHAPE_OVER,      // the pointer is over the body of a shape
    OverHandle = IDC_SHAPE_HANDLE,  // the pointer is over a handle, or a press starts a shape
};

// The cursor's handle; the program's own cursors come from the resources of the executable.
// A program without them gets the arrow.
HCURSOR LoadCanvasCursor(CanvasCursor cursor);

// Sets the cursor of the calling thread's windows, unless a CanvasCursorKept keeps it.
void SetCanvasCursor(CanvasCursor cursor);

} // namespace Quillmark
