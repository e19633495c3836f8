#pragma once

#include "capture/CPreview.h"

namespace Quillmark {

// The canvas object's insides as the tests read them: its canvas, its reference count, its tip
// and its hardware-zoom flag.
class CPreviewProbe {
public:
    static DrawDevice& Canvas(CPreview& object) { return object.m_drawDevice; }
    static ULONG References(CPreview& object)
    {
        object.AddRef();
        return object.Release();
    }
    static const TipInfo& Tip(const CPreview& object) { return object.m_tip; }
    static bool HardwareZoom(const CPreview& object) { return object.m_hardwareZoom != 0; }
};

} // namespace Quillmark
