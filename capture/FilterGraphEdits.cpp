#include "capture/FilterGraphEdits.h"

namespace Quillmark {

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
        if (info.dir == PINDIR_INPUT) {
            RemoveFiltersDownstream(graph, downstream.Get());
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

} // namespace Quillmark
