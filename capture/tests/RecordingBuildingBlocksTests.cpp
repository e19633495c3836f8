// The pieces recordings are made of: the frame queue and its list, and the AVI movie writer
// writing a real file that AVIFile reads back.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include <mfapi.h>
#include <mferror.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include "capture/AviFileWriter.h"
#include "capture/ComPtrListEx.h"
#include "capture/DShowPreview.h"
#include "capture/ThreadSafeQueue.h"
#include "capture/tests/CaptureTestSupport.h"
#include "framework/ComPtr.h"
#include "testing/TemporaryFolder.h"

namespace Quillmark::CaptureTests {
namespace {

const auto* const g_media = ::testing::AddGlobalTestEnvironment(new MediaEnvironment);

ComPtr<IMFSample> NewSample(LONGLONG time)
{
    ComPtr<IMFSample> sample;
    EXPECT_EQ(S_OK, MFCreateSample(&sample));
    sample->SetSampleTime(time);
    return sample;
}

ULONG References(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// A bottom-up section of the size and depth, its pixels at bits; null when none can be made.
HBITMAP DibSection(LONG width, LONG height, UINT bitCount, void** bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

TEST(ThreadSafeQueueTest, HandsSamplesOutFirstInFirstOutAndSaysWhenEmpty)
{
    ComPtr<IMFSample> first = NewSample(1);
    ComPtr<IMFSample> second = NewSample(2);
    const ULONG alone = References(first.Get());
    {
        ThreadSafeQueue<IMFSample> queue;
        ASSERT_EQ(S_OK, queue.Push(first.Get()));
        ASSERT_EQ(S_OK, queue.Push(second.Get()));
        EXPECT_EQ(alone + 1, References(first.Get()));
        EXPECT_EQ(2u, queue.Size());
        ComPtr<IMFSample> out;
        ASSERT_EQ(S_OK, queue.Pop(&out));
        EXPECT_EQ(first.Get(), out.Get());
        // The queue's reference went to the caller.
        EXPECT_EQ(alone + 1, References(first.Get()));
        out = nullptr;
        EXPECT_EQ(alone, References(first.Get()));
        EXPECT_EQ(1u, queue.Size());
        ASSERT_EQ(S_OK, queue.Pop(&out));
        EXPECT_EQ(second.Get(), out.Get());
        IMFSample* empty = first.Get();
        EXPECT_EQ(S_FALSE, queue.Pop(&empty));
        EXPECT_EQ(nullptr, empty);
        EXPECT_EQ(0u, queue.Size());
        EXPECT_EQ(E_POINTER, queue.Pop(nullptr));
        // Samples still queued are released with the queue.
        queue.Push(first.Get());
    }
    EXPECT_EQ(alone, References(first.Get()));
}

TEST(ComPtrListExTest, KeepsOneReferencePerNodeAndRefusesTheSentinel)
{
    ComPtr<IMFSample> a = NewSample(1);
    ComPtr<IMFSample> b = NewSample(2);
    ComPtr<IMFSample> c = NewSample(3);
    const ULONG alone = References(a.Get());
    {
        ComPtrListEx<IMFSample> list;
        EXPECT_EQ(E_POINTER, list.InsertAfter(nullptr, list.Sentinel()));
        EXPECT_EQ(E_POINTER, list.InsertAfter(a.Get(), nullptr));
        // a, then c at the back, then b after a: a b c.
        ASSERT_EQ(S_OK, list.InsertAfter(a.Get(), list.Sentinel()));
        ASSERT_EQ(S_OK, list.InsertAfter(c.Get(), list.Back()));
        ASSERT_EQ(S_OK, list.InsertAfter(b.Get(), list.Front()));
        EXPECT_EQ(3u, list.Count());
        EXPECT_EQ(alone + 1, References(a.Get()));
        std::vector<LONGLONG> times;
        for (auto* node = list.Front(); node != list.Sentinel(); node = node->next) {
            ComPtr<IMFSample> item;
            ASSERT_EQ(S_OK, list.GetItem(node, &item));
            LONGLONG time = 0;
            item->GetSampleTime(&time);
            times.push_back(time);
        }
        EXPECT_EQ((std::vector<LONGLONG>{1, 2, 3}), times);
        EXPECT_EQ(E_POINTER, list.GetItem(list.Front(), nullptr));

        EXPECT_EQ(E_INVALIDARG, list.Remove(list.Sentinel(), nullptr));
        EXPECT_EQ(3u, list.Count());
        EXPECT_EQ(alone + 1, References(a.Get()));
        EXPECT_EQ(list.Sentinel(), list.Front()->previous);

        // Removed with its item handed out, and without.
        ComPtr<IMFSample> removed;
        ASSERT_EQ(S_OK, list.Remove(list.Front()->next, &removed));
        EXPECT_EQ(b.Get(), removed.Get());
        EXPECT_EQ(alone + 1, References(b.Get()));
        ASSERT_EQ(S_OK, list.Remove(list.Front(), nullptr));
        EXPECT_EQ(alone, References(a.Get()));
        EXPECT_EQ(1u, list.Count());
        EXPECT_EQ(list.Front(), list.Back());
    }
    // The list released what it still held.
    EXPECT_EQ(alone, References(c.Get()));
}

// The live camera object's attribute copy: a key's value of any type goes over as it is; a key
// the source lacks is answered with its failure and leaves the target as it was.
TEST(AttributeCopyTest, CopiesAKeysValueAndAnswersAMissingKey)
{
    ComPtr<IMFAttributes> from;
    ComPtr<IMFAttributes> to;
    ASSERT_EQ(S_OK, MFCreateAttributes(&from, 4));
    ASSERT_EQ(S_OK, MFCreateAttributes(&to, 4));
    const UINT8 blob[] = {1, 2, 3, 5, 8};
    from->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    MFSetAttributeSize(from.Get(), MF_MT_FRAME_SIZE, 1280, 720);
    from->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_WMV1);
    from->SetBlob(MF_MT_USER_DATA, blob, sizeof(blob));
    for (const GUID& key : {MF_MT_INTERLACE_MODE, MF_MT_FRAME_SIZE, MF_MT_SUBTYPE, MF_MT_USER_DATA}) {
        ASSERT_EQ(S_OK, DShowPreview::CopyAttribute(from.Get(), to.Get(), key));
        PROPVARIANT value;
        PropVariantInit(&value);
        ASSERT_EQ(S_OK, from->GetItem(key, &value));
        BOOL same = FALSE;
        EXPECT_EQ(S_OK, to->CompareItem(key, value, &same));
        EXPECT_TRUE(same);
        PropVariantClear(&value);
    }
    UINT32 count = 0;
    to->GetCount(&count);
    EXPECT_EQ(4u, count);

    to->SetUINT32(MF_MT_AVG_BITRATE, 7);
    EXPECT_EQ(MF_E_ATTRIBUTENOTFOUND, DShowPreview::CopyAttribute(from.Get(), to.Get(), MF_MT_AVG_BITRATE));
    EXPECT_EQ(7u, MFGetAttributeUINT32(to.Get(), MF_MT_AVG_BITRATE, 0));
    EXPECT_EQ(E_POINTER, DShowPreview::CopyAttribute(nullptr, to.Get(), MF_MT_SUBTYPE));
}

// What AVIFile reads back of a file: its streams, whether one is video (and how many), and its
// sound stream's type and format.
struct ReadBack {
    HRESULT opened = E_FAIL;
    DWORD streams = 0;
    DWORD type = 0;
    WAVEFORMATEX format{};
    bool hasVideo = false;
    int videoStreams = 0;
    DWORD videoRate = 0;
};

ReadBack ReadAviStreams(const std::wstring& path)
{
    ReadBack result;
    AVIFileInit();
    PAVIFILE file = nullptr;
    result.opened = AVIFileOpenW(&file, path.c_str(), OF_READ, nullptr);
    if (result.opened == AVIERR_OK) {
        AVIFILEINFOW fileInfo{};
        AVIFileInfoW(file, &fileInfo, sizeof(fileInfo));
        result.streams = fileInfo.dwStreams;
        PAVISTREAM video = nullptr;
        while (AVIFileGetStream(file, &video, streamtypeVIDEO, result.videoStreams) == AVIERR_OK) {
            if (result.videoStreams++ == 0) {
                result.hasVideo = true;
                AVISTREAMINFOW info{};
                AVIStreamInfoW(video, &info, sizeof(info));
                result.videoRate = info.dwScale != 0 ? info.dwRate / info.dwScale : 0;
            }
            AVIStreamRelease(video);
        }
        PAVISTREAM sound = nullptr;
        if (AVIFileGetStream(file, &sound, streamtypeAUDIO, 0) == AVIERR_OK) {
            AVISTREAMINFOW info{};
            AVIStreamInfoW(sound, &info, sizeof(info));
            result.type = info.fccType;
            LONG size = sizeof(result.format);
            AVIStreamReadFormat(sound, 0, &result.format, &size);
            AVIStreamRelease(sound);
        }
        AVIFileRelease(file);
    }
    AVIFileExit();
    return result;
}

// The sound data of the file's movie list: every "..wb" chunk, in file order. Wine's AVIFile
// counts a written sound stream's length in blocks rather than samples, so reading the
// samples back through it stops after as many samples as there were blocks; the chunks hold
// what was written.
std::vector<uint8_t> SoundChunks(const std::wstring& path)
{
    const std::string file = Testing::ReadFileBytes(path);
    std::vector<uint8_t> sound;
    const size_t movie = file.find("movi");
    if (movie == std::string::npos) {
        return sound;
    }
    for (size_t at = movie + 4; at + 8 <= file.size();) {
        uint32_t size = 0;
        std::memcpy(&size, file.data() + at + 4, 4);
        if (file.compare(at + 2, 2, "wb") == 0 && at + 8 + size <= file.size()) {
            sound.insert(sound.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                         file.begin() + static_cast<std::ptrdiff_t>(at + 8 + size));
        }
        if (file.compare(at, 4, "idx1") == 0) {
            break;
        }
        at += 8 + size + (size & 1);
    }
    return sound;
}

// Wine has no XVID codec: the video stream cannot be made and a frame is refused, while the
// sound stream is written and reads back sample for sample.
TEST(AviFileWriterTest, WritesSoundThatReadsBackAndRefusesFramesWithoutItsCodec)
{
    Testing::TemporaryFolder folder;
    const std::wstring path = folder.Path() + L"\\movie.avi";
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = 2;
    pcm.nSamplesPerSec = 48000;
    pcm.wBitsPerSample = 16;
    pcm.nBlockAlign = 4;
    pcm.nAvgBytesPerSec = 192000;
    VIDEOINFOHEADER header{};
    header.AvgTimePerFrame = 0;

    AviFileWriter writer;
    ASSERT_EQ(S_OK, writer.Setup(path.c_str(), &pcm, &header));
    EXPECT_STREQ(L"Method Succeeded", writer.StatusText());
    std::vector<uint32_t> frame(64 * 48, 0xFF336699u);
    EXPECT_EQ(E_FAIL, writer.AppendFrame(64, 48, frame.data(), 32));

    // Three blocks of 10 ms each, every block one sample of the stream.
    constexpr DWORD kBlock = 480 * 4;
    std::vector<uint8_t> written;
    for (int b = 0; b < 3; ++b) {
        std::vector<uint8_t> block(kBlock);
        for (size_t i = 0; i < block.size(); ++i) {
            block[i] = static_cast<uint8_t>((written.size() + i) * 7 + 3);
        }
        ASSERT_EQ(S_OK, writer.AppendAudio(4, block.data(), kBlock)) << b;
        written.insert(written.end(), block.begin(), block.end());
    }
    ASSERT_EQ(S_OK, writer.Close());
    std::vector<uint8_t> late(16);
    EXPECT_EQ(E_FAIL, writer.AppendAudio(4, late.data(), 16));
    EXPECT_EQ(E_FAIL, writer.AppendFrame(64, 48, frame.data(), 32));

    const ReadBack back = ReadAviStreams(path);
    ASSERT_EQ(AVIERR_OK, back.opened);
    EXPECT_EQ(streamtypeAUDIO, back.type);
    EXPECT_EQ(WAVE_FORMAT_PCM, back.format.wFormatTag);
    EXPECT_EQ(2, back.format.nChannels);
    EXPECT_EQ(48000u, back.format.nSamplesPerSec);
    EXPECT_EQ(16, back.format.wBitsPerSample);
    EXPECT_EQ(written, SoundChunks(path));
    // The video stream's header was made before its compressor was refused: a header without
    // a frame period gives 30 frames a second.
    EXPECT_TRUE(back.hasVideo);
    EXPECT_EQ(30u, back.videoRate);
}

// The video stream's rate comes from the header's frame period; without a header or a period,
// 30 a second. (The stream's header is written although Wine's missing codec refuses the frame.)
TEST(AviFileWriterTest, TheFrameRateFollowsTheHeadersFramePeriod)
{
    struct Case {
        bool header;
        REFERENCE_TIME period;
        DWORD rate;
    };
    const Case cases[] = {{true, 400000, 25}, {true, 333333, 30}, {true, 0, 30}, {false, 0, 30}};
    Testing::TemporaryFolder folder;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        const std::wstring path = folder.Path() + L"\\rate-" + std::to_wstring(index++) + L".avi";
        VIDEOINFOHEADER header{};
        header.AvgTimePerFrame = c.period;
        AviFileWriter writer;
        ASSERT_EQ(S_OK, writer.Setup(path.c_str(), nullptr, c.header ? &header : nullptr));
        std::vector<uint32_t> frame(32 * 16, 0xFF000000u);
        EXPECT_EQ(E_FAIL, writer.AppendFrame(32, 16, frame.data(), 32));
        writer.Close();
        const ReadBack back = ReadAviStreams(path);
        ASSERT_EQ(AVIERR_OK, back.opened);
        EXPECT_EQ(c.rate, back.videoRate);
    }
}

// A video stream that cannot be made (Wine has no XVID codec) is tried once: later frames, raw
// or from a bitmap, are refused without adding another stream to the file, and the sound goes
// on.
TEST(AviFileWriterTest, AVideoStreamThatCannotBeMadeIsTriedOnce)
{
    Testing::TemporaryFolder folder;
    const std::wstring path = folder.Path() + L"\\once.avi";
    std::vector<uint32_t> frame(32 * 16, 0xFF112233u);
    std::vector<uint8_t> block(4 * 441, 0x21);
    {
        AviFileWriter writer;
        ASSERT_EQ(S_OK, writer.Setup(path.c_str(), nullptr, nullptr));
        EXPECT_EQ(E_FAIL, writer.AppendFrame(32, 16, frame.data(), 32));
        EXPECT_EQ(E_FAIL, writer.AppendFrame(32, 16, frame.data(), 32));
        HBITMAP bitmap = CreateBitmap(32, 16, 1, 32, frame.data());
        ASSERT_NE(nullptr, bitmap);
        EXPECT_EQ(E_FAIL, writer.AppendFrame(bitmap));
        DeleteObject(bitmap);
        ASSERT_EQ(S_OK, writer.AppendAudio(4, block.data(), static_cast<DWORD>(block.size())));
        EXPECT_EQ(S_OK, writer.Close());
    }
    const ReadBack back = ReadAviStreams(path);
    ASSERT_EQ(AVIERR_OK, back.opened);
    EXPECT_EQ(2u, back.streams);
    EXPECT_EQ(1, back.videoStreams);
    EXPECT_EQ(streamtypeAUDIO, back.type);
    EXPECT_EQ(block, SoundChunks(path));
}

// A bitmap of 8 bits a pixel or fewer keeps its colours in a table that the stream's format has
// no room for: it is refused before a video stream is made, so the file gets none, and the
// sound goes on.
TEST(AviFileWriterTest, BitmapsOfTableColoursAreRefusedBeforeAVideoStreamIsMade)
{
    Testing::TemporaryFolder folder;
    std::vector<uint8_t> block(4 * 441, 0x33);
    std::vector<uint8_t> pixels(32 * 16, 0x5A);
    for (const UINT bits : {1u, 4u, 8u}) {
        SCOPED_TRACE(bits);
        const std::wstring path = folder.Path() + L"\\table-" + std::to_wstring(bits) + L".avi";
        {
            AviFileWriter writer;
            ASSERT_EQ(S_OK, writer.Setup(path.c_str(), nullptr, nullptr));
            HBITMAP bitmap = CreateBitmap(32, 16, 1, bits, pixels.data());
            ASSERT_NE(nullptr, bitmap);
            EXPECT_EQ(E_INVALIDARG, writer.AppendFrame(bitmap));
            DeleteObject(bitmap);
            ASSERT_EQ(S_OK, writer.AppendAudio(4, block.data(), static_cast<DWORD>(block.size())));
            EXPECT_EQ(S_OK, writer.Close());
        }
        const ReadBack back = ReadAviStreams(path);
        ASSERT_EQ(AVIERR_OK, back.opened);
        EXPECT_EQ(1u, back.streams);
        EXPECT_FALSE(back.hasVideo);
        EXPECT_EQ(block, SoundChunks(path));
    }
}

// The XVID compressor Wine lacks, installed for this process while the object lives: it hands
// each frame on as it came, as many bytes as the input format's image size says.
class StandInXvid {
public:
    static constexpr DWORD kXvid = mmioFOURCC('X', 'V', 'I', 'D');

    StandInXvid()
        : m_installed(ICInstall(ICTYPE_VIDEO, kXvid, reinterpret_cast<LPARAM>(&Proc), nullptr, ICINSTALL_FUNCTION))
    {
    }
    ~StandInXvid()
    {
        if (m_installed) {
            ICRemove(ICTYPE_VIDEO, kXvid, 0);
        }
    }
    StandInXvid(const StandInXvid&) = delete;
    StandInXvid& operator=(const StandInXvid&) = delete;

    bool Installed() const { return m_installed != FALSE; }

private:
    static LRESULT CALLBACK Proc(DWORD_PTR, HDRVR, UINT message, LPARAM first, LPARAM second)
    {
        switch (message) {
        case DRV_LOAD:
        case DRV_FREE:
        case DRV_ENABLE:
        case DRV_DISABLE:
        case DRV_OPEN:
        case DRV_CLOSE:
            return 1;
        case ICM_GETINFO: {
            ICINFO* info = reinterpret_cast<ICINFO*>(first);
            *info = ICINFO{};
            info->dwSize = sizeof(ICINFO);
            info->fccType = ICTYPE_VIDEO;
            info->fccHandler = kXvid;
            return sizeof(ICINFO);
        }
        case ICM_COMPRESS_QUERY:
        case ICM_COMPRESS_BEGIN:
        case ICM_COMPRESS_END:
            return ICERR_OK;
        case ICM_COMPRESS_GET_FORMAT:
            if (second == 0) {
                return sizeof(BITMAPINFOHEADER);
            }
            *reinterpret_cast<BITMAPINFOHEADER*>(second) = *reinterpret_cast<const BITMAPINFOHEADER*>(first);
            reinterpret_cast<BITMAPINFOHEADER*>(second)->biCompression = kXvid;
            return ICERR_OK;
        case ICM_COMPRESS_GET_SIZE:
            return static_cast<LRESULT>(reinterpret_cast<const BITMAPINFOHEADER*>(first)->biSizeImage);
        case ICM_COMPRESS: {
            const ICCOMPRESS* frame = reinterpret_cast<const ICCOMPRESS*>(first);
            const DWORD size = frame->lpbiInput->biSizeImage;
            std::memcpy(frame->lpOutput, frame->lpInput, size);
            frame->lpbiOutput->biSizeImage = size;
            if (frame->lpdwFlags != nullptr) {
                *frame->lpdwFlags = AVIIF_KEYFRAME;
            }
            return ICERR_OK;
        }
        default:
            return ICERR_UNSUPPORTED;
        }
    }

    BOOL m_installed;
};

// The first video frame of a file as AVIFile reads it back, with the stream's format.
struct VideoFrame {
    BITMAPINFOHEADER format{};
    std::vector<uint8_t> bytes;
};

VideoFrame ReadFirstVideoFrame(const std::wstring& path)
{
    VideoFrame frame;
    AVIFileInit();
    PAVIFILE file = nullptr;
    PAVISTREAM video = nullptr;
    if (AVIFileOpenW(&file, path.c_str(), OF_READ, nullptr) == AVIERR_OK &&
        AVIFileGetStream(file, &video, streamtypeVIDEO, 0) == AVIERR_OK) {
        LONG size = sizeof(frame.format);
        AVIStreamReadFormat(video, 0, &frame.format, &size);
        LONG bytes = 0;
        AVIStreamRead(video, 0, 1, nullptr, 0, &bytes, nullptr);
        frame.bytes.resize(static_cast<size_t>(bytes));
        if (bytes > 0 && AVIStreamRead(video, 0, 1, frame.bytes.data(), bytes, nullptr, nullptr) != AVIERR_OK) {
            frame.bytes.clear();
        }
        AVIStreamRelease(video);
    }
    if (file != nullptr) {
        AVIFileRelease(file);
    }
    AVIFileExit();
    return frame;
}

// Rows of a bitmap format are kept whole to four bytes: a frame whose rows are not a multiple of
// four bytes long is handed to the codec, and written, row padding and all, raw or from a GDI
// bitmap, and the stream's format states that size.
TEST(AviFileWriterTest, FramesOfRowsThatAreNotWholeWordsKeepTheirPaddedRows)
{
    struct Case {
        const char* name;
        int width;
        int height;
        int bits;
        bool bitmap;
        int stride;
    };
    const Case cases[] = {
        {"24-bit rows of 15 bytes", 5, 3, 24, false, 16},
        {"16-bit rows of 6 bytes", 3, 2, 16, false, 8},
        {"32-bit rows of 12 bytes", 3, 2, 32, false, 12},
        {"a 24-bit bitmap of 15-byte rows", 5, 3, 24, true, 16},
    };
    const StandInXvid codec;
    ASSERT_TRUE(codec.Installed());
    Testing::TemporaryFolder folder;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = folder.Path() + L"\\rows-" + std::to_wstring(index++) + L".avi";
        const size_t rowBytes = static_cast<size_t>(c.width) * c.bits / 8;
        std::vector<uint8_t> rows(static_cast<size_t>(c.stride) * c.height);
        for (size_t y = 0; y < static_cast<size_t>(c.height); ++y) {
            for (size_t x = 0; x < static_cast<size_t>(c.stride); ++x) {
                // The padding of a raw frame is the caller's and goes along; a bitmap's is zero.
                const bool padding = x >= rowBytes;
                rows[y * c.stride + x] = padding && c.bitmap ? 0 : static_cast<uint8_t>(y * 40 + x + 1);
            }
        }
        {
            AviFileWriter writer;
            ASSERT_EQ(S_OK, writer.Setup(path.c_str(), nullptr, nullptr));
            if (c.bitmap) {
                void* bits = nullptr;
                HBITMAP bitmap = DibSection(c.width, c.height, c.bits, &bits);
                ASSERT_NE(nullptr, bitmap);
                std::memcpy(bits, rows.data(), rows.size());
                EXPECT_EQ(S_OK, writer.AppendFrame(bitmap));
                DeleteObject(bitmap);
            } else {
                EXPECT_EQ(S_OK, writer.AppendFrame(c.width, c.height, rows.data(), c.bits));
            }
            EXPECT_EQ(S_OK, writer.Close());
        }
        const VideoFrame frame = ReadFirstVideoFrame(path);
        EXPECT_EQ(c.width, frame.format.biWidth);
        EXPECT_EQ(c.height, frame.format.biHeight);
        EXPECT_EQ(static_cast<DWORD>(rows.size()), frame.format.biSizeImage);
        EXPECT_EQ(rows, frame.bytes);
    }
}

// The video frames of a file as AVIFile reads them back, in order.
std::vector<std::vector<uint8_t>> ReadVideoFrames(const std::wstring& path)
{
    std::vector<std::vector<uint8_t>> frames;
    AVIFileInit();
    PAVIFILE file = nullptr;
    PAVISTREAM video = nullptr;
    if (AVIFileOpenW(&file, path.c_str(), OF_READ, nullptr) == AVIERR_OK &&
        AVIFileGetStream(file, &video, streamtypeVIDEO, 0) == AVIERR_OK) {
        const LONG count = AVIStreamLength(video);
        for (LONG index = 0; index < count; ++index) {
            LONG bytes = 0;
            AVIStreamRead(video, index, 1, nullptr, 0, &bytes, nullptr);
            std::vector<uint8_t> frame(static_cast<size_t>(bytes));
            if (bytes > 0 && AVIStreamRead(video, index, 1, frame.data(), bytes, nullptr, nullptr) != AVIERR_OK) {
                frame.clear();
            }
            frames.push_back(std::move(frame));
        }
        AVIStreamRelease(video);
    }
    if (file != nullptr) {
        AVIFileRelease(file);
    }
    AVIFileExit();
    return frames;
}

// Bytes that end where a page that cannot be read begins: whatever reads past them stops the
// program.
class GuardedBytes {
public:
    explicit GuardedBytes(size_t size)
    {
        SYSTEM_INFO system{};
        GetSystemInfo(&system);
        const size_t page = system.dwPageSize;
        const size_t pages = (size + page - 1) / page;
        m_base = static_cast<BYTE*>(VirtualAlloc(nullptr, (pages + 1) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD previous = 0;
        if (m_base == nullptr || !VirtualProtect(m_base + pages * page, page, PAGE_NOACCESS, &previous)) {
            ADD_FAILURE() << "no guarded page";
            return;
        }
        m_data = m_base + pages * page - size;
    }
    ~GuardedBytes()
    {
        if (m_base != nullptr) {
            VirtualFree(m_base, 0, MEM_RELEASE);
        }
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    BYTE* Data() const { return m_data; }

private:
    BYTE* m_base = nullptr;
    BYTE* m_data = nullptr;
};

// The first frame gives the video stream its size and depth, and the codec compresses every
// frame by the stream's format: a later frame of another width, height or depth, raw or from a
// GDI bitmap, smaller or larger, is refused before anything of it is read, and the file keeps
// the frames before and after it. A raw frame ends where a page that cannot be read begins, so
// reading it as one of the stream's size stops the test.
TEST(AviFileWriterTest, ALaterFrameOfAnotherSizeOrDepthIsRefused)
{
    struct Case {
        const char* name;
        bool bitmap;
        int width;
        int height;
        int bits;
    };
    const Case cases[] = {
        {"a narrower raw frame", false, 4, 6, 32},   {"a shorter raw frame", false, 8, 3, 32},
        {"a larger raw frame", false, 16, 12, 32},   {"a raw frame of 24 bits", false, 8, 6, 24},
        {"a smaller bitmap", true, 4, 3, 32},        {"a larger bitmap", true, 16, 12, 32},
        {"a bitmap of 16 bits", true, 8, 6, 16},
    };
    constexpr int kWidth = 8;
    constexpr int kHeight = 6;
    std::vector<uint8_t> first(static_cast<size_t>(kWidth) * kHeight * 4);
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<uint8_t>(i * 3 + 1);
    }
    const StandInXvid codec;
    ASSERT_TRUE(codec.Installed());
    Testing::TemporaryFolder folder;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = folder.Path() + L"\\size-" + std::to_wstring(index++) + L".avi";
        const size_t size = static_cast<size_t>((c.width * c.bits + 31) / 32 * 4) * c.height;
        {
            AviFileWriter writer;
            ASSERT_EQ(S_OK, writer.Setup(path.c_str(), nullptr, nullptr));
            ASSERT_EQ(S_OK, writer.AppendFrame(kWidth, kHeight, first.data(), 32));
            if (c.bitmap) {
                void* bits = nullptr;
                HBITMAP bitmap = DibSection(c.width, c.height, c.bits, &bits);
                ASSERT_NE(nullptr, bitmap);
                std::memset(bits, 0x77, size);
                EXPECT_EQ(E_INVALIDARG, writer.AppendFrame(bitmap));
                DeleteObject(bitmap);
            } else {
                const GuardedBytes later(size);
                ASSERT_NE(nullptr, later.Data());
                std::memset(later.Data(), 0x77, size);
                EXPECT_EQ(E_INVALIDARG, writer.AppendFrame(c.width, c.height, later.Data(), c.bits));
            }
            EXPECT_EQ(S_OK, writer.AppendFrame(kWidth, kHeight, first.data(), 32));
            EXPECT_EQ(S_OK, writer.Close());
        }
        EXPECT_EQ((std::vector<std::vector<uint8_t>>{first, first}), ReadVideoFrames(path));
    }
}

// Without a format the sound is 16-bit stereo at 44,100 per second; the writer's destructor
// ends a file that was never closed.
TEST(AviFileWriterTest, DefaultsToCdSoundAndEndsTheFileWhenDestroyed)
{
    Testing::TemporaryFolder folder;
    const std::wstring path = folder.Path() + L"\\default.avi";
    std::vector<uint8_t> block(4 * 441, 0x5A);
    {
        AviFileWriter writer;
        ASSERT_EQ(S_OK, writer.Setup(path.c_str(), nullptr, nullptr));
        ASSERT_EQ(S_OK, writer.AppendAudio(4, block.data(), static_cast<DWORD>(block.size())));
    }
    const ReadBack back = ReadAviStreams(path);
    ASSERT_EQ(AVIERR_OK, back.opened);
    EXPECT_EQ(44100u, back.format.nSamplesPerSec);
    EXPECT_EQ(176400u, back.format.nAvgBytesPerSec);
    EXPECT_EQ(block, SoundChunks(path));
    EXPECT_FALSE(back.hasVideo);
}

} // namespace
} // namespace Quillmark::CaptureTests
