#pragma once
// The zoom button of the bottom bar: a Button that reports the press (wParam 0x30000) and
// the release (wParam 0x20000) to its parent, so that the bar zooms while it is held. Each
// accepted press is followed by exactly one release report: at the button-up wherever the
// pointer is, or when the button loses the mouse capture while held.

#include <controls/Button.h>

class ZoomButton : public Button
{
public:
    using InterfaceList = Button::InterfaceList;

    static HRESULT Create(IWindowMessageHandler** handler);

    HRESULT STDMETHODCALLTYPE OnLeftMouseButtonDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnLeftMouseButtonUp(D2D1_POINT_2F point) override;

protected:
    ZoomButton() = default;
    ~ZoomButton() override = default;

    void OnCaptureLost() override;
    // Back to the normal look, and the release report.
    void ReportRelease();
};
