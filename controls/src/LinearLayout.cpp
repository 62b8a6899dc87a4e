/*
 * Places child windows one after another in a row or a column. The setters only store origin,
 * direction and gap; nothing moves until UpdateLayout runs.
 */
#include <controls/LinearLayout.h>

HRESULT LinearLayout::Create(ILinearLayout** layout)
{
    if (!layout) return E_POINTER;
    return SharedObject<LinearLayout>::Create(layout);
}

HRESULT LinearLayout::SetOrigin(float x, float y)
{
    m_origin = D2D1::Point2F(x, y);
    return S_OK;
}

HRESULT LinearLayout::SetVertical(BYTE vertical)
{
    m_vertical = vertical;
    return S_OK;
}

HRESULT LinearLayout::SetGap(float gap)
{
    m_gap = gap;
    return S_OK;
}

HRESULT LinearLayout::ShowChildren(BYTE show)
{
    for (const ComPtr<IWindow>& child : m_children) {
        if (child) child->Show(show != 0);
    }
    return S_OK;
}

HRESULT LinearLayout::UpdateLayout()
{
    if (!m_mainWindow) return E_POINTER;
    RECT client{};
    HRESULT hr = m_mainWindow->GetClientRect(&client);
    if (FAILED(hr)) return hr;

    int x = static_cast<int>(m_origin.x);
    int y = static_cast<int>(m_origin.y);
    const int gap = static_cast<int>(m_gap);
    for (const ComPtr<IWindow>& child : m_children) {
        // An empty entry takes up neither room nor a gap.
        if (!child) continue;
        hr = child->SetPosition(x, y);
        UINT width = 0;
        UINT height = 0;
        child->GetSize(&width, &height);
        // A column from y = 10 with a gap of 5 and heights 20 and 30 puts the children at 10 and
        // 35, and the next one at 70.
        if (m_vertical)
            y += gap + static_cast<int>(height);
        else
            x += gap + static_cast<int>(width);
    }
    return hr;
}
