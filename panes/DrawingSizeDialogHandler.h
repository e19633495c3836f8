#pragma once

#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"
#include "panes/BarLayoutChild.h"

namespace Quillmark {

// The aspect-ratio drop-down of the bottom bar's drawing controls: a child dialog (template
// IDD_DRAWING_SIZE) with "16:9" and "4:3". A new choice goes to the bar, the dialog's parent,
// as CmdDrawingSize with the chosen index in the high word and the dialog's IWindow as lParam.
// The choice starts at "16:9" and is not stored. Attach and Detach keep and drop a host object
// as a bar does; nothing gives one.
//
// Threads: user-interface thread only.
class DrawingSizeDialogHandler : public BarLayoutChild, public WindowApiHelpers::DialogMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowLayoutChild, IWindowMessageHandler>;

    HRESULT STDMETHODCALLTYPE OnInitDialog(WPARAM focus) override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    DrawingSizeDialogHandler() = default;
};

} // namespace Quillmark
