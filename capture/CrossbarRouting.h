#pragma once

#include <vector>

#include <windows.h>

#include <dshow.h>

#include "framework/ComPtr.h"

namespace Quillmark {

// The routes through the analog crossbars upstream of a capture filter's input pin to each
// video input (tuner, composite, S-Video, ...), with their names and a way to select one.
// Audio inputs (physical types from 0x1000) are never part of a route.
//
// Threads: the thread that made it; no lock.
class CrossbarRouting {
public:
    // One crossbar on a route. Depth 0 is the crossbar next to the capture filter.
    struct RoutingRecord {
        LONG videoInputIndex = 0;
        LONG videoOutputIndex = 0;
        LONG relatedInputIndex = -1;
        LONG relatedOutputIndex = -1;
        ComPtr<IAMCrossbar> crossbar;
        LONG inputPhysicalType = 0;
        LONG outputPhysicalType = 0;
        LONG depth = 0;
    };

    // Walks the crossbars upstream of pin. result receives S_OK, or E_FAIL when no crossbar
    // is connected to the pin.
    CrossbarRouting(IPin* startPin, HRESULT* result);

    // The number of routes found; E_POINTER for a null out pointer.
    HRESULT GetInputCount(LONG* count) const;
    // The physical type of a route's input at the capture filter's side; E_FAIL for an index
    // past the count.
    HRESULT GetInputType(LONG index, LONG* physicalType) const;
    // The name of that type ("Video Composite", "Unknown", ...) copied into a buffer of size
    // characters and cut to fit; E_FAIL for an index past the count or a size of 0.
    HRESULT GetInputName(LONG index, wchar_t* name, LONG size) const;
    // Routes every crossbar of a route; the result of the last video route.
    HRESULT SetInputIndex(LONG index);
    HRESULT GetInputIndex(LONG* index) const;

    // The name of a crossbar pin's physical type.
    static const wchar_t* PhysicalTypeName(LONG physicalType);

private:
    using Route = std::vector<RoutingRecord>;

    HRESULT Walk(IPin* pin, LONG depth);

    ComPtr<IPin> m_startPin;
    RoutingRecord m_working;
    std::vector<RoutingRecord> m_chain;
    std::vector<Route> m_routingList;
    LONG m_currentIndex = 0;
};

} // namespace Quillmark
