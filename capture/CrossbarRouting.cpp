/*
 * Finds the video inputs that can reach a pin through one or more chained crossbars, and switches
 * between them. The constructor walks the graph upstream once, depth first, and stores every
 * complete path as a list of records, beginning with the crossbar nearest the start pin. The index
 * used by the other methods is a position in that list, so it reflects the graph as it was
 * connected at construction.
 */
#include "capture/CrossbarRouting.h"

#include <cwchar>

namespace Quillmark {

namespace {

// Separates the two ranges of connector types: PhysicalTypeName picks its table by it, and Walk
// skips inputs at or above it.
constexpr LONG kFirstAudioPhysicalType = 0x1000;

// The index-th pin of one direction of a filter; crossbars number their inputs and outputs
// separately, each in pin enumeration order.
ComPtr<IPin> CrossbarPin(IBaseFilter* filter, bool input, LONG index)
{
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) {
        return nullptr;
    }
    const PIN_DIRECTION wanted = input ? PINDIR_INPUT : PINDIR_OUTPUT;
    LONG seen = 0;
    ComPtr<IPin> pin;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction = PINDIR_INPUT;
        if (FAILED(pin->QueryDirection(&direction)) || direction != wanted) {
            continue;
        }
        // Only pins of the wanted direction are counted, so index 0 is the first of them even if
        // pins of the other direction come earlier.
        if (seen++ == index) {
            return pin;
        }
    }
    // Walk accepts this null for an input without a pin and ends the route there.
    return nullptr;
}

} // namespace

// Video types count from 1 and audio types from 0x1000: 4 gives "Video RGB" and 0x1002 gives
// "Audio Mic". Zero and values outside both tables give "Unknown".
const wchar_t* CrossbarRouting::PhysicalTypeName(LONG physicalType)
{
    static const wchar_t* const videoNames[] = {
        L"Video Tuner", L"Video Composite",     L"Video SVideo",           L"Video RGB",  L"Video YRYBY",
        L"Video SerialDigital", L"Video ParallelDigital", L"Video SCSI", L"Video AUX", L"Video 1394",
        L"Video USB",   L"Video Decoder",       L"Video Encoder",
    };
    static const wchar_t* const audioNames[] = {
        L"Audio Tuner", L"Audio Line", L"Audio Mic", L"Audio AESDigital", L"Audio SPDIFDigital",
        L"Audio SCSI",  L"Audio AUX",  L"Audio 1394", L"Audio USB",       L"Audio Decoder",
    };
    constexpr LONG videoCount = static_cast<LONG>(sizeof(videoNames) / sizeof(videoNames[0]));
    constexpr LONG audioCount = static_cast<LONG>(sizeof(audioNames) / sizeof(audioNames[0]));
    if (physicalType >= 1 && physicalType <= videoCount) {
        return videoNames[physicalType - 1];
    }
    if (physicalType >= kFirstAudioPhysicalType && physicalType < kFirstAudioPhysicalType + audioCount) {
        return audioNames[physicalType - kFirstAudioPhysicalType];
    }
    return L"Unknown";
}

CrossbarRouting::CrossbarRouting(IPin* startPin, HRESULT* result) : m_startPin(startPin)
{
    const HRESULT hr = Walk(startPin, 0);
    if (result != nullptr) {
        *result = hr;
    }
}

// Follows the connection of pin upstream. S_FALSE when the chain ends there (no connection,
// or no crossbar): the records gathered so far are a route.
HRESULT CrossbarRouting::Walk(IPin* pin, LONG depth)
{
    ComPtr<IPin> upstream;
    if (pin == nullptr || FAILED(pin->ConnectedTo(&upstream))) {
        // At depth 0 no crossbar has been found, so there is no route at all. Deeper down, the
        // same condition just means that the caller's chain is complete.
        return depth == 0 ? E_FAIL : S_FALSE;
    }
    PIN_INFO info = {};
    if (FAILED(upstream->QueryPinInfo(&info)) || info.pFilter == nullptr) {
        return depth == 0 ? E_FAIL : S_FALSE;
    }
    ComPtr<IBaseFilter> filter;
    // QueryPinInfo hands over a reference to the filter; Attach takes it without adding another,
    // so it is released once.
    filter.Attach(info.pFilter);
    ComPtr<IAMCrossbar> crossbar;
    if (FAILED(filter->QueryInterface(IID_IAMCrossbar, reinterpret_cast<void**>(&crossbar)))) {
        return depth == 0 ? E_FAIL : S_FALSE;
    }
    LONG outputCount = 0;
    LONG inputCount = 0;
    if (FAILED(crossbar->get_PinCounts(&outputCount, &inputCount))) {
        return depth == 0 ? E_FAIL : S_FALSE;
    }
    LONG outputIndex = -1;
    // The connection gives only a pin, while routing needs its number, so each output is compared
    // with that pin.
    for (LONG i = 0; i < outputCount; ++i) {
        if (CrossbarPin(filter.Get(), false, i).Get() == upstream.Get()) {
            outputIndex = i;
            break;
        }
    }
    if (outputIndex < 0) {
        return depth == 0 ? E_FAIL : S_FALSE;
    }
    // The -1 marks an output without a related pin and stays if the query below fails.
    LONG outputRelated = -1;
    LONG outputType = 0;
    crossbar->get_CrossbarPinInfo(FALSE, outputIndex, &outputRelated, &outputType);
    for (LONG input = 0; input < inputCount; ++input) {
        LONG inputRelated = -1;
        LONG inputType = 0;
        // Audio inputs get no route of their own; they are switched as the related pin of a video
        // input. CanRoute answers S_FALSE for an impossible pairing, which is a success code,
        // hence the comparison with S_OK.
        if (FAILED(crossbar->get_CrossbarPinInfo(TRUE, input, &inputRelated, &inputType)) ||
            inputType >= kFirstAudioPhysicalType || crossbar->CanRoute(outputIndex, input) != S_OK) {
            continue;
        }
        m_working = {};
        m_working.videoInputIndex = input;
        m_working.videoOutputIndex = outputIndex;
        m_working.relatedInputIndex = inputRelated;
        m_working.relatedOutputIndex = outputRelated;
        m_working.crossbar = crossbar;
        m_working.inputPhysicalType = inputType;
        m_working.outputPhysicalType = outputType;
        m_working.depth = depth;
        m_chain.push_back(m_working);
        // S_FALSE means nothing further upstream, so the chain is stored as it stands. After S_OK
        // the deeper call has already stored its longer chains, and adding this one would
        // duplicate them. If one of two inputs leads to a second crossbar with three usable
        // inputs, the list gets 1 + 3 = 4 routes.
        if (Walk(CrossbarPin(filter.Get(), true, input).Get(), depth + 1) == S_FALSE) {
            m_routingList.push_back(m_chain);
        }
        // Removes this input's record so that the next input starts from the same chain.
        m_chain.pop_back();
    }
    return S_OK;
}

HRESULT CrossbarRouting::GetInputCount(LONG* count) const
{
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = static_cast<LONG>(m_routingList.size());
    return S_OK;
}

HRESULT CrossbarRouting::GetInputType(LONG index, LONG* physicalType) const
{
    if (index < 0 || index >= static_cast<LONG>(m_routingList.size())) {
        return E_FAIL;
    }
    if (physicalType == nullptr) {
        return E_POINTER;
    }
    *physicalType = m_routingList[static_cast<std::size_t>(index)].front().inputPhysicalType;
    return S_OK;
}

// The name describes the input on the crossbar nearest the start pin, so routes that part only
// further upstream share one name.
HRESULT CrossbarRouting::GetInputName(LONG index, wchar_t* name, LONG size) const
{
    if (index < 0 || index >= static_cast<LONG>(m_routingList.size()) || size <= 0 || name == nullptr) {
        return E_FAIL;
    }
    const wchar_t* text = PhysicalTypeName(m_routingList[static_cast<std::size_t>(index)].front().inputPhysicalType);
    std::wcsncpy(name, text, static_cast<std::size_t>(size));
    // wcsncpy writes no terminator when the text fills the buffer. With size 6, "Video Tuner" is
    // cut to "Video".
    name[size - 1] = L'\0';
    return S_OK;
}

// Every crossbar along the route has to be switched, since the signal passes through all of them.
HRESULT CrossbarRouting::SetInputIndex(LONG index)
{
    if (index < 0 || index >= static_cast<LONG>(m_routingList.size())) {
        return E_FAIL;
    }
    HRESULT hr = S_OK;
    for (const RoutingRecord& record : m_routingList[static_cast<std::size_t>(index)]) {
        hr = record.crossbar->Route(record.videoOutputIndex, record.videoInputIndex);
        // The related pins, usually the sound belonging to the picture, are switched along only
        // when both sides have one.
        if (record.relatedOutputIndex != -1 && record.relatedInputIndex != -1) {
            record.crossbar->Route(record.relatedOutputIndex, record.relatedInputIndex);
        }
    }
    m_currentIndex = index;
    return hr;
}

HRESULT CrossbarRouting::GetInputIndex(LONG* index) const
{
    if (index == nullptr) {
        return E_POINTER;
    }
    *index = m_currentIndex;
    return S_OK;
}

} // namespace Quillmark
