#pragma once

namespace Quillmark {

// While one that keeps lives, the canvas's cursors are not set on the calling thread
// (SetCanvasCursor): input that reaches the tools after the pointer went on to another window must
// not set a cursor of the canvas over that window, which sets its own only as the pointer enters it.
//
// Threads: any; each thread keeps its own.
class CanvasCursorKept {
public:
    explicit CanvasCursorKept(bool keep);
    ~CanvasCursorKept();
    CanvasCursorKept(const CanvasCursorKept&) = delete;
    CanvasCursorKept& operator=(const CanvasCursorKept&) = delete;

    // Whether one that keeps lives on the calling thread.
    static bool Keeps();

private:
    bool m_keep;
};

} // namespace Quillmark
