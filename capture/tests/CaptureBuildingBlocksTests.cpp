// The capture layer's building blocks that need no camera: media-type records, format
// descriptions, the supported ids, the live grabber callback, the builder without its platform
// object.
#include <cstring>
#include <set>
#include <thread>

#include <windows.h>

#include <dshow.h>
#include <amvideo.h>
#include <dvdmedia.h>

#include <gtest/gtest.h>

#include "capture/CSampleGrabberCB.h"
#include "capture/FormatInfoImpl.h"
#include "capture/ISampleCaptureGraphBuilder.h"
#include "capture/MediaTypes.h"
#include "capture/SupportedCameraIds.h"
#include "capture/tests/CaptureTestSupport.h"

namespace Quillmark::CaptureTests {
namespace {

// Exercises the media-type helpers, the id table, the grabber callback and the graph builder by
// calling them directly, with frames and format blocks made in memory. VideoType supplies the
// video types, whose copies and descriptions are then compared. The grabber tests feed BufferCB by
// hand and read back what a recording callback received, including its reference count. Two tests
// run on a fresh thread to reach the fallbacks for COM objects that cannot be created. The
// environment registered here is set up before the first test, and GoogleTest owns and deletes it.
const auto* const g_com = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

// A video type with a format block of the given type and length (the header filled as far as
// it fits).
UniqueMediaType VideoType(const GUID& subtype, const GUID& formatType, ULONG blockSize, LONG width, LONG height)
{
    // Zero-filled and local: CreateMediaType makes its own copy of the block, so the returned type
    // stays valid after this vector is gone.
    std::vector<BYTE> block(blockSize);
    BITMAPINFOHEADER* bitmap = nullptr;
    VIDEOINFOHEADER2 info2 = {};
    VIDEOINFOHEADER info = {};
    if (formatType == FORMAT_VideoInfo2) {
        bitmap = &info2.bmiHeader;
    } else {
        bitmap = &info.bmiHeader;
    }
    bitmap->biWidth = width;
    bitmap->biHeight = height;
    const void* source = formatType == FORMAT_VideoInfo2 ? static_cast<const void*>(&info2) : &info;
    // The smaller size wins, so neither buffer is overrun. For VideoInfo, whose header is 88
    // bytes, a blockSize of 87 copies 87 bytes and loses the last one; a larger block would keep
    // zeros behind the header.
    std::memcpy(block.data(), source, std::min<std::size_t>(blockSize, formatType == FORMAT_VideoInfo2 ? sizeof(info2) : sizeof(info)));
    AM_MEDIA_TYPE type = {};
    type.majortype = MEDIATYPE_Video;
    type.subtype = subtype;
    type.formattype = formatType;
    type.cbFormat = blockSize;
    // Borrowed from the vector, so this local type must not go through FreeMediaType, which would
    // hand the vector's memory to the COM allocator.
    type.pbFormat = block.data();
    return UniqueMediaType(CreateMediaType(&type));
}

TEST(MediaTypesTest, CopiesKeepTheirOwnFormatBlockAndObject)
{
    // Declared before the media types that point to it, so it is destroyed after they have
    // released it.
    RecordingCamCallback object;
    const UniqueMediaType source = VideoType(MEDIASUBTYPE_MJPG, FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER), 640, 480);
    source->pUnk = &object;
    // The plain assignment to pUnk takes no reference. This call supplies the one that source
    // gives back when it is destroyed; without it the count would end one too low.
    object.AddRef();
    UniqueMediaType copy(CreateMediaType(source.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->pbFormat, source->pbFormat);
    EXPECT_EQ(0, std::memcmp(copy->pbFormat, source->pbFormat, source->cbFormat));
    // One reference from the object's own start, one for source and one taken by the copy;
    // resetting the copy gives back just that last one.
    EXPECT_EQ(3, object.References());
    copy.reset();
    EXPECT_EQ(2, object.References());

    AM_MEDIA_TYPE held = {};
    ASSERT_EQ(S_OK, CopyMediaType(&held, source.get()));
    // The structure itself is on the stack, so only its contents are freed. DeleteMediaType would
    // also try to free the structure.
    FreeMediaType(held);
    EXPECT_EQ(nullptr, held.pbFormat);
    EXPECT_EQ(0u, held.cbFormat);
    EXPECT_EQ(nullptr, held.pUnk);
    EXPECT_EQ(E_POINTER, CopyMediaType(nullptr, source.get()));
    EXPECT_EQ(nullptr, CreateMediaType(nullptr));
    // Has no result to compare: the test passes if the call returns.
    DeleteMediaType(nullptr);
}

TEST(DescribeFormatTest, LabelsBySubtypeAndSizeFromAWholeHeaderOnly)
{
    struct Case {
        GUID subtype;
        GUID formatType;
        ULONG blockSize;
        const wchar_t* description;
    };
    // 88 and 112 are the sizes of VIDEOINFOHEADER and VIDEOINFOHEADER2. Width and height sit well
    // before the end, at bytes 52 to 59 of the first, so an 87-byte block still contains them, yet
    // the expected text leaves them out. NV12 has no label, which leaves the text before the comma
    // empty.
    const Case cases[] = {
        {MEDIASUBTYPE_MJPG, FORMAT_VideoInfo, 88, L"MJPG,1920 x 1080"},
        {MEDIASUBTYPE_MJPG, FORMAT_VideoInfo2, 112, L"MJPG,1920 x 1080"},
        {MEDIASUBTYPE_YUY2, FORMAT_VideoInfo, 88, L"YUY2,1920 x 1080"},
        {MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, 88, L"RGB32,1920 x 1080"},
        {MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, 88, L"RGB24,1920 x 1080"},
        {MEDIASUBTYPE_NV12, FORMAT_VideoInfo, 88, L",1920 x 1080"},
        // Blocks too short for their header: no size is read from them.
        {MEDIASUBTYPE_MJPG, FORMAT_VideoInfo, 87, L"MJPG,"},
        {MEDIASUBTYPE_MJPG, FORMAT_VideoInfo2, 111, L"MJPG,"},
        {MEDIASUBTYPE_MJPG, FORMAT_VideoInfo2, 88, L"MJPG,"},
    };
    for (const Case& c : cases) {
        const UniqueMediaType type = VideoType(c.subtype, c.formatType, c.blockSize, 1920, 1080);
        EXPECT_EQ(c.description, DescribeFormat(*type)) << c.blockSize;
    }
    // No format block at all: the text comes from the subtype alone, without a comma.
    AM_MEDIA_TYPE audio = {};
    audio.majortype = MEDIATYPE_Audio;
    audio.subtype = MEDIASUBTYPE_PCM;
    EXPECT_EQ(L"PCM", DescribeFormat(audio));
    audio.subtype = MEDIASUBTYPE_IEEE_FLOAT;
    EXPECT_EQ(L"IEEE_FLOAT", DescribeFormat(audio));
}

TEST(SupportedCameraIdsTest, SixteenPairsOfFiveVendorsAndFifteenProducts)
{
    // Sets count distinct texts, so a product listed under two vendors counts once.
    std::set<std::wstring> vendors;
    std::set<std::wstring> products;
    for (const SupportedCameraId& id : SupportedCameraIds) {
        const std::wstring vendor = id.vendor;
        const std::wstring product = id.product;
        // Four characters of prefix and four of id, as in VID_32F0. A wrong length ends the test
        // here, before the prefix checks.
        ASSERT_EQ(8u, vendor.size());
        ASSERT_EQ(8u, product.size());
        EXPECT_EQ(L"VID_", vendor.substr(0, 4));
        EXPECT_EQ(L"PID_", product.substr(0, 4));
        EXPECT_EQ(UpperCaseAscii(vendor), vendor);
        EXPECT_EQ(UpperCaseAscii(product), product);
        vendors.insert(vendor);
        products.insert(product);
    }
    EXPECT_EQ(5u, vendors.size());
    EXPECT_EQ(15u, products.size());
}

TEST(SupportedCameraIdsTest, APathPassesWithBothTextsOfOnePairAnywhere)
{
    const SupportedCameraId& virtualCamera = SupportedCameraIds[kVirtualCameraIdIndex];
    const std::wstring vendor = virtualCamera.vendor;
    const std::wstring product = virtualCamera.product;
    struct Case {
        std::wstring path;
        bool supported;
    };
    // The second row puts the product before the vendor, with other text between them, and still
    // passes. The next two pair one known half with an id of zeros and fail: one match is not
    // enough.
    const Case cases[] = {
        {L"\\\\?\\USB#" + vendor + L"&" + product + L"&MI_00#6&1234#{GUID}", true},
        {L"\\\\?\\USB#" + product + L"#X#" + vendor, true},
        {L"\\\\?\\USB#" + vendor + L"&PID_0000&MI_00", false},
        {L"\\\\?\\USB#VID_0000&" + product + L"&MI_00", false},
        // Product 0210 is sold by two vendors.
        {L"USB#VID_32F0&PID_0210", true},
        {L"USB#VID_2E1A&PID_0210", true},
        {L"USB#VID_35B2&PID_0210", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.supported, IsSupportedDevicePath(c.path)) << std::string(c.path.begin(), c.path.end());
    }
    // Only letters change; digits, separators and braces come through as they were.
    EXPECT_EQ(L"\\\\?\\USB#VID_3C4D&PID_F0CA&MI_00#{A-Z}", UpperCaseAscii(L"\\\\?\\usb#vid_3c4d&pid_f0ca&mi_00#{a-z}"));
}

TEST(CSampleGrabberCBTest, AnswersItselfWithConstantCounts)
{
    CSampleGrabberCB grabber;
    void* object = nullptr;
    ASSERT_EQ(S_OK, grabber.QueryInterface(IID_IUnknown, &object));
    // The cast matters because the result is compared as a bare address, and a base class need not
    // start where the whole object does.
    EXPECT_EQ(static_cast<ISampleGrabberCB*>(&grabber), object);
    ASSERT_EQ(S_OK, grabber.QueryInterface(IID_ISampleGrabberCB, &object));
    EXPECT_EQ(static_cast<ISampleGrabberCB*>(&grabber), object);
    EXPECT_EQ(E_NOINTERFACE, grabber.QueryInterface(IID_ISampleGrabber, &object));
    for (int i = 0; i < 3; ++i) {
        // The counts are fixed answers, not a tally, so references do not decide the lifetime of
        // this stack object. That is also why the pointers queried above need no Release.
        EXPECT_EQ(2u, grabber.AddRef());
        EXPECT_EQ(1u, grabber.Release());
    }
    EXPECT_EQ(E_NOTIMPL, grabber.SampleCB(0.0, nullptr));
}

TEST(CSampleGrabberCBTest, HoldsOneReferenceOnItsCallbackAndKeepsItAgainstNull)
{
    // Both callbacks outlive the inner block, so their counts can still be read after the grabber
    // is destroyed.
    RecordingCamCallback first;
    RecordingCamCallback second;
    {
        CSampleGrabberCB grabber;
        EXPECT_EQ(S_OK, grabber.SetCallback(&first));
        EXPECT_EQ(S_OK, grabber.SetCallback(&first));
        // Setting the same callback twice leaves 2, the object's own reference and the grabber's,
        // not 3.
        EXPECT_EQ(2, first.References());
        EXPECT_EQ(E_POINTER, grabber.SetCallback(nullptr));
        BYTE frame[4] = {1, 2, 3, 4};
        // Delivered after the refused null, so the frame proves that the earlier callback is still
        // in place.
        EXPECT_EQ(S_OK, grabber.BufferCB(0.5, frame, 4));
        EXPECT_EQ(1u, first.FrameCount());
        EXPECT_EQ(S_OK, grabber.SetCallback(&second));
        EXPECT_EQ(1, first.References());
        EXPECT_EQ(2, second.References());
    }
    // The grabber's destructor has released its reference, taking the count from 2 to 1.
    EXPECT_EQ(1, second.References());
}

TEST(CSampleGrabberCBTest, StampsClockTimesAndTheTypeLastSet)
{
    RecordingCamCallback callback;
    CSampleGrabberCB grabber;
    grabber.SetCallback(&callback);
    BYTE frame[8] = {};
    // Sample times that run backwards do not matter: the clock's do not.
    EXPECT_EQ(S_OK, grabber.BufferCB(9.0, frame, 8));
    EXPECT_EQ(S_OK, grabber.BufferCB(1.0, frame, 8));
    AM_MEDIA_TYPE yuy2 = {};
    yuy2.majortype = MEDIATYPE_Video;
    yuy2.subtype = MEDIASUBTYPE_YUY2;
    yuy2.cbFormat = sizeof(VIDEOINFOHEADER);
    yuy2.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(yuy2.cbFormat));
    EXPECT_EQ(S_OK, grabber.SetMediaType(yuy2));
    EXPECT_EQ(S_OK, grabber.BufferCB(2.0, frame, 8));
    EXPECT_EQ(E_POINTER, grabber.BufferCB(3.0, nullptr, 8));

    const auto frames = callback.Frames();
    // Four calls after the two types, but three frames: the null buffer was refused and never
    // reached the callback.
    ASSERT_EQ(3u, frames.size());
    // Equal times are allowed, since two calls may fall on the same clock reading.
    EXPECT_LE(frames[0].time, frames[1].time);
    EXPECT_LE(frames[1].time, frames[2].time);
    EXPECT_GT(frames[0].time, 0.0);
    EXPECT_EQ(MEDIATYPE_Video, frames[0].majorType);
    // RGB32 is what a frame carries until SetMediaType is called; the third frame, sent after it,
    // carries YUY2.
    EXPECT_EQ(MEDIASUBTYPE_RGB32, frames[0].subtype);
    EXPECT_EQ(MEDIATYPE_Video, frames[2].majorType);
    EXPECT_EQ(MEDIASUBTYPE_YUY2, frames[2].subtype);
    EXPECT_EQ(8u, frames[2].bytes.size());
}

TEST(CSampleGrabberCBTest, WithoutCallbackDropsTheFrame)
{
    CSampleGrabberCB grabber;
    BYTE frame[4] = {};
    EXPECT_EQ(E_FAIL, grabber.BufferCB(1.0, frame, 4));
}

TEST(CSampleGrabberCBTest, WithoutClockKeepsTheSampleTimeIn100NanosecondUnits)
{
    // A thread without COM cannot make the system clock.
    RecordingCamCallback callback;
    // The join makes it certain that the frame has been recorded before it is read, and that the
    // captured reference is no longer in use.
    std::thread([&callback] {
        CSampleGrabberCB grabber;
        grabber.SetCallback(&callback);
        BYTE frame[4] = {};
        grabber.BufferCB(1.25, frame, 4);
    }).join();
    const auto frames = callback.Frames();
    ASSERT_EQ(1u, frames.size());
    // 1.25 seconds times 10,000,000 units per second gives 12,500,000.
    EXPECT_DOUBLE_EQ(12'500'000.0, frames[0].time);
}

TEST(ISampleCaptureGraphBuilderTest, WithoutPlatformBuilderEveryOperationFails)
{
    // A thread without COM cannot make the platform's builder.
    std::thread([] {
        ISampleCaptureGraphBuilder builder;
        ComPtr<IGraphBuilder> graph;
        ComPtr<IPin> pin;
        void* object = nullptr;
        EXPECT_EQ(E_FAIL, builder.SetFiltergraph(nullptr));
        EXPECT_EQ(E_FAIL, builder.GetFiltergraph(&graph));
        EXPECT_EQ(E_FAIL, builder.RenderStream(nullptr, &MEDIATYPE_Video, nullptr, nullptr, nullptr));
        EXPECT_EQ(E_FAIL, builder.RenderStream(nullptr, &MEDIATYPE_Stream, nullptr, nullptr, nullptr));
        EXPECT_EQ(E_FAIL, builder.FindInterface(nullptr, nullptr, nullptr, IID_IAMStreamConfig, &object));
        EXPECT_EQ(E_FAIL, builder.FindPin(nullptr, PINDIR_OUTPUT, nullptr, nullptr, FALSE, 0, &pin));
        EXPECT_EQ(E_FAIL, builder.AllocCapFile(L"x", 1));
        EXPECT_EQ(E_FAIL, builder.CopyCaptureFile(nullptr, nullptr, 0, nullptr));
        EXPECT_EQ(E_FAIL, builder.ControlStream(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0));
        IBaseFilter* multiplexer = nullptr;
        IFileSinkFilter* sink = nullptr;
        // All four arguments are valid here, so the failure comes from the absent platform builder
        // and not from the argument check, which answers E_INVALIDARG.
        EXPECT_EQ(E_FAIL, builder.SetOutputFileName(&MEDIASUBTYPE_Avi, L"x.avi", &multiplexer, &sink));
    }).join();
}

TEST(ISampleCaptureGraphBuilderTest, SetOutputFileNameRefusesAnyNullArgument)
{
    ISampleCaptureGraphBuilder builder;
    const GUID dump = {0x7DC2C665, 0x4033, 0x4CAF, {0x92, 0x73, 0xF7, 0xD7, 0x97, 0xFB, 0x24, 0x5C}};
    // Both output types go through the same four calls. Each call has exactly one null argument,
    // so a refusal can be traced to that argument.
    for (const GUID* type : {&MEDIASUBTYPE_Avi, &dump}) {
        IBaseFilter* multiplexer = nullptr;
        IFileSinkFilter* sink = nullptr;
        EXPECT_EQ(E_INVALIDARG, builder.SetOutputFileName(nullptr, L"x.avi", &multiplexer, &sink));
        EXPECT_EQ(E_INVALIDARG, builder.SetOutputFileName(type, nullptr, &multiplexer, &sink));
        EXPECT_EQ(E_INVALIDARG, builder.SetOutputFileName(type, L"x.avi", nullptr, &sink));
        EXPECT_EQ(E_INVALIDARG, builder.SetOutputFileName(type, L"x.avi", &multiplexer, nullptr));
    }
}

} // namespace
} // namespace Quillmark::CaptureTests
