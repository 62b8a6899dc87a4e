#pragma once
// The line and cluster metrics of a DirectWrite text layout, read together into buffers
// kept between reads, with the text position where each line and each cluster starts.
// Once the buffers have grown to a layout's size, reading it again does not allocate.
//
// One reader per user; it is not locked.

#include <dwrite.h>

#include <new>
#include <stdexcept>
#include <vector>

// Fills `out` from a DirectWrite getter that gives the count when asked with no room and
// fills a buffer when given one: get(buffer, capacity, &count), as GetLineMetrics,
// GetClusterMetrics or HitTestTextRange. The getter's failure is returned with `out`
// emptied; E_OUTOFMEMORY when `out` cannot grow to the count given.
template <class T, class Getter>
HRESULT ReadMetricsArray(std::vector<T>& out, Getter get)
{
    UINT32 count = 0;
    HRESULT hr = get(nullptr, 0u, &count);
    const bool fill = hr == E_NOT_SUFFICIENT_BUFFER || (SUCCEEDED(hr) && count > 0);
    if (fill) {
        hr = S_OK;
        try {
            out.resize(count);
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
        } catch (const std::length_error&) { // a count beyond what a vector can hold
            hr = E_OUTOFMEMORY;
        }
        if (SUCCEEDED(hr)) hr = get(out.data(), count, &count);
    }
    if (FAILED(hr) || !fill) {
        out.clear();
    } else if (count < out.size()) {
        out.resize(count); // never more than was filled
    }
    return hr;
}

class TextMetrics
{
public:
    // Reads the layout's lines and clusters. E_FAIL when the layout reports no line (a
    // layout always has one, even without text). After a failure nothing is held.
    HRESULT Read(IDWriteTextLayout* layout);
    // The same from the two getters of ReadMetricsArray's kind, for lines and for clusters.
    template <class LineGetter, class ClusterGetter>
    HRESULT Read(LineGetter getLines, ClusterGetter getClusters);

    const std::vector<DWRITE_LINE_METRICS>& Lines() const noexcept { return m_lines; }
    const std::vector<DWRITE_CLUSTER_METRICS>& Clusters() const noexcept { return m_clusters; }
    // Text position of a line's (or a cluster's) first character.
    UINT32 LineStart(size_t line) const noexcept { return m_lineStarts[line]; }
    UINT32 ClusterStart(size_t cluster) const noexcept { return m_clusterStarts[cluster]; }
    // The length of the text the clusters cover.
    UINT32 TextLength() const noexcept { return m_textLength; }
    // Index of the line holding `position`: the last line for a position past the end.
    // Only after a successful read.
    UINT32 LineOfPosition(UINT32 position) const noexcept;

private:
    // Counts the starts of the lines and clusters read; empties everything on failure.
    HRESULT Index(HRESULT hr);

    std::vector<DWRITE_LINE_METRICS> m_lines;
    std::vector<DWRITE_CLUSTER_METRICS> m_clusters;
    std::vector<UINT32> m_lineStarts;
    std::vector<UINT32> m_clusterStarts;
    UINT32 m_textLength = 0;
};

template <class LineGetter, class ClusterGetter>
HRESULT TextMetrics::Read(LineGetter getLines, ClusterGetter getClusters)
{
    HRESULT hr = ReadMetricsArray(m_lines, getLines);
    if (SUCCEEDED(hr)) hr = ReadMetricsArray(m_clusters, getClusters);
    return Index(hr);
}
