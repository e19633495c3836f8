/*
 * Records video frames and blocks of sound into one AVI file. Setup only stores the name, rate and
 * sound format; the first append of each kind then opens the shared file if need be, creates its
 * stream and moves that stream's state from ready to streaming. Video passes through a compressing
 * stream, while sound is written as it comes. The appends and Close work under one lock. A failed
 * write ends in the same ReleaseAll as a close, which shuts both streams, so neither kind of
 * append is taken afterwards.
 */
#include "capture/AviFileWriter.h"

#include <algorithm>
#include <cstring>

namespace Quillmark {

namespace {

constexpr const wchar_t* kSucceeded = L"Method Succeeded";
constexpr const wchar_t* kWriteFailed = L"Unable to Write Video Stream to the output Movie File";

// 16-bit stereo PCM at 44,100 samples per second.
WAVEFORMATEX DefaultAudioFormat()
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    // The sizes depend on each other: 2 channels of 2 bytes make a block of 4, and 44,100 blocks a
    // second make 176,400 bytes.
    format.nAvgBytesPerSec = 176400;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    return format;
}

// The bytes of an image of the bitmap format: each row takes whole 4-byte words.
LONG ImageSize(int width, int height, int bitsPerPixel)
{
    // Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) /
    // 32 = 3 words, so 12 bytes for 9 bytes of pixels. The 64-bit product keeps a wide row from
    // overflowing.
    const long long stride = (static_cast<long long>(width) * bitsPerPixel + 31) / 32 * 4;
    return static_cast<LONG>(stride * height);
}

} // namespace

AviFileWriter::AviFileWriter() : m_audioFormat(DefaultAudioFormat())
{
    // The AVIFile functions need the library initialised first; m_libraryOpen remembers that one
    // AVIFileExit is owed.
    AVIFileInit();
    m_libraryOpen = true;
    m_status = kSucceeded;
}

AviFileWriter::~AviFileWriter()
{
    // Also runs after Close or a failed write: each handle was set to null when released, so
    // nothing is released twice.
    ReleaseAll();
}

// Opens nothing, so an unusable path shows only as E_FAIL from the first append. The frame period
// counts units of 100 nanoseconds and the rate is cut to a whole number: 10,000,000 / 333,333
// gives 30.
HRESULT AviFileWriter::Setup(const wchar_t* fileName, const WAVEFORMATEX* audioFormat,
                             const VIDEOINFOHEADER* videoHeader)
{
    CriticalSectionLock hold(m_lock);
    m_videoState = kReady;
    m_audioState = kReady;
    m_codec = mmioFOURCC('X', 'V', 'I', 'D');
    // A header without a frame period would divide by zero: the usual 30 per second then.
    m_frameRate = videoHeader != nullptr && videoHeader->AvgTimePerFrame > 0
                      ? static_cast<DWORD>(10000000 / videoHeader->AvgTimePerFrame)
                      : 30;
    m_audioFormat = audioFormat != nullptr ? *audioFormat : DefaultAudioFormat();
    // Only the fixed structure is copied, not extra bytes that may follow a longer format, so the
    // count of those bytes must be 0.
    m_audioFormat.cbSize = 0;
    m_fileName = fileName != nullptr ? fileName : L"";
    m_status = kSucceeded;
    m_videoSamples = 0;
    m_audioSamples = 0;
    return S_OK;
}

HRESULT AviFileWriter::OpenFile()
{
    // Video and sound share the file: whichever stream is made first opens it, and the other finds
    // it open.
    if (m_file != nullptr) {
        return S_OK;
    }
    if (!m_libraryOpen) {
        return E_FAIL;
    }
    // OF_CREATE empties a file that already exists under this name.
    return AVIFileOpenW(&m_file, m_fileName.c_str(), OF_WRITE | OF_CREATE, nullptr) == AVIERR_OK ? S_OK : E_FAIL;
}

// May fail with some of its objects already made; PrepareVideoStream then releases the streams,
// and ReleaseAll later frees the rest.
HRESULT AviFileWriter::CreateVideoStream(int width, int height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0) {
        return E_FAIL;
    }
    if (m_memoryDc == nullptr) {
        m_memoryDc = CreateCompatibleDC(nullptr);
    }
    if (m_heap == nullptr) {
        // Room for the larger of screen and frame in each direction, at 4 bytes a pixel: an 800 x
        // 600 frame on a 1920 x 1080 screen gets 8,294,400 bytes.
        const DWORD screenWidth = static_cast<DWORD>(std::max(GetSystemMetrics(SM_CXSCREEN), width));
        const DWORD screenHeight = static_cast<DWORD>(std::max(GetSystemMetrics(SM_CYSCREEN), height));
        m_frameBufferSize = screenWidth * screenHeight * 4;
        // The heap does no locking of its own, so it relies on the appends holding m_lock. A
        // maximum size of 0 lets it grow, which a block this large needs.
        m_heap = HeapCreate(HEAP_NO_SERIALIZE, m_frameBufferSize, 0);
        if (m_heap == nullptr) {
            return E_FAIL;
        }
        m_frameBuffer = static_cast<BYTE*>(HeapAlloc(m_heap, HEAP_ZERO_MEMORY, m_frameBufferSize));
        if (m_frameBuffer == nullptr) {
            return E_FAIL;
        }
    }
    if (m_memoryDc == nullptr || FAILED(OpenFile())) {
        return E_FAIL;
    }
    m_videoHeader = {};
    m_videoHeader.fccType = streamtypeVIDEO;
    m_videoHeader.fccHandler = m_codec;
    // Rate divided by scale is the frames per second, so each video sample lasts one frame.
    m_videoHeader.dwScale = 1;
    m_videoHeader.dwRate = m_frameRate;
    m_videoHeader.dwSuggestedBufferSize = m_frameBufferSize;
    m_videoHeader.dwQuality = static_cast<DWORD>(-1);
    SetRect(&m_videoHeader.rcFrame, 0, 0, width, height);
    wcscpy_s(m_videoHeader.szName, L"Video Stream");
    if (AVIFileCreateStreamW(m_file, &m_videoStream, &m_videoHeader) != AVIERR_OK) {
        return E_FAIL;
    }
    AVICOMPRESSOPTIONS options{};
    options.fccType = streamtypeVIDEO;
    options.fccHandler = m_codec;
    options.dwFlags = AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_VALID;
    // Asks for a key frame once per second of video, as the interval is counted in frames.
    options.dwKeyFrameEvery = m_frameRate;
    options.dwQuality = 10000;
    // Uncompressed frames are written to m_compressedStream, which passes the codec's output on to
    // m_videoStream.
    if (AVIMakeCompressedStream(&m_compressedStream, m_videoStream, &options, nullptr) != AVIERR_OK) {
        return E_FAIL;
    }
    BITMAPINFOHEADER format{};
    format.biSize = sizeof(format);
    format.biWidth = width;
    // A positive height means the bottom row comes first; raw pixels given to AppendFrame must be
    // in that order too.
    format.biHeight = height;
    format.biPlanes = 1;
    format.biBitCount = static_cast<WORD>(bitsPerPixel);
    format.biCompression = BI_RGB;
    format.biSizeImage = static_cast<DWORD>(ImageSize(width, height, bitsPerPixel));
    if (AVIStreamSetFormat(m_compressedStream, 0, &format, sizeof(format)) != AVIERR_OK) {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT AviFileWriter::CreateAudioStream(DWORD sampleSize)
{
    if (FAILED(OpenFile())) {
        return E_FAIL;
    }
    m_audioHeader = {};
    m_audioHeader.fccType = streamtypeAUDIO;
    m_audioHeader.dwScale = 1;
    m_audioHeader.dwRate = m_audioFormat.nSamplesPerSec;
    m_audioHeader.dwSampleSize = sampleSize;
    m_audioHeader.dwQuality = 0;
    if (AVIFileCreateStreamW(m_file, &m_audioStream, &m_audioHeader) != AVIERR_OK) {
        return E_FAIL;
    }
    // 18 bytes is the whole WAVEFORMATEX including cbSize, which Setup keeps at 0.
    if (AVIStreamSetFormat(m_audioStream, 0, &m_audioFormat, 18) != AVIERR_OK) {
        return E_FAIL;
    }
    return S_OK;
}

// The first frame makes the video stream in its own size; a closed stream takes no more.
HRESULT AviFileWriter::PrepareVideoStream(int width, int height, int bitsPerPixel)
{
    if (m_videoState == kClosed) {
        return E_FAIL;
    }
    if (m_videoState == kReady) {
        if (FAILED(CreateVideoStream(width, height, bitsPerPixel))) {
            // The file keeps the header of a stream once made: a second attempt would add
            // another. The video closes; the sound stream goes on.
            ReleaseVideoStreams();
            m_videoState = kClosed;
            return E_FAIL;
        }
        m_videoState = kStreaming;
        m_frameWidth = width;
        m_frameHeight = height;
        m_frameBits = bitsPerPixel;
    }
    // The codec reads as many bytes as the stream's format says, whatever the frame holds.
    if (width != m_frameWidth || height != m_frameHeight || bitsPerPixel != m_frameBits) {
        return E_INVALIDARG;
    }
    return S_OK;
}

void AviFileWriter::ReleaseVideoStreams()
{
    // The compressing stream was built on the plain one, so it goes first.
    for (PAVISTREAM* stream : {&m_compressedStream, &m_videoStream}) {
        if (*stream != nullptr) {
            AVIStreamRelease(*stream);
            *stream = nullptr;
        }
    }
}

HRESULT AviFileWriter::AppendFrame(HBITMAP bitmap)
{
    BITMAP info{};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof(info), &info) == 0) {
        return E_FAIL;
    }
    // Such a bitmap's pixels index a colour table, which GetDIBits writes after the header and
    // the stream's format has no room for.
    constexpr WORD kFewestDirectColourBits = 16;
    if (info.bmBitsPixel < kFewestDirectColourBits) {
        return E_INVALIDARG;
    }
    CriticalSectionLock hold(m_lock);
    const HRESULT hr = PrepareVideoStream(info.bmWidth, info.bmHeight, info.bmBitsPixel);
    if (FAILED(hr)) {
        return hr;
    }
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(header.bmiHeader);
    header.bmiHeader.biWidth = info.bmWidth;
    header.bmiHeader.biHeight = info.bmHeight;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = info.bmBitsPixel;
    header.bmiHeader.biCompression = BI_RGB;
    const DWORD length = static_cast<DWORD>(ImageSize(info.bmWidth, info.bmHeight, info.bmBitsPixel));
    // The buffer is reused for every bitmap, under the lock. The length test keeps GetDIBits
    // within it; a bitmap that cannot be read is skipped and the stream stays open.
    if (length > m_frameBufferSize ||
        GetDIBits(m_memoryDc, bitmap, 0, static_cast<UINT>(info.bmHeight), m_frameBuffer, &header, DIB_RGB_COLORS) ==
            0) {
        return E_FAIL;
    }
    return WriteVideo(m_frameBuffer, static_cast<LONG>(length));
}

HRESULT AviFileWriter::AppendFrame(int width, int height, const void* pixels, int bitsPerPixel)
{
    if (pixels == nullptr) {
        return E_FAIL;
    }
    CriticalSectionLock hold(m_lock);
    const HRESULT hr = PrepareVideoStream(width, height, bitsPerPixel);
    if (FAILED(hr)) {
        return hr;
    }
    // The pixels are passed on without a copy, so the caller must supply the full padded size: 640
    // x 480 at 24 bits is 921,600 bytes.
    return WriteVideo(pixels, ImageSize(width, height, bitsPerPixel));
}

HRESULT AviFileWriter::AppendAudio(DWORD sampleSize, const void* data, DWORD length)
{
    // WriteAudio divides by the sample size, so 0 must be stopped here.
    if (data == nullptr || sampleSize == 0) {
        return E_FAIL;
    }
    CriticalSectionLock hold(m_lock);
    switch (m_audioState) {
    case kClosed:
        return E_FAIL;
    case kReady:
        if (FAILED(CreateAudioStream(sampleSize))) {
            return E_FAIL;
        }
        m_audioState = kStreaming;
        [[fallthrough]];
    // Once the stream exists, a later call's sampleSize is checked against 0 but otherwise unused;
    // the first block's size stays in force.
    case kStreaming:
        break;
    }
    return WriteAudio(data, static_cast<LONG>(length));
}

HRESULT AviFileWriter::WriteVideo(const void* bits, LONG length)
{
    if (AVIStreamWrite(m_compressedStream, m_videoSamples, 1, const_cast<void*>(bits), length, AVIIF_KEYFRAME,
                       nullptr, nullptr) != AVIERR_OK) {
        return WriteFailed();
    }
    // Advances only after a successful write, so frame numbers have no gaps.
    ++m_videoSamples;
    return S_OK;
}

HRESULT AviFileWriter::WriteAudio(const void* data, LONG length)
{
    // The block's samples are counted in the stream's sample size: AVIFile refuses a write
    // whose count times the sample size is not its length (one sample for a longer block is
    // refused). The block goes at the stream's next index.
    const LONG samples = length / static_cast<LONG>(m_audioHeader.dwSampleSize);
    if (AVIStreamWrite(m_audioStream, m_audioSamples, samples, const_cast<void*>(data), length, 0, nullptr, nullptr) !=
        AVIERR_OK) {
        return WriteFailed();
    }
    ++m_audioSamples;
    return S_OK;
}

HRESULT AviFileWriter::WriteFailed()
{
    // ReleaseAll leaves the status alone, so StatusText still gives the reason after everything is
    // closed.
    m_status = kWriteFailed;
    ReleaseAll();
    return E_FAIL;
}

HRESULT AviFileWriter::Close()
{
    CriticalSectionLock hold(m_lock);
    ReleaseAll();
    return S_OK;
}

// Close and WriteFailed call this with the lock held. Streams are released before their file, and
// the file before the library is closed.
void AviFileWriter::ReleaseAll()
{
    m_videoState = kClosed;
    m_audioState = kClosed;
    if (m_memoryDc != nullptr) {
        DeleteDC(m_memoryDc);
        m_memoryDc = nullptr;
    }
    ReleaseVideoStreams();
    if (m_audioStream != nullptr) {
        AVIStreamRelease(m_audioStream);
        m_audioStream = nullptr;
    }
    if (m_file != nullptr) {
        AVIFileRelease(m_file);
        m_file = nullptr;
    }
    if (m_heap != nullptr) {
        // Destroying the heap frees the frame buffer inside it, so the pointer is only cleared.
        HeapDestroy(m_heap);
        m_heap = nullptr;
        m_frameBuffer = nullptr;
        m_frameBufferSize = 0;
    }
    // The library is opened once by the constructor: a close and the destructor after it
    // close it once.
    if (m_libraryOpen) {
        AVIFileExit();
        m_libraryOpen = false;
    }
}

} // namespace Quillmark
