#pragma once

#include "capture/CPreview.h"
#include "capture/DShowPreview.h"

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

// The live camera object's recording state: whether it records, and its writer thread's id
// (0 before the first).
class DShowPreviewProbe {
public:
    static bool Recording(const DShowPreview& object) { return object.m_recording; }
    static DWORD WriterThreadId(const DShowPreview& object) { return object.m_writerThreadId; }
};

} // namespace Quillmark
