#pragma once

namespace Quillmark {

// One entry of a layout table: a child window's place in design units of a 1000 x 600 client
// area, divided by the screen scale when the window is made. Tables are used by position; the
// names are labels only.
struct ChildWindowRect {
    const wchar_t* name;
    int x;
    int y;
    int width;
    int height;
};

} // namespace Quillmark
