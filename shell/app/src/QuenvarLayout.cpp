#include <shell/QuenvarApplication.h>

// Every child is placed only while the earlier moves and resizes succeeded.
HRESULT QuenvarLayout::UpdateLayout()
{
    if (!m_mainWindow) return E_POINTER;
    RECT client{};
    HRESULT hr = m_mainWindow->GetClientRect(&client);
    if (FAILED(hr)) return hr;
    if (m_children.size() < kChildWindowCount) return E_UNEXPECTED;
    const int W = client.right - client.left;
    const int H = client.bottom - client.top;

    IWindow* top = m_children[kTopBarIndex].Get();
    IWindow* bottom = m_children[kBottomBarIndex].Get();
    IWindow* bottomRight = m_children[kBottomRightBarIndex].Get();
    IWindow* left = m_children[kLeftBarIndex].Get();
    IWindow* right = m_children[kRightBarIndex].Get();
    IWindow* fullScreen = m_children[kFullScreenIndex].Get();
    IWindow* preview = m_children[kPreviewIndex].Get();
    for (const ComPtr<IWindow>& child : m_children)
        if (!child) return E_POINTER;

    UINT topHeight = 0, bottomRightWidth = 0, leftWidth = 0;
    hr = top->GetSize(nullptr, &topHeight);
    if (SUCCEEDED(hr)) hr = bottomRight->GetSize(&bottomRightWidth, nullptr);
    if (SUCCEEDED(hr)) hr = left->GetSize(&leftWidth, nullptr);
    if (FAILED(hr)) return hr;
    const int hT = static_cast<int>(topHeight);
    const int wBR = static_cast<int>(bottomRightWidth);
    const int wL = static_cast<int>(leftWidth);
    const auto length = [](int value) { return static_cast<UINT>(value > 0 ? value : 0); };

    hr = top->SetPosition(0, 0);
    if (SUCCEEDED(hr)) hr = top->SetSize(length(W), length(hT));
    if (SUCCEEDED(hr)) hr = bottom->SetPosition(0, H - hT);
    if (SUCCEEDED(hr)) hr = bottom->SetSize(length(W - wBR), length(hT));
    if (SUCCEEDED(hr)) hr = bottomRight->SetPosition(W - wBR, H - hT);
    if (SUCCEEDED(hr)) hr = bottomRight->SetSize(length(wBR), length(hT));
    if (SUCCEEDED(hr)) hr = left->SetPosition(0, hT);
    if (SUCCEEDED(hr)) hr = left->SetSize(length(wL), length(H - 2 * hT));
    if (SUCCEEDED(hr)) hr = right->SetPosition(W - wL, hT);
    if (SUCCEEDED(hr)) hr = right->SetSize(length(wL), length(H - 2 * hT));
    if (SUCCEEDED(hr)) hr = fullScreen->SetPosition(W - 2 * wL - 10, hT + 10);
    if (SUCCEEDED(hr)) hr = preview->SetPosition(0, 0);
    if (SUCCEEDED(hr)) hr = preview->SetSize(length(W), length(H));
    return hr;
}
