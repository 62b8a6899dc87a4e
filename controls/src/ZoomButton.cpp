#include <controls/ZoomButton.h>

namespace
{
constexpr WPARAM kPressReport = MAKEWPARAM(0, ButtonStatePushedIn); // 0x30000
constexpr WPARAM kReleaseReport = MAKEWPARAM(0, ButtonStateNormal); // 0x20000
} // namespace

HRESULT ZoomButton::Create(IWindowMessageHandler** handler)
{
    if (!handler) return E_POINTER;
    return SharedObject<ZoomButton>::Create(handler);
}

HRESULT ZoomButton::OnLeftMouseButtonDown(D2D1_POINT_2F)
{
    if (m_state == ButtonStateDisabled || m_pressed) return S_OK;
    ComPtr<IButton> self(this);
    m_pressed = true;
    if (m_window) m_window->SetCapture();
    m_backgroundColor = m_pushInColor;
    m_iconOpacity = 1.0f;
    DrawClientArea();
    ReportToParent(kPressReport);
    return S_OK;
}

HRESULT ZoomButton::OnLeftMouseButtonUp(D2D1_POINT_2F)
{
    ComPtr<IButton> self(this);
    // A held button reports its release whatever its state has become meanwhile, so that
    // the bar's zoom always stops. Cleared before the capture goes: releasing it raises
    // WM_CAPTURECHANGED, which must not report a second release.
    const bool held = m_pressed;
    m_pressed = false;
    bool captured = false;
    if (m_window && SUCCEEDED(m_window->HasCapture(&captured)) && captured) m_window->ReleaseCapture();
    if (held) ReportRelease();
    return S_OK;
}

void ZoomButton::OnCaptureLost()
{
    m_pressed = false;
    ReportRelease();
}

void ZoomButton::ReportRelease()
{
    m_backgroundColor = m_normalColor;
    m_iconOpacity = m_state == ButtonStateDisabled ? 0.3f : 1.0f;
    DrawClientArea();
    ReportToParent(kReleaseReport);
}
