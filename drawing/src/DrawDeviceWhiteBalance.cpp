// The white-balance panel's part of the layout pass, the window pass and the recovery from a
// lost device. The panel's controls, resources and drawing come with the panel itself; until
// then a shown panel lays out and draws nothing.
#include <drawing/DrawDevice.h>

void DrawDevice::LayoutWhiteBalancePanel() {}

void DrawDevice::DrawWhiteBalancePanel(ID2D1RenderTarget*) {}

void DrawDevice::ReleaseWhiteBalancePanelResources() {}
