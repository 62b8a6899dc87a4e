#include <drawing/TextHitTest.h>

#include <algorithm>
#include <new>

namespace
{
float AlignedOffset(float room, float used, float factor) noexcept
{
    return room > used ? (room - used) * factor : 0.0f;
}
} // namespace

// --- Platform first -----------------------------------------------------------------------

HRESULT TextHitTester::HitTestTextPosition(IDWriteTextLayout* layout, UINT32 position, BOOL isTrailingHit, float* x,
                                           float* y, DWRITE_HIT_TEST_METRICS* metrics)
{
    if (!layout || !x || !y || !metrics) return E_INVALIDARG;
    if (!m_alwaysUseMetrics) {
        const HRESULT hr = layout->HitTestTextPosition(position, isTrailingHit, x, y, metrics);
        if (hr != E_NOTIMPL) return hr;
    }
    return PositionFromMetrics(layout, position, isTrailingHit, x, y, metrics);
}

HRESULT TextHitTester::HitTestTextRange(IDWriteTextLayout* layout, UINT32 position, UINT32 length, float originX,
                                        float originY, std::vector<DWRITE_HIT_TEST_METRICS>* rects)
{
    if (!layout || !rects) return E_INVALIDARG;
    if (!m_alwaysUseMetrics) {
        const HRESULT hr =
            ReadMetricsArray(*rects, [&](DWRITE_HIT_TEST_METRICS* buffer, UINT32 capacity, UINT32* count) {
                return layout->HitTestTextRange(position, length, originX, originY, buffer, capacity, count);
            });
        if (hr != E_NOTIMPL) return hr;
    }
    return RangeFromMetrics(layout, position, length, originX, originY, rects);
}

HRESULT TextHitTester::HitTestPoint(IDWriteTextLayout* layout, float x, float y, BOOL* isTrailingHit, BOOL* isInside,
                                    DWRITE_HIT_TEST_METRICS* metrics)
{
    if (!layout || !isTrailingHit || !isInside || !metrics) return E_INVALIDARG;
    if (!m_alwaysUseMetrics) {
        const HRESULT hr = layout->HitTestPoint(x, y, isTrailingHit, isInside, metrics);
        if (hr != E_NOTIMPL) return hr;
    }
    return PointFromMetrics(layout, x, y, isTrailingHit, isInside, metrics);
}

// --- Our own answer from the metrics ------------------------------------------------------

HRESULT TextHitTester::ReadMetrics(IDWriteTextLayout* layout)
{
    const HRESULT hr = m_metrics.Read(layout);
    if (FAILED(hr)) return hr;
    const std::vector<DWRITE_LINE_METRICS>& lines = m_metrics.Lines();
    const std::vector<DWRITE_CLUSTER_METRICS>& clusters = m_metrics.Clusters();

    try {
        m_clusterLefts.resize(clusters.size());
        m_placements.resize(lines.size());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }

    float totalHeight = 0.0f;
    for (const DWRITE_LINE_METRICS& line : lines) totalHeight += line.height;
    float top = 0.0f;
    switch (layout->GetParagraphAlignment()) {
    case DWRITE_PARAGRAPH_ALIGNMENT_FAR: top = AlignedOffset(layout->GetMaxHeight(), totalHeight, 1.0f); break;
    case DWRITE_PARAGRAPH_ALIGNMENT_CENTER: top = AlignedOffset(layout->GetMaxHeight(), totalHeight, 0.5f); break;
    default: break;
    }
    float alignment = 0.0f;
    switch (layout->GetTextAlignment()) {
    case DWRITE_TEXT_ALIGNMENT_TRAILING: alignment = 1.0f; break;
    case DWRITE_TEXT_ALIGNMENT_CENTER: alignment = 0.5f; break;
    default: break;
    }

    UINT32 cluster = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const DWRITE_LINE_METRICS& line = lines[i];
        LinePlacement& placement = m_placements[i];
        placement.firstCluster = cluster;
        const UINT32 lineEnd = m_metrics.LineStart(i) + line.length;
        const UINT32 visibleEnd = lineEnd - std::min(line.length, line.trailingWhitespaceLength);
        float width = 0.0f;
        float visibleWidth = 0.0f;
        UINT32 count = 0;
        while (cluster + count < clusters.size() && m_metrics.ClusterStart(cluster + count) < lineEnd) {
            width += clusters[cluster + count].width;
            if (m_metrics.ClusterStart(cluster + count) < visibleEnd) visibleWidth = width;
            ++count;
        }
        placement.clusterCount = count;
        placement.left = alignment > 0.0f ? AlignedOffset(layout->GetMaxWidth(), visibleWidth, alignment) : 0.0f;
        placement.top = top;
        float x = placement.left;
        for (UINT32 c = cluster; c < cluster + count; ++c) {
            m_clusterLefts[c] = x;
            x += clusters[c].width;
        }
        cluster += count;
        top += line.height;
    }
    return S_OK;
}

DWRITE_HIT_TEST_METRICS TextHitTester::LineMetricsBase(UINT32 line) const noexcept
{
    DWRITE_HIT_TEST_METRICS metrics = {};
    metrics.left = m_placements[line].left;
    metrics.top = m_placements[line].top;
    metrics.height = m_metrics.Lines()[line].height;
    metrics.isText = TRUE;
    return metrics;
}

void TextHitTester::ClusterAt(UINT32 position, DWRITE_HIT_TEST_METRICS* metrics) const noexcept
{
    const std::vector<DWRITE_CLUSTER_METRICS>& clusters = m_metrics.Clusters();
    const UINT32 line = m_metrics.LineOfPosition(position);
    const LinePlacement& placement = m_placements[line];
    *metrics = LineMetricsBase(line);
    metrics->textPosition = std::min(position, m_metrics.TextLength());
    for (UINT32 c = placement.firstCluster; c < placement.firstCluster + placement.clusterCount; ++c) {
        if (position < m_metrics.ClusterStart(c) + clusters[c].length) {
            metrics->textPosition = m_metrics.ClusterStart(c);
            metrics->length = clusters[c].length;
            metrics->left = m_clusterLefts[c];
            metrics->width = clusters[c].width;
            return;
        }
    }
    // Past the end of the text: an empty cluster after the last one of the last line.
    if (placement.clusterCount > 0) {
        const UINT32 last = placement.firstCluster + placement.clusterCount - 1;
        metrics->left = m_clusterLefts[last] + clusters[last].width;
    }
}

HRESULT TextHitTester::PositionFromMetrics(IDWriteTextLayout* layout, UINT32 position, BOOL isTrailingHit, float* x,
                                           float* y, DWRITE_HIT_TEST_METRICS* metrics)
{
    const HRESULT hr = ReadMetrics(layout);
    if (FAILED(hr)) return hr;
    ClusterAt(position, metrics);
    *x = metrics->left + (isTrailingHit ? metrics->width : 0.0f);
    *y = metrics->top;
    return S_OK;
}

HRESULT TextHitTester::RangeFromMetrics(IDWriteTextLayout* layout, UINT32 position, UINT32 length, float originX,
                                        float originY, std::vector<DWRITE_HIT_TEST_METRICS>* rects)
{
    HRESULT hr = ReadMetrics(layout);
    if (FAILED(hr)) return hr;
    const std::vector<DWRITE_CLUSTER_METRICS>& clusters = m_metrics.Clusters();
    const UINT32 textLength = m_metrics.TextLength();
    rects->clear();
    try {
        const UINT32 start = std::min(position, textLength);
        const UINT32 end = std::min(textLength, length > textLength - start ? textLength : start + length);
        if (end <= start) {
            DWRITE_HIT_TEST_METRICS metrics;
            ClusterAt(start, &metrics);
            metrics.textPosition = start;
            metrics.length = 0;
            metrics.width = 0.0f;
            metrics.left += originX;
            metrics.top += originY;
            rects->push_back(metrics);
            return S_OK;
        }
        for (UINT32 line = 0; line < m_placements.size(); ++line) {
            const LinePlacement& placement = m_placements[line];
            const UINT32 lineStart = m_metrics.LineStart(line);
            const UINT32 lineEnd = lineStart + m_metrics.Lines()[line].length;
            if (lineEnd <= start || lineStart >= end) continue;
            DWRITE_HIT_TEST_METRICS metrics = LineMetricsBase(line);
            bool found = false;
            float right = 0.0f;
            for (UINT32 c = placement.firstCluster; c < placement.firstCluster + placement.clusterCount; ++c) {
                const UINT32 clusterStart = m_metrics.ClusterStart(c);
                const UINT32 clusterEnd = clusterStart + clusters[c].length;
                if (clusterEnd <= start || clusterStart >= end) continue;
                if (!found) {
                    metrics.left = m_clusterLefts[c];
                    metrics.textPosition = clusterStart;
                    found = true;
                }
                right = m_clusterLefts[c] + clusters[c].width;
                metrics.length = clusterEnd - metrics.textPosition;
            }
            if (!found) continue;
            metrics.width = right - metrics.left;
            metrics.left += originX;
            metrics.top += originY;
            rects->push_back(metrics);
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT TextHitTester::PointFromMetrics(IDWriteTextLayout* layout, float x, float y, BOOL* isTrailingHit,
                                        BOOL* isInside, DWRITE_HIT_TEST_METRICS* metrics)
{
    const HRESULT hr = ReadMetrics(layout);
    if (FAILED(hr)) return hr;
    const std::vector<DWRITE_LINE_METRICS>& lines = m_metrics.Lines();
    const std::vector<DWRITE_CLUSTER_METRICS>& clusters = m_metrics.Clusters();

    // The line under y; above the first or below the last line the nearest one.
    UINT32 line = 0;
    bool inside = y >= m_placements[0].top;
    if (inside) {
        inside = false;
        for (UINT32 i = 0; i < m_placements.size(); ++i) {
            line = i;
            if (y < m_placements[i].top + lines[i].height) {
                inside = true;
                break;
            }
        }
    }

    const LinePlacement& placement = m_placements[line];
    *metrics = LineMetricsBase(line);
    const UINT32 lineStart = m_metrics.LineStart(line);
    metrics->textPosition = lineStart;
    *isTrailingHit = FALSE;
    const UINT32 first = placement.firstCluster;
    const UINT32 count = placement.clusterCount;
    if (count == 0) {
        *isInside = FALSE;
        return S_OK;
    }

    auto take = [&](UINT32 c) {
        metrics->textPosition = m_metrics.ClusterStart(c);
        metrics->length = clusters[c].length;
        metrics->left = m_clusterLefts[c];
        metrics->width = clusters[c].width;
    };

    if (x < m_clusterLefts[first]) {
        take(first);
        *isInside = FALSE;
        return S_OK;
    }
    for (UINT32 c = first; c < first + count; ++c) {
        if (x < m_clusterLefts[c] + clusters[c].width) {
            take(c);
            *isTrailingHit = x > m_clusterLefts[c] + clusters[c].width / 2.0f ? TRUE : FALSE;
            *isInside = inside ? TRUE : FALSE;
            return S_OK;
        }
    }
    // Past the end of the line: the trailing edge of its last character before the line
    // break, or the leading edge of the break on a line that holds nothing else.
    const UINT32 breakStart = lineStart + lines[line].length - std::min(lines[line].length, lines[line].newlineLength);
    UINT32 last = first + count - 1;
    while (last > first && m_metrics.ClusterStart(last) >= breakStart) --last;
    take(last);
    *isTrailingHit = m_metrics.ClusterStart(last) < breakStart ? TRUE : FALSE;
    *isInside = FALSE;
    return S_OK;
}
