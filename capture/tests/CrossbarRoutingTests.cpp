// Crossbar routes through two crossbars of the test's own chained in front of a capture input:
// which inputs make routes, their types and names, selecting one, and the chain's end.
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include <dshow.h>

#include <gtest/gtest.h>

#include "capture/CrossbarRouting.h"
#include "capture/tests/fixtures/FixtureFilter.h"
#include "capture/tests/fixtures/FixtureInputPin.h"
#include "capture/tests/fixtures/FixtureOutputPin.h"
#include "framework/ComPtr.h"

namespace Quillmark::CaptureTests {
namespace {

using CaptureFixtures::FilterBase;

bool IsAnalogVideo(const AM_MEDIA_TYPE& type)
{
    return type.majortype == MEDIATYPE_AnalogVideo;
}

class AnalogInput final : public CaptureFixtures::InputPin {
public:
    AnalogInput(FilterBase& filter, std::wstring name) : InputPin(filter, std::move(name)) {}

protected:
    bool Accepts(const AM_MEDIA_TYPE& type) override { return IsAnalogVideo(type); }
    HRESULT OnReceive(IMediaSample*) override { return S_OK; }
};

class AnalogOutput final : public CaptureFixtures::OutputPin {
public:
    AnalogOutput(FilterBase& filter, std::wstring name) : OutputPin(filter, std::move(name)) {}

protected:
    std::vector<UniqueMediaType> OfferedTypes() override
    {
        AM_MEDIA_TYPE type = {};
        type.majortype = MEDIATYPE_AnalogVideo;
        type.subtype = MEDIASUBTYPE_AnalogVideo_NTSC_M;
        type.formattype = FORMAT_None;
        std::vector<UniqueMediaType> types;
        types.emplace_back(CreateMediaType(&type));
        return types;
    }
    bool Accepts(const AM_MEDIA_TYPE& type) override { return IsAnalogVideo(type); }
    long SampleSize(const AM_MEDIA_TYPE&) override { return 1; }
};

// One end of a crossbar: its physical type, the index of its related pin (-1 for none), and
// whether the crossbar's single video output can be routed from it.
struct CrossbarEnd {
    LONG type;
    LONG related;
    bool routable;
};

// An analog filter with the given inputs and outputs; a crossbar between them when asked to be
// one (the capture filter is not). Outputs are listed before inputs, so pin numbers per direction
// differ from enumeration order. Routes made through it are recorded.
class AnalogFilter final : public FilterBase, public IAMCrossbar {
public:
    AnalogFilter(bool crossbar, std::vector<CrossbarEnd> inputs, std::vector<CrossbarEnd> outputs,
                 HRESULT routeResult = S_OK)
        : FilterBase(GUID_NULL), m_crossbar(crossbar), m_inputs(std::move(inputs)), m_outputs(std::move(outputs)),
          m_routeResult(routeResult)
    {
        for (std::size_t i = 0; i < m_outputs.size(); ++i) {
            m_outputPins.push_back(std::make_unique<AnalogOutput>(*this, L"Out " + std::to_wstring(i)));
        }
        for (std::size_t i = 0; i < m_inputs.size(); ++i) {
            m_inputPins.push_back(std::make_unique<AnalogInput>(*this, L"In " + std::to_wstring(i)));
        }
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override { return FilterBase::QueryInterface(iid, object); }
    ULONG STDMETHODCALLTYPE AddRef() override { return FilterBase::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return FilterBase::Release(); }

    HRESULT STDMETHODCALLTYPE get_PinCounts(LONG* outputs, LONG* inputs) override
    {
        *outputs = static_cast<LONG>(m_outputs.size());
        *inputs = static_cast<LONG>(m_inputs.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CanRoute(LONG output, LONG input) override
    {
        return output == 0 && input >= 0 && input < static_cast<LONG>(m_inputs.size()) &&
                       m_inputs[static_cast<std::size_t>(input)].routable
                   ? S_OK
                   : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Route(LONG output, LONG input) override
    {
        routes.emplace_back(output, input);
        return m_routeResult;
    }
    HRESULT STDMETHODCALLTYPE get_IsRoutedTo(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CrossbarPinInfo(BOOL isInput, LONG index, LONG* related, LONG* type) override
    {
        const std::vector<CrossbarEnd>& ends = isInput ? m_inputs : m_outputs;
        if (index < 0 || index >= static_cast<LONG>(ends.size())) {
            return E_INVALIDARG;
        }
        *related = ends[static_cast<std::size_t>(index)].related;
        *type = ends[static_cast<std::size_t>(index)].type;
        return S_OK;
    }

    IPin* Input(std::size_t index) { return m_inputPins[index].get(); }
    IPin* Output(std::size_t index) { return m_outputPins[index].get(); }

    // Every connection of the filter undone, so the filters of a chain let go of each other.
    void DisconnectAll()
    {
        for (auto& pin : m_inputPins) {
            pin->Disconnect();
        }
        for (auto& pin : m_outputPins) {
            pin->Disconnect();
        }
    }

    std::vector<std::pair<LONG, LONG>> routes;

protected:
    std::vector<IPin*> Pins() override
    {
        std::vector<IPin*> pins;
        for (auto& pin : m_outputPins) {
            pins.push_back(pin.get());
        }
        for (auto& pin : m_inputPins) {
            pins.push_back(pin.get());
        }
        return pins;
    }
    HRESULT QueryExtraInterface(REFIID iid, void** object) override
    {
        if (!m_crossbar || iid != IID_IAMCrossbar) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IAMCrossbar*>(this);
        AddRef();
        return S_OK;
    }

private:
    bool m_crossbar;
    std::vector<CrossbarEnd> m_inputs;
    std::vector<CrossbarEnd> m_outputs;
    HRESULT m_routeResult;
    std::vector<std::unique_ptr<AnalogOutput>> m_outputPins;
    std::vector<std::unique_ptr<AnalogInput>> m_inputPins;
};

ComPtr<AnalogFilter> MakeFilter(bool crossbar, std::vector<CrossbarEnd> inputs, std::vector<CrossbarEnd> outputs,
                                HRESULT routeResult = S_OK)
{
    ComPtr<AnalogFilter> filter;
    filter.Attach(new AnalogFilter(crossbar, std::move(inputs), std::move(outputs), routeResult));
    return filter;
}

constexpr LONG kTuner = 1;
constexpr LONG kComposite = 2;
constexpr LONG kSVideo = 3;
constexpr LONG kRgb = 4;
constexpr LONG kUsb = 11;
constexpr LONG kDecoder = 12;
constexpr LONG kOutsideTable = 15;
constexpr LONG kAudioTuner = 0x1000;
constexpr LONG kAudioLine = 0x1001;
constexpr LONG kAudioMic = 0x1002;
constexpr LONG kAudioDecoder = 0x1009;

// capture <- A (next to the capture filter) <- B (upstream of A's S-Video input).
// A's inputs: composite (with its sound on input 3), S-Video from B, the audio tuner and line
// (routable, yet audio), RGB (not routable), a type outside the table. B's inputs: tuner, USB,
// microphone (audio). COM comes from the test program's environment. A answers S_OK to Route, B S_FALSE, to tell whose answer comes back.
class CrossbarChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_capture = MakeFilter(false, {{0, -1, false}}, {});
        m_near = MakeFilter(true,
                            {{kComposite, 3, true},
                             {kSVideo, -1, true},
                             {kAudioTuner, -1, true},
                             {kAudioLine, 0, true},
                             {kRgb, -1, false},
                             {kOutsideTable, -1, true}},
                            {{kDecoder, 1, true}, {kAudioDecoder, 0, true}});
        m_far = MakeFilter(true, {{kTuner, -1, true}, {kUsb, -1, true}, {kAudioMic, -1, true}}, {{kSVideo, -1, true}},
                           S_FALSE);
        ASSERT_EQ(S_OK, m_near->Output(0)->Connect(m_capture->Input(0), nullptr));
        ASSERT_EQ(S_OK, m_far->Output(0)->Connect(m_near->Input(1), nullptr));
    }
    void TearDown() override
    {
        for (AnalogFilter* filter : {m_capture.Get(), m_near.Get(), m_far.Get()}) {
            filter->DisconnectAll();
        }
        m_capture = nullptr;
        m_near = nullptr;
        m_far = nullptr;
    }

    ComPtr<AnalogFilter> m_capture;
    ComPtr<AnalogFilter> m_near;
    ComPtr<AnalogFilter> m_far;
};

LONG ReferenceCount(IUnknown* object)
{
    object->AddRef();
    return static_cast<LONG>(object->Release());
}

TEST_F(CrossbarChain, RoutesEveryRoutableVideoInputThroughBothCrossbars)
{
    const LONG nearReferences = ReferenceCount(static_cast<IBaseFilter*>(m_near.Get()));
    const LONG farReferences = ReferenceCount(static_cast<IBaseFilter*>(m_far.Get()));
    {
        HRESULT hr = E_UNEXPECTED;
        CrossbarRouting routing(m_capture->Input(0), &hr);
        ASSERT_EQ(S_OK, hr);
        LONG count = 0;
        ASSERT_EQ(S_OK, routing.GetInputCount(&count));
        // Composite; S-Video through B's tuner and through B's USB input; the type outside the
        // table. Audio inputs never, RGB not (A refuses it), A's S-Video alone not (B continues).
        struct Expected {
            LONG type;
            const wchar_t* name;
            std::vector<std::pair<LONG, LONG>> nearRoutes;
            std::vector<std::pair<LONG, LONG>> farRoutes;
            HRESULT selectResult;
        };
        const Expected expected[] = {
            {kComposite, L"Video Composite", {{0, 0}, {1, 3}}, {}, S_OK},
            {kSVideo, L"Video SVideo", {{0, 1}}, {{0, 0}}, S_FALSE},
            {kSVideo, L"Video SVideo", {{0, 1}}, {{0, 1}}, S_FALSE},
            {kOutsideTable, L"Unknown", {{0, 5}}, {}, S_OK},
        };
        ASSERT_EQ(static_cast<LONG>(std::size(expected)), count);
        for (LONG i = 0; i < count; ++i) {
            const Expected& e = expected[i];
            LONG type = -1;
            EXPECT_EQ(S_OK, routing.GetInputType(i, &type));
            EXPECT_EQ(e.type, type) << i;
            wchar_t name[32] = {};
            EXPECT_EQ(S_OK, routing.GetInputName(i, name, 32));
            EXPECT_STREQ(e.name, name);
            m_near->routes.clear();
            m_far->routes.clear();
            EXPECT_EQ(e.selectResult, routing.SetInputIndex(i)) << i;
            EXPECT_EQ(e.nearRoutes, m_near->routes) << i;
            EXPECT_EQ(e.farRoutes, m_far->routes) << i;
            LONG selected = -1;
            EXPECT_EQ(S_OK, routing.GetInputIndex(&selected));
            EXPECT_EQ(i, selected);
        }

        // Past the count and with no room for a name: failures that write nothing.
        LONG type = -7;
        EXPECT_EQ(E_FAIL, routing.GetInputType(count, &type));
        EXPECT_EQ(-7, type);
        wchar_t name[8] = L"keep";
        EXPECT_EQ(E_FAIL, routing.GetInputName(count, name, 8));
        EXPECT_EQ(E_FAIL, routing.GetInputName(0, name, 0));
        EXPECT_STREQ(L"keep", name);
        EXPECT_EQ(S_OK, routing.GetInputName(0, name, 6));
        EXPECT_STREQ(L"Video", name);
        EXPECT_EQ(E_POINTER, routing.GetInputCount(nullptr));
        EXPECT_EQ(E_FAIL, routing.SetInputIndex(count));
    }
    // The saved routes held the crossbars; all of it is given back.
    EXPECT_EQ(nearReferences, ReferenceCount(static_cast<IBaseFilter*>(m_near.Get())));
    EXPECT_EQ(farReferences, ReferenceCount(static_cast<IBaseFilter*>(m_far.Get())));
}

TEST_F(CrossbarChain, WithoutACrossbarInFrontTheWalkFails)
{
    // An unconnected pin, and a pin fed by a filter that is no crossbar.
    const ComPtr<AnalogFilter> lone = MakeFilter(false, {{0, -1, false}}, {});
    const ComPtr<AnalogFilter> tuner = MakeFilter(false, {}, {{kTuner, -1, true}});
    const ComPtr<AnalogFilter> fed = MakeFilter(false, {{0, -1, false}}, {});
    ASSERT_EQ(S_OK, tuner->Output(0)->Connect(fed->Input(0), nullptr));
    for (IPin* pin : {lone->Input(0), fed->Input(0)}) {
        HRESULT hr = S_OK;
        CrossbarRouting routing(pin, &hr);
        EXPECT_EQ(E_FAIL, hr);
        LONG count = -1;
        EXPECT_EQ(S_OK, routing.GetInputCount(&count));
        EXPECT_EQ(0, count);
    }
    tuner->DisconnectAll();
    fed->DisconnectAll();
}

TEST(CrossbarRoutingTest, NamesEveryPhysicalType)
{
    struct Case {
        LONG type;
        const wchar_t* name;
    };
    const Case cases[] = {
        {1, L"Video Tuner"},      {2, L"Video Composite"},   {3, L"Video SVideo"},         {4, L"Video RGB"},
        {5, L"Video YRYBY"},      {6, L"Video SerialDigital"}, {7, L"Video ParallelDigital"}, {8, L"Video SCSI"},
        {9, L"Video AUX"},        {10, L"Video 1394"},       {11, L"Video USB"},           {12, L"Video Decoder"},
        {13, L"Video Encoder"},   {0x1000, L"Audio Tuner"},  {0x1001, L"Audio Line"},      {0x1002, L"Audio Mic"},
        {0x1003, L"Audio AESDigital"}, {0x1004, L"Audio SPDIFDigital"}, {0x1005, L"Audio SCSI"},
        {0x1006, L"Audio AUX"},   {0x1007, L"Audio 1394"},   {0x1008, L"Audio USB"},       {0x1009, L"Audio Decoder"},
        {0, L"Unknown"},          {14, L"Unknown"},          {0x100A, L"Unknown"},         {-1, L"Unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.name, CrossbarRouting::PhysicalTypeName(c.type)) << c.type;
    }
}

} // namespace
} // namespace Quillmark::CaptureTests
