#pragma once

#include <cstddef>
#include <functional>

#include <windows.h>

#include <d2d1.h>
#include <mfobjects.h>

#include "canvas/CanvasServices.h"
#include "canvas/CriticalSection.h"
#include "canvas/FrameFormats.h"
#include "canvas/PixelBuffer.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// The frames a canvas takes in: the copy of the latest frame, which snapshots and recording
// frames are made from; the video subtype of the frames; and the conversion of Media
// Foundation samples into 32-bit rows.
//
// Threads: frames and samples come on a streaming or decode thread, the format and the media
// type on the thread that opens the camera or the file; snapshots read the kept frame on the
// user-interface thread and recording frames on the recorder's writer thread. The canvas calls
// every operation but Keep under its lock. The kept frame has a lock of its own, taken after
// the canvas's, so that a frame is kept while the window's thread draws under the canvas lock.
class FrameIntake {
public:
    // Rows of the 32-bit pixels of a frame: a pointer to the first, the bytes from one to the
    // next, and the bytes from the first row to the end of the last.
    using FrameDrawer = std::function<HRESULT(const BYTE* rows, size_t length, UINT32 stride)>;

    // Keeps a copy of a frame of height rows of width 4-byte pixels, stride bytes apart.
    HRESULT Keep(const BYTE* frame, UINT32 width, UINT32 height, UINT32 stride);
    // Lets go of the kept frame: snapshots then show the still picture.
    void Forget();
    // The kept frame, at its own size, in a bitmap of an off-screen target: the one given, when it
    // was made on that target at the frame's size, takes the pixels in place, or else a new one
    // is made; null without a kept frame.
    HRESULT KeptFrameBitmap(ID2D1RenderTarget* target, ComPtr<ID2D1Bitmap>& bitmap) const;

    // The subtype of the frames that samples hold. MJPG is taken as YUY2; an unlisted subtype
    // gives MF_E_INVALID_FORMAT and leaves no format.
    HRESULT SetFrameFormat(const GUID& subtype);
    static HRESULT GetFrameFormat(DWORD index, GUID* subtype);
    static BOOL IsFrameFormatSupported(const GUID& subtype);
    // The format, the interlace mode and the pixel aspect of a media type; its frame size goes
    // to frameSize. On failure no format is left.
    HRESULT SetVideoType(IMFMediaType* type, D2D1_SIZE_U* frameSize);
    // The type's default stride, worked out from its subtype and width when the type lacks one
    // (and then stored on it), kept as the stride of the samples' rows; 0 when the type says
    // too little.
    LONG GetDefaultStride(IMFMediaType* type);
    // Hands the frame of a sample of the size to draw while the sample stays locked: a
    // top-down 32-bit frame where it lies, any other converted into a buffer of the frame's
    // own size, kept and grown when a frame needs it. The output buffer gets the converted rows
    // too when it holds the whole frame. MF_E_INVALIDREQUEST before a format was chosen,
    // MF_E_BUFFERTOOSMALL for a sample that does not hold its frame.
    HRESULT ReadSample(IMFMediaBuffer* input, IMFMediaBuffer* output, D2D1_SIZE_U size, const FrameDrawer& draw);
    bool HasFrameFormat() const;

private:
    // The tests read the kept frame and the buffers through it.
    friend class DrawDeviceProbe;

    struct KeptFrame {
        PixelBuffer pixels; // packed rows, width x 4 bytes each
        UINT32 width = 0;
        UINT32 height = 0;
        UINT32 pitch = 0;
    };

    void ForgetFrameFormat();

    mutable CriticalSection m_keptLock;
    KeptFrame m_frameCache;
    // 32-bit rows of the last converted sample, as large as the largest frame so far.
    PixelBuffer m_sampleBuffer;
    FrameConverter m_frameConverter = nullptr;
    // GUID_NULL until a frame format is chosen.
    GUID m_frameSubtype = GUID_NULL;
    LONG m_sourceStride = 0;
    MFRatio m_pixelAspect{1, 1};
    UINT32 m_interlaceMode = 0;
};

} // namespace Quillmark
