#pragma once

#include <string>

#include <windows.h>

#include <mmreg.h>
#include <vfw.h>

#include <strmif.h>
#include <amvideo.h>

#include "canvas/CriticalSection.h"

namespace Quillmark {

// Writes one AVI file through the Video for Windows file functions: a video stream compressed
// with the "XVID" codec and, when asked, a sound stream. Nothing of the program's own paths
// makes one; the live camera object deletes one it holds.
//
// Each append goes by its stream's state: closed (E_FAIL), ready (the stream is made first,
// then written) or streaming (written). A video stream that cannot be made closes the video.
//
// Threads: any; the appends of raw frames and sound, and the close, take the writer's lock.
class AviFileWriter {
public:
    AviFileWriter();
    ~AviFileWriter();
    AviFileWriter(const AviFileWriter&) = delete;
    AviFileWriter& operator=(const AviFileWriter&) = delete;

    // The file to make, the sound's format (16-bit stereo PCM at 44,100 per second when null)
    // and the video header whose frame period gives the frame rate (30 per second when null or
    // 0). Both streams become ready again.
    HRESULT Setup(const wchar_t* fileName, const WAVEFORMATEX* audioFormat, const VIDEOINFOHEADER* videoHeader);
    // A frame from a GDI bitmap, read in the bitmap's own size and depth; E_INVALIDARG for a
    // bitmap of 8 bits a pixel or fewer, whose colours are kept in a table.
    HRESULT AppendFrame(HBITMAP bitmap);
    // width x height pixels of bitsPerPixel bits, rows as the bitmap format keeps them: each
    // padded to whole 4-byte words.
    HRESULT AppendFrame(int width, int height, const void* pixels, int bitsPerPixel);
    // Both appends take the first frame's width, height and depth as the video stream's, and
    // refuse a later frame of others (E_INVALIDARG, nothing of it read or written): the codec
    // compresses every frame by the stream's format.
    // One block of sound, a whole number of samples of sampleSize bytes (the format's block
    // alignment), taken as the stream's sample size when the stream is made.
    HRESULT AppendAudio(DWORD sampleSize, const void* data, DWORD length);
    // Ends the file; every later append answers E_FAIL.
    HRESULT Close();

    const wchar_t* StatusText() const { return m_status.c_str(); }

private:
    enum StreamState { kClosed = 0, kReady = 1, kStreaming = 2 };

    HRESULT CreateVideoStream(int width, int height, int bitsPerPixel);
    // Under m_lock: the stream made for the first frame; E_INVALIDARG for a later frame of
    // another size or depth.
    HRESULT PrepareVideoStream(int width, int height, int bitsPerPixel);
    void ReleaseVideoStreams();
    HRESULT CreateAudioStream(DWORD sampleSize);
    HRESULT OpenFile();
    HRESULT WriteVideo(const void* bits, LONG length);
    HRESULT WriteAudio(const void* data, LONG length);
    // A failed write: everything goes as by a close.
    HRESULT WriteFailed();
    void ReleaseAll();

    CriticalSection m_lock;
    HDC m_memoryDc = nullptr;
    HANDLE m_heap = nullptr;
    BYTE* m_frameBuffer = nullptr;
    DWORD m_frameBufferSize = 0;
    PAVIFILE m_file = nullptr;
    PAVISTREAM m_videoStream = nullptr;
    PAVISTREAM m_compressedStream = nullptr;
    PAVISTREAM m_audioStream = nullptr;
    AVISTREAMINFOW m_videoHeader{};
    AVISTREAMINFOW m_audioHeader{};
    DWORD m_frameRate = 30;
    DWORD m_codec = mmioFOURCC('X', 'V', 'I', 'D');
    std::wstring m_fileName;
    std::wstring m_status;
    WAVEFORMATEX m_audioFormat{};
    LONG m_videoSamples = 0;
    LONG m_audioSamples = 0;
    // The video stream's frame size and depth, from the frame that made it.
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_frameBits = 0;
    StreamState m_videoState = kReady;
    StreamState m_audioState = kReady;
    bool m_libraryOpen = false;
};

} // namespace Quillmark
