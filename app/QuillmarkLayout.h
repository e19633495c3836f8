#pragma once

#include "framework/SharedObject.h"
#include "framework/WindowLayout.h"

namespace Quillmark {

// Keeps the main window's six children placed when its client area changes: the top bar spans
// the width, the bottom bars sit on the bottom edge, the right bar on the right edge, and the
// preview pane fills what is left between the four edges. The children are addressed by their
// positions in the child-window table.
//
// Threads: user-interface thread only.
class QuillmarkLayout : public WindowApiHelpers::WindowLayout {
public:
    using Interfaces = InterfaceList<IWindowLayout>;

    // Fails at once when the client area cannot be read or a child is missing; otherwise the
    // first failing move or resize is returned.
    HRESULT STDMETHODCALLTYPE UpdateLayout() override;

protected:
    QuillmarkLayout() = default;
};

} // namespace Quillmark
