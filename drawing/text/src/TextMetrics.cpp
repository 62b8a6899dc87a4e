#include <drawing/TextMetrics.h>

HRESULT TextMetrics::Read(IDWriteTextLayout* layout)
{
    if (!layout) return Index(E_INVALIDARG);
    return Read([&](DWRITE_LINE_METRICS* buffer, UINT32 capacity,
                    UINT32* count) { return layout->GetLineMetrics(buffer, capacity, count); },
                [&](DWRITE_CLUSTER_METRICS* buffer, UINT32 capacity, UINT32* count) {
                    return layout->GetClusterMetrics(buffer, capacity, count);
                });
}

HRESULT TextMetrics::Index(HRESULT hr)
{
    if (SUCCEEDED(hr) && m_lines.empty()) hr = E_FAIL;
    if (SUCCEEDED(hr)) {
        try {
            m_lineStarts.resize(m_lines.size());
            m_clusterStarts.resize(m_clusters.size());
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
        }
    }
    if (FAILED(hr)) {
        m_lines.clear();
        m_clusters.clear();
        m_lineStarts.clear();
        m_clusterStarts.clear();
        m_textLength = 0;
        return hr;
    }

    UINT32 position = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        m_lineStarts[i] = position;
        position += m_lines[i].length;
    }
    position = 0;
    for (size_t i = 0; i < m_clusters.size(); ++i) {
        m_clusterStarts[i] = position;
        position += m_clusters[i].length;
    }
    m_textLength = position;
    return S_OK;
}

UINT32 TextMetrics::LineOfPosition(UINT32 position) const noexcept
{
    const UINT32 last = static_cast<UINT32>(m_lines.size() - 1);
    for (UINT32 i = 0; i < last; ++i) {
        if (position < m_lineStarts[i] + m_lines[i].length) return i;
    }
    return last;
}
