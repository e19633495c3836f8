#pragma once

#include <d2d1.h>

#include "framework/SharedObject.h"
#include "framework/WindowLayout.h"
#include "widgets/ILinearLayout.h"

namespace Quillmark {

// Places a group of a bar's child windows in one row or column, from an origin with a fixed
// gap, and shows or hides the group at once. It has no window of its own: its main window is
// the bar. Children keep their sizes; only their positions change.
//
// Threads: user-interface thread only.
class LinearLayout : public WindowApiHelpers::WindowLayout, public ILinearLayout {
public:
    using Interfaces = InterfaceList<ILinearLayout, IWindowLayout>;

    HRESULT STDMETHODCALLTYPE SetOrigin(float x, float y) override;
    HRESULT STDMETHODCALLTYPE SetVertical(int vertical) override;
    HRESULT STDMETHODCALLTYPE SetSpacing(float spacing) override;
    HRESULT STDMETHODCALLTYPE ShowChildren(bool visible) override;

    HRESULT STDMETHODCALLTYPE UpdateLayout() override;

protected:
    LinearLayout() = default;
    ~LinearLayout() override = default;

private:
    D2D1_POINT_2F m_origin{};
    int m_vertical = 0;
    float m_spacing = 0.0f;
};

} // namespace Quillmark
