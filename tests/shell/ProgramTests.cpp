// The program itself, started as a user would start it: from another current folder, with
// a temporary folder of the test's own.
#include "ShellTestSupport.h"

#include <mainwindow/BarTables.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace ShellTest;
using testsupport::ProgramProcess;

namespace
{
bool RectLess(const RECT& a, const RECT& b)
{
    return std::tie(a.left, a.top, a.right, a.bottom) < std::tie(b.left, b.top, b.right, b.bottom);
}

// The rectangles of a bar's controls, sorted.
std::vector<RECT> ControlRects(HWND bar)
{
    std::vector<RECT> rects;
    for (HWND control : DirectChildren(bar)) rects.push_back(ChildRect(control));
    std::sort(rects.begin(), rects.end(), RectLess);
    return rects;
}

std::vector<RECT> TableRects(const LayoutEntry* rows, unsigned count)
{
    std::vector<RECT> rects;
    for (unsigned i = 0; i < count; ++i)
        rects.push_back(RECT{rows[i].x, rows[i].y, rows[i].x + rows[i].width, rows[i].y + rows[i].height});
    return rects;
}

std::string Describe(const std::vector<RECT>& rects)
{
    std::string text;
    for (const RECT& r : rects)
        text += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
                std::to_string(r.bottom) + ") ";
    return text;
}

TEST(Program, OpensItsLaidOutMainWindowLogsAndEndsCleanly)
{
    TestFolder temporary(L"veltrix-program-tmp");
    TestFolder elsewhere(L"veltrix-program-cwd");
    const std::wstring software = temporary / L"QuenvarSoftware";
    ASSERT_TRUE(CreateDirectoryW(software.c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(software + L"\\copy.png", "png"));

    ProgramProcess program;
    ASSERT_TRUE(program.Start(temporary.Path(), elsewhere.Path())) << program.StartError();
    const HWND main = program.WaitForMainWindow(30000);
    ASSERT_TRUE(main) << "no main window";

    wchar_t title[64] = {};
    GetWindowTextW(main, title, ARRAYSIZE(title));
    EXPECT_STREQ(L"Veltrix Pro", title);

    RECT client{};
    GetClientRect(main, &client);
    const int W = client.right, H = client.bottom;
    const RECT expected[] = {{0, 0, W, 50},       {0, H - 50, W - 350, H}, {W - 350, H - 50, W, H},
                             {0, 50, 50, H - 50}, {W - 50, 50, W, H - 50}, {W - 110, 60, W - 60, 110},
                             {0, 0, W, H}};
    std::vector<HWND> children = DirectChildren(main);
    ASSERT_EQ(7u, children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        const RECT r = ChildRect(children[i]);
        EXPECT_TRUE(EqualRect(&r, &expected[i]))
            << "child " << i << ": " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
        EXPECT_EQ(i != 5, IsWindowVisible(children[i]) != FALSE) << i;
    }

    // The bars show their controls in their table places; at the top bar's right end the
    // About button and, left of it, the tip line.
    std::vector<RECT> top = TableRects(TopBarTable, kTopBarRowCount);
    const int aboutLeft = static_cast<int>(W - 136 - 7.25f);
    const int tipLeft = static_cast<int>(W - 136 - 180 - 17.25f);
    top.push_back(RECT{aboutLeft, 5, aboutLeft + 136, 45});
    top.push_back(RECT{tipLeft, 5, tipLeft + 180, 45});
    std::sort(top.begin(), top.end(), RectLess);
    std::vector<RECT> left = TableRects(LeftBarTable, kLeftBarRowCount);
    std::vector<RECT> right = TableRects(RightBarTable, kRightBarRowCount);
    std::sort(left.begin(), left.end(), RectLess);
    std::sort(right.begin(), right.end(), RectLess);
    EXPECT_EQ(Describe(top), Describe(ControlRects(children[0])));
    EXPECT_EQ(Describe(left), Describe(ControlRects(children[3])));
    EXPECT_EQ(Describe(right), Describe(ControlRects(children[4])));

    // A session unlock lays a displaced bar back at its edge.
    SetWindowPos(children[3], nullptr, 200, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SendMessageW(main, WM_WTSSESSION_CHANGE, 8, 0);
    const RECT leftBar = ChildRect(children[3]);
    EXPECT_TRUE(EqualRect(&leftBar, &expected[3]));

    PostMessageW(main, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(program.WaitForEnd(30000, &exitCode));
    EXPECT_EQ(0u, exitCode);
    EXPECT_FALSE(FileExists(software));

    // The bars' buttons may log draws made before their icons loaded, and the working area and
    // its engines log from their own threads, at any time; the lines looked at here are the
    // start-up diagnostics and the application's own.
    const char* const kOwnPrefixes[] = {"Device Desc:",  "Device Id:", "System memory:",     "Video memory:",
                                        "Share memory:", "Os name:",   "QuenvarApplication:"};
    std::vector<std::string> bodies;
    for (const std::string& body : LogBodies(temporary))
        for (const char* prefix : kOwnPrefixes)
            if (body.rfind(prefix, 0) == 0) {
                bodies.push_back(body);
                break;
            }
    ASSERT_GE(bodies.size(), 2u);
    size_t osLine = bodies.size();
    for (size_t i = 0; i < bodies.size(); ++i)
        if (bodies[i].rfind("Os name:", 0) == 0) osLine = i;
    ASSERT_LT(osLine, bodies.size());
    EXPECT_EQ(0u, osLine % 5); // five lines per adapter before it
    for (size_t i = 0; i < osLine; i += 5) EXPECT_EQ(0u, bodies[i].find("Device Desc:")) << bodies[i];
    EXPECT_EQ("QuenvarApplication:294:DISPLAY_STATE:8", bodies.back());
}
} // namespace
