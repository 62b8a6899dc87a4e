// Hit tests of a two-line layout: our answer from the metrics agrees with the layout's
// line and cluster metrics (and with the platform's answer where it gives one).

#include "TextTestSupport.h"

#include <drawing/TextHitTest.h>

using namespace TextTests;

namespace
{
// One expected cluster, in layout coordinates that assume left and top alignment. Position and
// length count UTF-16 units, and left is measured from the start of the cluster's own line.
struct Cluster
{
    UINT32 position;
    UINT32 length;
    UINT32 line;
    float left;
    float width;
};

// SetUp builds the layout and works out the expected geometry from its metrics, and the tests
// compare the tester's answers with that. googletest makes a new fixture for each test, so a test
// may change the layout without affecting the others.
class TextHitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::wstring text = L"Hello\r\nWide world";
        ComPtr<IDWriteTextFormat> format = MakeFormat(24.0f);
        // The 400 by 200 box is wide enough to keep each paragraph on one line. The tests rely on
        // exactly two lines: positions 0 to 6 with the line break, then 7 to 16.
        ASSERT_EQ(S_OK, DWrite()->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format.Get(), 400.0f,
                                                   200.0f, m_layout.Out()));
        m_length = static_cast<UINT32>(text.size());

        UINT32 count = 0;
        m_lines.resize(4);
        ASSERT_EQ(S_OK, m_layout->GetLineMetrics(m_lines.data(), 4, &count));
        ASSERT_EQ(2u, count);
        m_lines.resize(count);
        // The text has 17 units and a cluster covers at least one, so 32 entries are enough.
        std::vector<DWRITE_CLUSTER_METRICS> clusters(32);
        ASSERT_EQ(S_OK, m_layout->GetClusterMetrics(clusters.data(), 32, &count));
        clusters.resize(count);

        // The expected geometry, from the metrics alone: lines stacked, clusters side by side.
        UINT32 position = 0;
        UINT32 line = 0;
        UINT32 lineEnd = m_lines[0].length;
        float x = 0.0f;
        for (const DWRITE_CLUSTER_METRICS& c : clusters) {
            if (position >= lineEnd) {
                ++line;
                lineEnd += m_lines[line].length;
                x = 0.0f;
            }
            m_clusters.push_back(Cluster{position, c.length, line, x, c.width});
            x += c.width;
            position += c.length;
        }
        // Makes m_tester compute from the metrics even where the platform could answer, so these
        // tests exercise our own arithmetic.
        m_tester.SetAlwaysUseMetrics(true);
    }

    float LineTop(UINT32 line) const { return line == 0 ? 0.0f : m_lines[0].height; }
    // Clusters are in ascending order, so the first one ending after the position contains it.
    // This also finds the cluster when the position is in its middle, such as the second unit of a
    // line break. Positions past the end give the last cluster.
    const Cluster& ClusterAtPosition(UINT32 position) const
    {
        for (const Cluster& c : m_clusters)
            if (position < c.position + c.length) return c;
        return m_clusters.back();
    }

    ComPtr<IDWriteTextLayout> m_layout;
    UINT32 m_length = 0;
    std::vector<DWRITE_LINE_METRICS> m_lines;
    std::vector<Cluster> m_clusters;
    TextHitTester m_tester;
};
} // namespace

TEST_F(TextHitTest, PositionsGiveTheClusterEdgesTheLineTopAndTheLineHeight)
{
    for (const Cluster& c : m_clusters) {
        for (BOOL trailing : {FALSE, TRUE}) {
            // Starting at -1 makes an output that was never written fail, since the first
            // cluster's expected left and top are 0.
            float x = -1.0f;
            float y = -1.0f;
            DWRITE_HIT_TEST_METRICS metrics = {};
            ASSERT_EQ(S_OK, m_tester.HitTestTextPosition(m_layout.Get(), c.position, trailing, &x, &y, &metrics));
            EXPECT_FLOAT_EQ(c.left + (trailing ? c.width : 0.0f), x) << c.position << " " << trailing;
            EXPECT_FLOAT_EQ(LineTop(c.line), y) << c.position;
            EXPECT_FLOAT_EQ(LineTop(c.line), metrics.top) << c.position;
            EXPECT_FLOAT_EQ(m_lines[c.line].height, metrics.height) << c.position;
            EXPECT_EQ(c.position, metrics.textPosition);
            EXPECT_EQ(c.length, metrics.length);
            EXPECT_FLOAT_EQ(c.width, metrics.width);
            EXPECT_TRUE(metrics.isText);
        }
    }
    // Past the end: the end of the last line.
    float x = 0.0f;
    float y = 0.0f;
    DWRITE_HIT_TEST_METRICS metrics = {};
    // Position 22 in a text of 17 units. The leading edge is asked for, yet the answer is the
    // right edge of the last cluster.
    ASSERT_EQ(S_OK, m_tester.HitTestTextPosition(m_layout.Get(), m_length + 5, FALSE, &x, &y, &metrics));
    EXPECT_FLOAT_EQ(m_clusters.back().left + m_clusters.back().width, x);
    EXPECT_FLOAT_EQ(LineTop(1), y);
    EXPECT_FLOAT_EQ(m_lines[1].height, metrics.height);
}

TEST_F(TextHitTest, ARangeGivesOneRectanglePerLineAtTheOrigin)
{
    // "llo\r\nWi": from the third character of line one to the second of line two.
    std::vector<DWRITE_HIT_TEST_METRICS> rects;
    ASSERT_EQ(S_OK, m_tester.HitTestTextRange(m_layout.Get(), 2, 7, 10.0f, 20.0f, &rects));
    ASSERT_EQ(2u, rects.size());
    const Cluster& firstStart = ClusterAtPosition(2);
    const Cluster& firstEnd = ClusterAtPosition(6); // the line break's last character
    EXPECT_FLOAT_EQ(10.0f + firstStart.left, rects[0].left);
    // The width runs to the right edge of the line break's cluster, so any width the break has is
    // included.
    EXPECT_FLOAT_EQ(firstEnd.left + firstEnd.width - firstStart.left, rects[0].width);
    EXPECT_FLOAT_EQ(20.0f, rects[0].top);
    EXPECT_FLOAT_EQ(m_lines[0].height, rects[0].height);
    EXPECT_EQ(2u, rects[0].textPosition);
    // The range covers positions 2 to 8: 2 to 6 on line one make 5 units, and 7 and 8 on line two
    // make 2.
    EXPECT_EQ(5u, rects[0].length);
    const Cluster& secondEnd = ClusterAtPosition(8);
    EXPECT_FLOAT_EQ(10.0f, rects[1].left);
    EXPECT_FLOAT_EQ(secondEnd.left + secondEnd.width, rects[1].width);
    EXPECT_FLOAT_EQ(20.0f + m_lines[0].height, rects[1].top);
    EXPECT_FLOAT_EQ(m_lines[1].height, rects[1].height);
    EXPECT_EQ(7u, rects[1].textPosition);
    EXPECT_EQ(2u, rects[1].length);
    for (const DWRITE_HIT_TEST_METRICS& r : rects) EXPECT_TRUE(r.isText);

    // An empty range: one rectangle of no width, with the top of the line it is on.
    ASSERT_EQ(S_OK, m_tester.HitTestTextRange(m_layout.Get(), 8, 0, 0.0f, 0.0f, &rects));
    ASSERT_EQ(1u, rects.size());
    EXPECT_FLOAT_EQ(ClusterAtPosition(8).left, rects[0].left);
    EXPECT_FLOAT_EQ(0.0f, rects[0].width);
    EXPECT_FLOAT_EQ(LineTop(1), rects[0].top);
    EXPECT_FLOAT_EQ(m_lines[1].height, rects[0].height);
    // A range reaching past the end is cut at the end.
    ASSERT_EQ(S_OK, m_tester.HitTestTextRange(m_layout.Get(), 8, 0xFFFFFFF0u, 0.0f, 0.0f, &rects));
    ASSERT_EQ(1u, rects.size());
    // Nine units remain, positions 8 to 16. The start plus the requested length is 0xFFFFFFF8,
    // which still fits in 32 bits, so this checks the cut at the end and not wraparound.
    EXPECT_EQ(m_length - 8, rects[0].length);
}

TEST_F(TextHitTest, PointsFindTheClusterAndItsHalf)
{
    const Cluster& w = ClusterAtPosition(7); // 'W' at the start of line two
    const Cluster& e = ClusterAtPosition(1); // 'e' on line one
    struct Case
    {
        float x, y;
        UINT32 position;
        BOOL trailing;
        BOOL inside;
    };
    // The half of the cluster that is hit decides trailing. Points outside are drawn to the
    // nearest line and cluster but report inside as FALSE; above or below the text, x still picks
    // the cluster and its half.
    const Case cases[] = {
        {e.left + e.width * 0.25f, 5.0f, 1, FALSE, TRUE},
        {e.left + e.width * 0.75f, 5.0f, 1, TRUE, TRUE},
        {w.left + w.width * 0.4f, LineTop(1) + 2.0f, 7, FALSE, TRUE},
        {w.left + w.width * 0.6f, LineTop(1) + 2.0f, 7, TRUE, TRUE},
        {-5.0f, 5.0f, 0, FALSE, FALSE}, // left of line one
        {390.0f, 5.0f, 4, TRUE, FALSE}, // past "Hello": after the 'o'
        {w.left + w.width * 0.4f, LineTop(1) + m_lines[1].height + 30.0f, 7, FALSE, FALSE}, // below
        {e.left + e.width * 0.75f, -10.0f, 1, TRUE, FALSE},                                 // above
    };
    for (const Case& c : cases) {
        // 2 is neither TRUE nor FALSE, so an output left unwritten cannot match.
        BOOL trailing = 2;
        BOOL inside = 2;
        DWRITE_HIT_TEST_METRICS metrics = {};
        ASSERT_EQ(S_OK, m_tester.HitTestPoint(m_layout.Get(), c.x, c.y, &trailing, &inside, &metrics));
        EXPECT_EQ(c.position, metrics.textPosition) << c.x << "," << c.y;
        EXPECT_EQ(c.trailing, trailing) << c.x << "," << c.y;
        EXPECT_EQ(c.inside, inside) << c.x << "," << c.y;
        // The metrics describe the whole cluster found, even when the point lies outside it.
        const Cluster& expected = ClusterAtPosition(c.position);
        EXPECT_FLOAT_EQ(expected.left, metrics.left);
        EXPECT_FLOAT_EQ(LineTop(expected.line), metrics.top);
        EXPECT_FLOAT_EQ(m_lines[expected.line].height, metrics.height);
    }
}

TEST_F(TextHitTest, CentredTextIsPlacedByTheAlignment)
{
    // The expected clusters were measured before this change, so only their widths are used here,
    // not their left edges.
    ASSERT_EQ(S_OK, m_layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER));
    ASSERT_EQ(S_OK, m_layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_FAR));
    float lineWidth = 0.0f; // "Hello" without its line break
    for (const Cluster& c : m_clusters)
        if (c.line == 0 && c.position < 5) lineWidth += c.width;
    float x = 0.0f;
    float y = 0.0f;
    DWRITE_HIT_TEST_METRICS metrics = {};
    ASSERT_EQ(S_OK, m_tester.HitTestTextPosition(m_layout.Get(), 0, FALSE, &x, &y, &metrics));
    EXPECT_NEAR((400.0f - lineWidth) / 2.0f, x, 0.01f);
    // Far alignment puts the bottom of line two at 200, so line one starts both line heights above
    // it.
    EXPECT_NEAR(200.0f - m_lines[0].height - m_lines[1].height, y, 0.01f);
}

TEST_F(TextHitTest, ThePlatformsAnswerIsUsedWhereItGivesOne)
{
    // Under this platform the layout answers E_NOTIMPL; either way the answers agree.
    TextHitTester platformFirst;
    // platformFirst keeps its default setting, while m_tester always uses the metrics. Both are
    // asked for each cluster's trailing edge, and half a unit of difference is accepted.
    for (const Cluster& c : m_clusters) {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        DWRITE_HIT_TEST_METRICS m1 = {}, m2 = {};
        ASSERT_EQ(S_OK, platformFirst.HitTestTextPosition(m_layout.Get(), c.position, TRUE, &x1, &y1, &m1));
        ASSERT_EQ(S_OK, m_tester.HitTestTextPosition(m_layout.Get(), c.position, TRUE, &x2, &y2, &m2));
        EXPECT_NEAR(x2, x1, 0.5f);
        EXPECT_NEAR(y2, y1, 0.5f);
        EXPECT_NEAR(m2.height, m1.height, 0.5f);
    }
    // A null layout is reported as an error code.
    EXPECT_EQ(E_INVALIDARG, platformFirst.HitTestTextPosition(nullptr, 0, FALSE, nullptr, nullptr, nullptr));
}
