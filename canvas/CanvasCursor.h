#pragma once

namespace Quillmark {

// Cursors that the canvas and its shapes show, numbered like the application's cursor icons.
enum class CanvasCursor {
    GrabBody = 261,   // a press took the body of a shape
    OverBody = 262,   // the pointer is over the body of a shape
    OverHandle = 263, // the pointer is over a handle, or a press starts a shape
};

// Sets the cursor of the calling thread's windows.
void SetCanvasCursor(CanvasCursor cursor);

} // namespace Quillmark
