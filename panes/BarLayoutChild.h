#pragma once

#include "framework/ComPtr.h"
#include "framework/IWindowLayoutChild.h"

namespace Quillmark {

// The part of every bar that the main window's layout holds: a host object given by Attach
// (nothing in the program gives one) and dropped by Detach at shut-down. A bar that holds more
// lets go of it in its own Detach and then calls this one.
//
// Threads: user-interface thread only.
class BarLayoutChild : public IWindowLayoutChild {
public:
    HRESULT STDMETHODCALLTYPE Attach(void* host) override;
    HRESULT STDMETHODCALLTYPE Detach() override;

protected:
    BarLayoutChild() = default;
    ~BarLayoutChild() = default;

    ComPtr<IUnknown> m_host;
};

} // namespace Quillmark
