#pragma once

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

} // namespace Quillmark
