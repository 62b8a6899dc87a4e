// Reading a layout's line and cluster metrics: a metrics call that fails (which a real
// DirectWrite layout never does here, so scripted getters stand in for it) fails the read
// with its own code and leaves nothing of an earlier layout behind.

#include "TextTestSupport.h"

#include <drawing/TextMetrics.h>

using namespace TextTests;

namespace
{
// How a scripted getter answers: `countResult` when asked with too little room (DirectWrite
// answers E_NOT_SUFFICIENT_BUFFER), else `fillResult` after filling `count` entries.
struct GetterScript
{
    HRESULT countResult;
    HRESULT fillResult;
    UINT32 count;
};

constexpr GetterScript kAnswers = {E_NOT_SUFFICIENT_BUFFER, S_OK, 3};

template <class Metrics>
auto Scripted(GetterScript script)
{
    return [script](Metrics* buffer, UINT32 capacity, UINT32* count) -> HRESULT {
        *count = script.count;
        if (capacity < script.count) return script.countResult;
        for (UINT32 i = 0; i < script.count; ++i) {
            buffer[i] = Metrics{};
            buffer[i].length = 1;
        }
        return script.fillResult;
    };
}

struct FailedReadCase
{
    const char* name;
    GetterScript lines;
    GetterScript clusters;
    HRESULT expected;
};

const FailedReadCase kFailedReads[] = {
    {"line count refused", {E_UNEXPECTED, S_OK, 3}, kAnswers, E_UNEXPECTED},
    {"lines refused when filling", {E_NOT_SUFFICIENT_BUFFER, E_UNEXPECTED, 3}, kAnswers, E_UNEXPECTED},
    {"no line at all", {E_NOT_SUFFICIENT_BUFFER, S_OK, 0}, kAnswers, E_FAIL},
    {"line count beyond memory", {E_NOT_SUFFICIENT_BUFFER, S_OK, 0xFFFFFFFFu}, kAnswers, E_OUTOFMEMORY},
    {"cluster count refused", kAnswers, {E_ACCESSDENIED, S_OK, 3}, E_ACCESSDENIED},
    {"clusters refused when filling", kAnswers, {E_NOT_SUFFICIENT_BUFFER, E_ACCESSDENIED, 3}, E_ACCESSDENIED},
    {"cluster count beyond memory", kAnswers, {E_NOT_SUFFICIENT_BUFFER, S_OK, 0xFFFFFFFFu}, E_OUTOFMEMORY},
};
} // namespace

TEST(TextMetrics, AFailedReadGivesItsCodeAndKeepsNothingOfTheLayoutReadBefore)
{
    const std::wstring text = L"Two\r\nlines";
    ComPtr<IDWriteTextFormat> format = MakeFormat(20.0f);
    ComPtr<IDWriteTextLayout> layout;
    ASSERT_EQ(S_OK, DWrite()->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format.Get(), 300.0f,
                                               100.0f, layout.Out()));

    for (const FailedReadCase& c : kFailedReads) {
        SCOPED_TRACE(c.name);
        TextMetrics metrics;
        ASSERT_EQ(S_OK, metrics.Read(layout.Get()));
        ASSERT_EQ(2u, metrics.Lines().size());
        ASSERT_EQ(static_cast<UINT32>(text.size()), metrics.TextLength());

        EXPECT_EQ(c.expected,
                  metrics.Read(Scripted<DWRITE_LINE_METRICS>(c.lines), Scripted<DWRITE_CLUSTER_METRICS>(c.clusters)));
        EXPECT_TRUE(metrics.Lines().empty());
        EXPECT_TRUE(metrics.Clusters().empty());
        EXPECT_EQ(0u, metrics.TextLength());

        // The buffers serve the next layout as before.
        ASSERT_EQ(S_OK,
                  metrics.Read(Scripted<DWRITE_LINE_METRICS>(kAnswers), Scripted<DWRITE_CLUSTER_METRICS>(kAnswers)));
        EXPECT_EQ(3u, metrics.Lines().size());
        EXPECT_EQ(3u, metrics.TextLength());
        EXPECT_EQ(2u, metrics.LineStart(2));
        EXPECT_EQ(2u, metrics.LineOfPosition(7));
    }
}
