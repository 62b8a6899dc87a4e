#include "GraphStrip.h"

#include <framework/ComPtr.h>

void StripDownstreamFilters(IGraphBuilder* graph, IBaseFilter* filter)
{
    if (!filter) return;
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.Out()))) return;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.Out(), nullptr) == S_OK) {
        ComPtr<IPin> peer;
        if (pin->ConnectedTo(peer.Out()) != S_OK || !peer) continue;
        PIN_INFO info = {};
        if (FAILED(peer->QueryPinInfo(&info))) continue;
        ComPtr<IBaseFilter> downstream;
        downstream.Attach(info.pFilter);
        if (info.dir != PINDIR_INPUT || !downstream) continue;
        StripDownstreamFilters(graph, downstream.Get());
        // A graph whose start failed half-way can leave filters paused; a paused filter
        // cannot be disconnected.
        downstream->Stop();
        if (graph) {
            graph->Disconnect(peer.Get());
            graph->Disconnect(pin.Get());
            graph->RemoveFilter(downstream.Get());
        }
    }
}
