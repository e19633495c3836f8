/*
 * Reads the screen size or the desktop DPI afresh at each call and leaves the arithmetic to
 * ScaleMath.h.
 */
#include "common/ScreenScale.h"

#include <windows.h>

#include "common/ScaleMath.h"
#include "framework/ComPtr.h"
#include "framework/GraphicsApiHelpers.h"

namespace Quillmark {

float GetScreenScale()
{
    return ScreenScaleForSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

float ScaleByDpi(float value)
{
    // Preset, so a failed factory request still scales, by 96 / 96.
    float dpiX = 96.0f;
    float dpiY = 96.0f;
    ComPtr<ID2D1Factory> factory;
    if (SUCCEEDED(GraphicsApiHelpers::GetD2DFactory(&factory))) {
        factory->GetDesktopDpi(&dpiX, &dpiY);
    }
    return ScaleValueByDpi(value, dpiX);
}

} // namespace Quillmark
