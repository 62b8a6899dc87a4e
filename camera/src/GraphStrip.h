#pragma once
// Taking a graph apart downstream of one filter.

#include <windows.h>
#include <dshow.h>

// Removes every filter downstream of `filter` from `graph`, deepest first: each is stopped
// (a paused filter cannot be disconnected), both ends of the connection leading to it are
// disconnected and the filter is removed. Without a graph the filters are only stopped.
void StripDownstreamFilters(IGraphBuilder* graph, IBaseFilter* filter);
