/*
 * Walks and edits a DirectShow graph pin by pin: an output pin's peer leads downstream, an input
 * pin's peer upstream, and QueryPinInfo names the filter that owns the peer. One half removes
 * filters or looks for free and connected pins; the other follows the first connected inputs
 * backwards to list the filters on a stream's way. Failed calls are not reported: the functions
 * stop or skip, and answer null, false or an empty list.
 */
#include "capture/FilterGraphEdits.h"

namespace Quillmark {

namespace {

// A way of more filters than this between two is taken for a loop.
constexpr int kLongestWay = 16;

// The filter behind the filter's first connected input pin; null when none is connected.
ComPtr<IBaseFilter> FilterBehind(IBaseFilter* filter)
{
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) {
        return nullptr;
    }
    ComPtr<IPin> pin;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction = PINDIR_OUTPUT;
        ComPtr<IPin> peer;
        // ConnectedTo fails on an unconnected pin, so the loop passes over outputs and free inputs
        // alike.
        if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_INPUT || FAILED(pin->ConnectedTo(&peer))) {
            continue;
        }
        PIN_INFO info = {};
        if (FAILED(peer->QueryPinInfo(&info))) {
            return nullptr;
        }
        ComPtr<IBaseFilter> behind;
        // QueryPinInfo hands out pFilter with a reference; Attach takes that one over, so it is
        // released exactly once.
        behind.Attach(info.pFilter);
        return behind;
    }
    return nullptr;
}

} // namespace

void RemoveFiltersDownstream(IFilterGraph* graph, IBaseFilter* filter)
{
    if (filter == nullptr || graph == nullptr) {
        return;
    }
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) {
        return;
    }
    pins->Reset();
    ComPtr<IPin> pin;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        ComPtr<IPin> connected;
        if (FAILED(pin->ConnectedTo(&connected))) {
            continue;
        }
        PIN_INFO info = {};
        if (FAILED(connected->QueryPinInfo(&info))) {
            return;
        }
        ComPtr<IBaseFilter> downstream;
        downstream.Attach(info.pFilter);
        // The peer's direction tells which way the connection leads: an input peer is downstream,
        // while an output peer is upstream and stays untouched. For A to B to C, a call with A
        // removes C, then B, and keeps A.
        if (info.dir == PINDIR_INPUT) {
            RemoveFiltersDownstream(graph, downstream.Get());
            // Disconnect frees one end only, so both pins need a call.
            graph->Disconnect(connected.Get());
            graph->Disconnect(pin.Get());
            graph->RemoveFilter(downstream.Get());
        }
    }
}

ComPtr<IPin> FirstFreePin(IBaseFilter* filter, PIN_DIRECTION direction)
{
    ComPtr<IEnumPins> pins;
    if (filter == nullptr || FAILED(filter->EnumPins(&pins))) {
        return nullptr;
    }
    ComPtr<IPin> pin;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION pinDirection = PINDIR_INPUT;
        ComPtr<IPin> peer;
        if (SUCCEEDED(pin->QueryDirection(&pinDirection)) && pinDirection == direction &&
            FAILED(pin->ConnectedTo(&peer))) {
            return pin;
        }
    }
    return nullptr;
}

void RemoveAllFilters(IFilterGraph* graph)
{
    ComPtr<IEnumFilters> filters;
    if (graph == nullptr || FAILED(graph->EnumFilters(&filters))) {
        return;
    }
    // Taken first: removing a filter while enumerating would change what the enumeration sees.
    std::vector<ComPtr<IBaseFilter>> found;
    ComPtr<IBaseFilter> filter;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        found.push_back(filter);
    }
    for (const ComPtr<IBaseFilter>& each : found) {
        graph->RemoveFilter(each.Get());
    }
}

bool HasConnectedPin(IBaseFilter* filter)
{
    ComPtr<IEnumPins> pins;
    if (filter == nullptr || FAILED(filter->EnumPins(&pins))) {
        return false;
    }
    ComPtr<IPin> pin;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        ComPtr<IPin> peer;
        if (SUCCEEDED(pin->ConnectedTo(&peer))) {
            return true;
        }
    }
    return false;
}

std::vector<CLSID> FiltersOnTheWay(IBaseFilter* from, IBaseFilter* to, REFCLSID stop)
{
    std::vector<CLSID> way;
    ComPtr<IBaseFilter> filter = to != nullptr ? FilterBehind(to) : nullptr;
    for (int step = 0; filter && step < kLongestWay; ++step) {
        CLSID id = CLSID_NULL;
        // Tested before the id is added, so the ending filter stays out of the list. For from, A,
        // B, to, the walk meets B, then A, then from, and returns {A, B}. At most 16 filters are
        // looked at, the ending one included.
        if (filter.Get() == from || (SUCCEEDED(filter->GetClassID(&id)) && id == stop)) {
            return way;
        }
        if (id == CLSID_NULL) {
            break;
        }
        way.insert(way.begin(), id);
        filter = FilterBehind(filter.Get());
    }
    return {};
}

} // namespace Quillmark
