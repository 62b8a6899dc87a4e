#include <shell/MessageDialog.h>

#include <shell/Localization.h>
#include "ModalDialogDriver.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ShellTest;

namespace
{
// What a test saw of the dialog while it ran, read inside the dialog's own modal loop.
struct DialogView
{
    bool found = false;
    std::wstring title;
    std::wstring message;
    std::wstring okText;
    std::wstring cancelText;
    bool okVisible = false;
    bool cancelVisible = false;
    RECT okRect{};
    RECT cancelRect{};
    POINT topLeft{};
};

using testsupport::TextOf;

// Runs the dialog and, from a thread timer that fires inside its modal loop, reads what it
// shows and then acts on it.
class DialogDriver
{
public:
    INT_PTR Run(HWND owner, const wchar_t* message, bool okOnly, std::function<void(HWND)> act)
    {
        testsupport::ModalDialogDriver driver({[&](HWND dialog) {
            Read(dialog);
            act(dialog);
        }});
        return ShowMessageDialog(owner, message, okOnly);
    }

    DialogView view;

private:
    void Read(HWND dialog)
    {
        view.found = true;
        view.title = TextOf(dialog);
        HWND text = GetDlgItem(dialog, -1);
        if (!text) text = GetDlgItem(dialog, 0xFFFF);
        view.message = TextOf(text);
        const HWND ok = GetDlgItem(dialog, IDOK), cancel = GetDlgItem(dialog, IDCANCEL);
        view.okText = TextOf(ok);
        view.cancelText = TextOf(cancel);
        view.okVisible = IsWindowVisible(ok) != FALSE;
        view.cancelVisible = IsWindowVisible(cancel) != FALSE;
        GetWindowRect(ok, &view.okRect);
        GetWindowRect(cancel, &view.cancelRect);
        RECT rect{};
        GetWindowRect(dialog, &rect);
        view.topLeft = POINT{rect.left, rect.top};
    }
};

void Press(HWND dialog, int id)
{
    PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

class MessageDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The built-in English texts alone.
        ProcessLocalization().SetResourcesFolder(m_resources.Path());
        ProcessLocalization().LoadLanguage(1033);
    }

    TestFolder m_resources{L"veltrix-dialog"};
};

TEST(MessageDialogPlacement, BoxOf360By160CentredOnTheScreen)
{
    const POINT full = MessageDialogPosition(1920, 1080);
    EXPECT_EQ(780, full.x);
    EXPECT_EQ(460, full.y);
    const POINT small = MessageDialogPosition(1281, 1025);
    EXPECT_EQ(460, small.x);
    EXPECT_EQ(432, small.y);
}

TEST_F(MessageDialogTest, OkOnlyShowsOneOkButtonAtTheRight)
{
    DialogDriver driver;
    const INT_PTR result = driver.Run(nullptr, L"Device was disconnected", true, [](HWND d) { Press(d, IDOK); });
    ASSERT_TRUE(driver.view.found);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(L"", driver.view.title);
    EXPECT_EQ(L"Device was disconnected", driver.view.message);
    EXPECT_EQ(L"OK", driver.view.okText);
    EXPECT_TRUE(driver.view.okVisible);
    EXPECT_FALSE(driver.view.cancelVisible);
    EXPECT_GT(driver.view.okRect.left, driver.view.cancelRect.right);

    const POINT expected = MessageDialogPosition(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(expected.x, driver.view.topLeft.x);
    EXPECT_EQ(expected.y, driver.view.topLeft.y);
}

TEST_F(MessageDialogTest, EscapeAndCloseBoxAnswerNo)
{
    DialogDriver escape;
    EXPECT_EQ(IDCANCEL, escape.Run(nullptr, L"Will you stop recording ?", true,
                                   [](HWND d) { PostMessageW(d, WM_KEYDOWN, VK_ESCAPE, 0); }));
    EXPECT_TRUE(escape.view.found);

    DialogDriver closeBox;
    EXPECT_EQ(IDCANCEL, closeBox.Run(nullptr, L"Will you stop recording ?", false,
                                     [](HWND d) { PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); }));
    EXPECT_TRUE(closeBox.view.found);
}

TEST_F(MessageDialogTest, YesNoUsesTheLocalisedTexts)
{
    DialogDriver yes;
    EXPECT_EQ(IDOK, yes.Run(nullptr, L"Will Stop Self Timer ?", false, [](HWND d) { Press(d, IDOK); }));
    EXPECT_EQ(L"Yes", yes.view.okText);
    EXPECT_EQ(L"No", yes.view.cancelText);
    EXPECT_TRUE(yes.view.cancelVisible);
    EXPECT_EQ(L"Will Stop Self Timer ?", yes.view.message);

    CreateDirectoryW((m_resources / L"en.lproj").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(m_resources / L"en.lproj\\Localizable.strings",
                           kUtf8Mark + Utf8(L"\"Yes\" = \"Ja\";\n\"No\" = \"Nein \x00E4\";\n")));
    ProcessLocalization().LoadLanguage(1033);

    DialogDriver no;
    EXPECT_EQ(IDCANCEL, no.Run(nullptr, L"Anhalten?", false, [](HWND d) { Press(d, IDCANCEL); }));
    EXPECT_EQ(L"Ja", no.view.okText);
    EXPECT_EQ(L"Nein \x00E4", no.view.cancelText);

    // The single button always reads "OK".
    DialogDriver ok;
    EXPECT_EQ(IDOK, ok.Run(nullptr, L"Fertig", true, [](HWND d) { Press(d, IDOK); }));
    EXPECT_EQ(L"OK", ok.view.okText);
}

TEST_F(MessageDialogTest, ModalOverAnOwnerWindow)
{
    const HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                       nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(owner);
    bool ownerDisabled = false;
    HWND dialogOwner = nullptr;
    DialogDriver driver;
    EXPECT_EQ(IDOK, driver.Run(owner, L"Owned", true, [&](HWND d) {
        ownerDisabled = !IsWindowEnabled(owner);
        dialogOwner = GetWindow(d, GW_OWNER);
        Press(d, IDOK);
    }));
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(owner, dialogOwner);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}
} // namespace
