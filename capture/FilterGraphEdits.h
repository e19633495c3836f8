#pragma once

#include <vector>

#include <windows.h>

#include <dshow.h>

#include "framework/ComPtr.h"

namespace Quillmark {

// Edits of a DirectShow graph shared by the capture and playback graphs.
//
// Threads: the thread that owns the graph, while it is stopped.

// Removes every filter downstream of filter, depth first: each pin connected to an input pin
// has the filters behind that one removed, then both pins disconnected and the filter removed.
void RemoveFiltersDownstream(IFilterGraph* graph, IBaseFilter* filter);

// The filter's first pin of that direction that is not connected, in enumeration order; null
// when there is none.
ComPtr<IPin> FirstFreePin(IBaseFilter* filter, PIN_DIRECTION direction);

// Removes every filter of the graph.
void RemoveAllFilters(IFilterGraph* graph);

// Whether a pin of the filter is connected.
bool HasConnectedPin(IBaseFilter* filter);

// The class ids of the filters the stream passes through on its way into to, upstream first:
// from the filter behind to's connected input pin up to, not including, from or a filter of the
// class stop. Empty when to takes the stream straight from one of those, and when the way does
// not lead to one.
std::vector<CLSID> FiltersOnTheWay(IBaseFilter* from, IBaseFilter* to, REFCLSID stop);

} // namespace Quillmark
