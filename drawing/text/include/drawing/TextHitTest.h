#pragma once
// Hit tests of a DirectWrite text layout: the platform's own answer where it gives one,
// else an answer of ours built from the layout's line and cluster metrics (some
// DirectWrite implementations answer E_NOTIMPL). Ours assumes left-to-right text and
// places each line by the layout's text and paragraph alignment.
//
// The helper keeps its metric buffers between calls, so repeated hit tests (one per drawn
// frame) do not allocate. One helper per user; it is not locked.

#include <drawing/TextMetrics.h>

#include <dwrite.h>

#include <vector>

class TextHitTester
{
public:
    // As IDWriteTextLayout::HitTestTextPosition: the leading (or trailing) edge of the
    // cluster at `position`, the top of its line, and the cluster's metrics with the line
    // height.
    HRESULT HitTestTextPosition(IDWriteTextLayout* layout, UINT32 position, BOOL isTrailingHit, float* x, float* y,
                                DWRITE_HIT_TEST_METRICS* metrics);

    // As IDWriteTextLayout::HitTestTextRange: one rectangle per line the range touches,
    // offset by the origin. An empty range gives one rectangle of width 0 at its position.
    HRESULT HitTestTextRange(IDWriteTextLayout* layout, UINT32 position, UINT32 length, float originX, float originY,
                             std::vector<DWRITE_HIT_TEST_METRICS>* rects);

    // As IDWriteTextLayout::HitTestPoint: the cluster under the point (the nearest one
    // when outside), trailing when the point lies past the cluster's middle.
    HRESULT HitTestPoint(IDWriteTextLayout* layout, float x, float y, BOOL* isTrailingHit, BOOL* isInside,
                         DWRITE_HIT_TEST_METRICS* metrics);

    // The fallback alone, whatever the platform would answer (tests compare the two).
    void SetAlwaysUseMetrics(bool on) noexcept { m_alwaysUseMetrics = on; }

private:
    // Reads the lines and clusters of the layout and the placement of each line.
    HRESULT ReadMetrics(IDWriteTextLayout* layout);
    // Metrics of the cluster holding `position` within its line.
    void ClusterAt(UINT32 position, DWRITE_HIT_TEST_METRICS* metrics) const noexcept;
    DWRITE_HIT_TEST_METRICS LineMetricsBase(UINT32 line) const noexcept;

    HRESULT PositionFromMetrics(IDWriteTextLayout* layout, UINT32 position, BOOL isTrailingHit, float* x, float* y,
                                DWRITE_HIT_TEST_METRICS* metrics);
    HRESULT RangeFromMetrics(IDWriteTextLayout* layout, UINT32 position, UINT32 length, float originX, float originY,
                             std::vector<DWRITE_HIT_TEST_METRICS>* rects);
    HRESULT PointFromMetrics(IDWriteTextLayout* layout, float x, float y, BOOL* isTrailingHit, BOOL* isInside,
                             DWRITE_HIT_TEST_METRICS* metrics);

    struct LinePlacement
    {
        UINT32 firstCluster; // index of the line's first cluster
        UINT32 clusterCount;
        float left; // x of its leading edge
        float top;
    };

    TextMetrics m_metrics;
    std::vector<float> m_clusterLefts; // x of each cluster's leading edge
    std::vector<LinePlacement> m_placements;
    bool m_alwaysUseMetrics = false;
};
