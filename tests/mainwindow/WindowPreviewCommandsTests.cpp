// The working area's commands: a WindowPreview in a real child window of a stand-in main
// window, over engines that write down what they are asked, with the platform's own open,
// save and font dialogs driven from a timer inside their modal loops.

#include <mainwindow/WindowPreview.h>

#include <framework/Lock.h>
#include <framework/Utilities.h>
#include <shell/Settings.h>

#include "DecodedPicture.h"
#include "MainWindowTestSupport.h"
#include "ModalDialogDriver.h"
#include "PreviewTestSupport.h"
#include "TestRegistry.h"

#include <dlgs.h>
#include <vfwmsgs.h>

#include <algorithm>
#include <functional>
#include <set>

using namespace MainWindowTest;

namespace
{
using namespace PreviewFakes;
using DialogDriver = testsupport::ModalDialogDriver;

using StoredString = StoredValue<std::wstring, const wchar_t*>;

std::wstring Stored(const wchar_t* name)
{
    return testsupport::ReadString(HKEY_CURRENT_USER, ProgramSettingsKey(), name);
}

using testsupport::TextOf;

// The file dialogs' name field.
HWND FileNameField(HWND dialog)
{
    const HWND combo = GetDlgItem(dialog, cmb13);
    return combo ? combo : GetDlgItem(dialog, edt1);
}

// What a file dialog shows: its folder, its name field and its filter list.
struct FileDialogView
{
    std::wstring folder;
    std::wstring name;
    std::vector<std::wstring> filters;
};

FileDialogView ViewOf(HWND dialog)
{
    FileDialogView view;
    wchar_t folder[MAX_PATH] = {};
    SendMessageW(dialog, CDM_GETFOLDERPATH, ARRAYSIZE(folder), reinterpret_cast<LPARAM>(folder));
    view.folder = folder;
    view.name = TextOf(FileNameField(dialog));
    const HWND types = GetDlgItem(dialog, cmb1);
    const int count = static_cast<int>(SendMessageW(types, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        view.filters.push_back(text);
    }
    return view;
}

void Press(HWND dialog, int button)
{
    SendMessageW(GetDlgItem(dialog, button), BM_CLICK, 0, 0);
}

// Types the path into the name field and presses OK.
std::function<void(HWND)> ChooseFile(const std::wstring& path, FileDialogView* view = nullptr)
{
    return [path, view](HWND dialog) {
        if (view) *view = ViewOf(dialog);
        SetWindowTextW(FileNameField(dialog), path.c_str());
        Press(dialog, IDOK);
    };
}

std::function<void(HWND)> CancelDialog(FileDialogView* view = nullptr)
{
    return [view](HWND dialog) {
        if (view) *view = ViewOf(dialog);
        Press(dialog, IDCANCEL);
    };
}

std::wstring FileNameOf(const std::wstring& path)
{
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring WithoutSlash(const std::wstring& folder)
{
    return !folder.empty() && folder.back() == L'\\' ? folder.substr(0, folder.size() - 1) : folder;
}

// A 2 x 2 red PNG file's bytes.
std::string SmallPng()
{
    static const char bytes[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02"
        "\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00"
        "\x44\x0c\x10\x0a\x00\x1f\xee\x03\xfd\x8b\x5f\x14\xd4\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60"
        "\x82";
    return std::string(bytes, sizeof(bytes) - 1);
}

// The working area in a child window of the stand-in main window, on recording engines, with
// its folders in fresh test folders and no stored font. The start-up thread has ended and
// the live engine is active when Start returns; the calls it made are not in the journal.
class CommandsTest : public testing::Test
{
protected:
    CommandsTest()
        : m_recordPath(L"RecordPath", m_recordFolder.c_str()),
          m_importPath(L"ImportAndExportPath", m_importFolder.c_str()), m_font(L"TextFont", nullptr)
    {
        GetCurrentDirectoryW(ARRAYSIZE(m_directory), m_directory);
    }

    ~CommandsTest() override
    {
        if (m_preview) {
            const HWND hwnd = HwndOf(m_window.Get());
            if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
            m_preview->Finalize();
            PumpMessages();
        }
        // The open and save dialogs move the current folder to the chosen file's.
        SetCurrentDirectoryW(m_directory);
    }

    void Start()
    {
        // Made and initialised: the result is the status of the "TextFont" read.
        ASSERT_TRUE(SUCCEEDED(WindowPreview::Create(m_services, m_preview.Out())));
        ComPtr<IWindowMessageHandler> handler;
        ASSERT_EQ(S_OK, m_preview.As(handler));
        ASSERT_EQ(S_OK,
                  Factory()->CreateStandardWindow(0, 0, 640, 400, handler.Get(), m_main.Window(), m_window.Out()));
        const HANDLE startup = m_preview->StartupThread();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return !startup || WaitForSingleObject(startup, 0) == WAIT_OBJECT_0; },
                                           10000));
        ASSERT_TRUE(m_services.live && m_services.playback && m_services.drawing);
        m_services.log.Clear();
        m_main.Commands().clear();
    }

    HRESULT Command(WORD id, WORD value = 0, LPARAM lParam = 0)
    {
        return m_preview->OnCommand(MAKEWPARAM(id, value), lParam);
    }

    // The engines' calls since the last look, without the camera calls of the start-up thread
    // and the mode worker.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> calls = m_services.log.Calls();
        m_services.log.Clear();
        const auto camera = [](const std::string& call) {
            for (const char* prefix : {"live.OpenCamera", "live.CloseCamera", "live.SetPowerLineFrequency"})
                if (call.rfind(prefix, 0) == 0) return true;
            return false;
        };
        calls.erase(std::remove_if(calls.begin(), calls.end(), camera), calls.end());
        return calls;
    }

    testsupport::TestFolder m_records{L"veltrix-records"};
    testsupport::TestFolder m_imports{L"veltrix-imports"};
    std::wstring m_recordFolder = m_records.Trimmed();
    std::wstring m_importFolder = m_imports.Trimmed();
    StoredString m_recordPath;
    StoredString m_importPath;
    StoredString m_font;
    wchar_t m_directory[MAX_PATH] = {};
    MainWindowStandIn m_main;
    FakeServices m_services;
    ComPtr<WindowPreview> m_preview;
    ComPtr<IWindow> m_window;
};

// Commands that act on engines without a dialog, in the mode they are given in.
struct EngineCase
{
    int mode; // 0 live, 1 playback, 2 drawing
    WORD id;
    WORD value;
    LPARAM lParam;
    std::vector<std::string> calls;
};

std::ostream& operator<<(std::ostream& out, const EngineCase& c)
{
    return out << "mode " << c.mode << " id " << c.id << " value " << c.value << " lParam " << c.lParam;
}

const EngineCase kEngineCases[] = {
    // The bars shown or hidden reach all three surfaces; 5 and 16 alike.
    {0, 5, 1, 0, {"live.SetBarsVisible(1)", "playback.SetBarsVisible(1)", "drawing.SetBarsVisible(1)"}},
    {2, 5, 0, 0, {"live.SetBarsVisible(0)", "playback.SetBarsVisible(0)", "drawing.SetBarsVisible(0)"}},
    {1, 16, 1, 0, {"live.SetBarsVisible(1)", "playback.SetBarsVisible(1)", "drawing.SetBarsVisible(1)"}},
    {0, 16, 0, 0, {"live.SetBarsVisible(0)", "playback.SetBarsVisible(0)", "drawing.SetBarsVisible(0)"}},
    // The active engine.
    {0, 32, 0, 0, {"live.Undo"}},
    {2, 32, 0, 0, {"drawing.Undo"}},
    {1, 33, 0, 0, {"playback.Redo"}},
    {0, 34, 0, 0, {"live.TakeSnapshot(0)"}},
    {2, 34, 0, 0, {"drawing.TakeSnapshot(2)"}},
    {0, 39, 1, 0, {"live.SetFlipHorizontal(1)"}},
    {2, 39, 0, 0, {"drawing.SetFlipHorizontal(0)"}},
    {0, 40, 7, 0, {"live.SetFlipVertical(1)"}},
    {1, 40, 0, 0, {"playback.SetFlipVertical(0)"}},
    {0, 42, 1, 0, {"live.ShowWhiteBalancePanel(1)"}},
    {0, 42, 0, 0, {"live.ShowWhiteBalancePanel(0)"}},
    {0, 64, 0, 0, {"live.SetTool(1)"}},
    {2, 65, 0, 0, {"drawing.SetTool(2)"}},
    {0, 66, 0, 0, {"live.SetTool(3)"}},
    {0, 67, 0, 0, {"live.EraseAll"}},
    {0, 68, 0, 0, {"live.SetTool(5)"}},
    {0, 69, 0, 0, {"live.SetTool(6)"}},
    {1, 70, 0, 0, {"playback.SetTool(7)"}},
    {0, 71, 0, 0, {"live.SetTool(8)"}},
    {0, 72, 0, 0, {"live.SetTool(9)"}},
    {2, 73, 0, 0, {"drawing.SetTool(10)", "drawing.CutSelection"}},
    {0, 74, 0, 0, {"live.SetTool(11)", "live.CreateFromSelection"}},
    {0, 75, 0, 0, {"live.SetTool(0)"}},
    {2, 104, 0, 0, {"drawing.SetHorverBorderColor(1 1 1 1)"}},
    {2, 105, 0, 0, {"drawing.SetHorverBorderColor(0 0 0 1)"}},
    {2, 107, 0, 0, {"drawing.SetFrameSize(1920x1080)"}},
    {2, 107, 1, 0, {"drawing.SetFrameSize(1920x1440)"}},
    {2, 107, 2, 0, {}},
    {0, 112, 0, 0, {"live.SetAutoFocus(1)"}},
    {0, 113, 700, 0, {"live.SetBrightness(700)"}},
    {0, 114, 3, 0, {"live.ZoomOut(1)"}},
    {0, 114, 2, 0, {"live.ZoomOut(0)"}},
    {0, 114, 1, 0, {}},
    {0, 114, 0, 0, {}},
    {2, 115, 3, 0, {"drawing.ZoomIn(1)"}},
    {2, 115, 2, 0, {"drawing.ZoomIn(0)"}},
    {0, 115, 1, 0, {}},
    {0, 32771, 0, 0, {"live.OnEditCommand(32771)"}},
    {2, 32772, 0, 0, {"drawing.OnEditCommand(32772)"}},
    {1, 32773, 0, 0, {"playback.OnEditCommand(32773)"}},
    // The playback engine, whichever is active.
    {0, 108, 0, 0, {"playback.Play"}},
    {2, 109, 0, 0, {"playback.Pause"}},
    {0, 116, 0, 250, {"playback.Seek(0,250)"}},
    {1, 116, 1, 900, {"playback.Seek(1,900)"}},
    {2, 117, 0, 42, {"playback.SetVolume(42)"}},
    // Ids outside the table.
    {0, 0, 0, 0, {}},
    {0, 4, 1, 0, {}},
    {0, 43, 1, 0, {}},
    {0, 76, 0, 0, {}},
    {0, 110, 0, 0, {}},
    {0, 145, 0, 0, {}},
    {0, 32770, 0, 0, {}},
    {0, 32774, 0, 0, {}},
};

class EngineCommands : public CommandsTest, public testing::WithParamInterface<EngineCase>
{
};

TEST_P(EngineCommands, ReachTheEngineTheCommandNames)
{
    const EngineCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(S_OK, m_preview->SwitchMode(c.mode));
    Calls();
    const HWND working = HwndOf(m_window.Get());
    SendMessageW(working, WM_COMMAND, MAKEWPARAM(c.id, c.value), c.lParam);
    EXPECT_EQ(c.calls, Calls());
    // None of them reaches the main window.
    EXPECT_TRUE(m_main.Commands().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, EngineCommands, testing::ValuesIn(kEngineCases));

TEST_F(CommandsTest, EngineNotificationsGoOnToTheMainWindowUnchanged)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const HWND working = HwndOf(m_window.Get());
    // As the engines post them to the working window.
    PostMessageW(working, WM_COMMAND, MAKEWPARAM(144, 14), 1);
    PostMessageW(working, WM_COMMAND, MAKEWPARAM(144, 9), 512);
    PumpMessages();
    SendMessageW(working, WM_COMMAND, MAKEWPARAM(144, 0), 0);
    ASSERT_EQ(3u, m_main.Commands().size());
    const std::pair<WORD, LPARAM> expected[] = {{14, 1}, {9, 512}, {0, 0}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(144, m_main.Commands()[i].id);
        EXPECT_EQ(expected[i].first, m_main.Commands()[i].value);
        EXPECT_EQ(expected[i].second, m_main.Commands()[i].lParam);
    }
    EXPECT_TRUE(Calls().empty());
}

// The engines' texts (times, the picture height, the hover tool tip) arrive as copies of their
// own, which the working area takes and sends on as texts; a message naming no copy in flight
// sends nothing.
TEST_F(CommandsTest, EngineTextsGoOnToTheMainWindowAsTheTextsPosted)
{
    constexpr WORD kPlaybackTimeNotification = 8;
    constexpr WORD kRecordingTimeNotification = 13;
    constexpr WORD kVideoHeightNotification = 18;
    ASSERT_NO_FATAL_FAILURE(Start());
    const HWND working = HwndOf(m_window.Get());
    std::wstring text = L"00:00:01";
    ASSERT_TRUE(PostEngineText(working, kPlaybackTimeNotification, text));
    text = L"00:00:02"; // the sender writes its next text before the first is read
    ASSERT_TRUE(PostEngineText(working, kPlaybackTimeNotification, text));
    ASSERT_TRUE(PostEngineText(working, kVideoHeightNotification, L"720p"));
    PostMessageW(working, WM_COMMAND, MAKEWPARAM(144, kRecordingTimeNotification), 0x12345);
    PumpMessages();

    ASSERT_EQ(3u, m_main.Commands().size());
    const std::pair<WORD, const wchar_t*> expected[] = {
        {kPlaybackTimeNotification, L"00:00:01"}, {kPlaybackTimeNotification, L"00:00:02"}, {kVideoHeightNotification, L"720p"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(144, m_main.Commands()[i].id);
        EXPECT_EQ(expected[i].first, m_main.Commands()[i].value);
        EXPECT_EQ(expected[i].second, m_main.Commands()[i].text);
    }
    EXPECT_EQ(0u, PostedTipsInFlight(working));
}

// Tool commands in order, and the tool the engine of the next mode is handed.
struct ToolCase
{
    std::vector<WORD> commands;
    DrawTool handedOn;
};

TEST_F(CommandsTest, ModeSwitchHandsOnTheToolLastChosen)
{
    const ToolCase cases[] = {
        {{68}, DrawToolLine},
        {{68, 67}, DrawToolLine},      // erase all
        {{69, 73}, DrawToolRectangle}, // cut out
        {{72, 74}, DrawToolSelection}, // duplicate
        {{64, 73, 74, 67}, DrawToolPencil},
        {{66, 75}, DrawToolNone},
        {{71}, DrawToolText},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    int mode = 0;
    for (const ToolCase& c : cases) {
        for (WORD id : c.commands) Command(id);
        mode = mode == 2 ? 0 : mode + 1;
        Calls();
        ASSERT_EQ(S_OK, m_preview->SwitchMode(mode));
        const char* names[] = {"live", "playback", "drawing"};
        const std::string restored =
            std::string(names[mode]) + ".RestoreOperation(0," + std::to_string(c.handedOn) + ",1920x1080)";
        const std::vector<std::string> calls = Calls();
        EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), restored))
            << "after " << testing::PrintToString(c.commands);
        EXPECT_EQ(c.handedOn, m_preview->CurrentTool());
    }
}

BOOL CALLBACK CountVisibleDialogs(HWND window, LPARAM count)
{
    wchar_t className[64] = {};
    GetClassNameW(window, className, ARRAYSIZE(className));
    if (lstrcmpW(className, L"#32770") == 0 && IsWindowVisible(window)) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int VisibleDialogsOfThisThread()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountVisibleDialogs, reinterpret_cast<LPARAM>(&count));
    return count;
}

POINT TopLeftOf(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return POINT{rect.left, rect.top};
}

TEST_F(CommandsTest, IntervalTimerDialogOpensOnceAtThePointGiven)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    POINT first{312, 208};
    Command(41, 0, reinterpret_cast<LPARAM>(&first));
    const HWND dialog = m_preview->Timer().dialog;
    ASSERT_TRUE(dialog && IsWindow(dialog));
    EXPECT_TRUE(IsWindowVisible(dialog));
    // Owned by the working window, which the platform resolves to its top-level window.
    EXPECT_EQ(GetAncestor(m_preview->WorkingWindow(), GA_ROOT), GetWindow(dialog, GW_OWNER));
    EXPECT_EQ(312, TopLeftOf(dialog).x);
    EXPECT_EQ(208, TopLeftOf(dialog).y);

    // Again while it is open: the same dialog where it was, and no other.
    POINT second{40, 30};
    Command(41, 0, reinterpret_cast<LPARAM>(&second));
    EXPECT_EQ(dialog, m_preview->Timer().dialog);
    EXPECT_EQ(1, VisibleDialogsOfThisThread());
    EXPECT_EQ(312, TopLeftOf(dialog).x);
    EXPECT_EQ(312, m_preview->Timer().position.x);
    EXPECT_EQ(208, m_preview->Timer().position.y);

    // Once it has been closed, the next command opens it at its own point.
    EXPECT_EQ(0, m_preview->ConfirmStopCapture(1));
    EXPECT_FALSE(IsWindow(dialog));
    Command(41, 0, reinterpret_cast<LPARAM>(&second));
    const HWND reopened = m_preview->Timer().dialog;
    ASSERT_TRUE(reopened && IsWindow(reopened));
    EXPECT_EQ(40, TopLeftOf(reopened).x);
    EXPECT_EQ(30, TopLeftOf(reopened).y);
    EXPECT_EQ(1, VisibleDialogsOfThisThread());
    EXPECT_TRUE(Calls().empty());
    m_preview->ConfirmStopCapture(1);
}

// The open-file command's routing by the file's extension.
struct OpenCase
{
    const wchar_t* name;
    bool media;
};

TEST_F(CommandsTest, OpenFileRoutesByExtensionInAnyCase)
{
    const OpenCase cases[] = {
        {L"B.BMP", false},   {L"x.MP4", true},     {L"noext", false},  {L"clip.avi", true},
        {L"Talk.WmV", true}, {L"scan.Jpg", false}, {L"old.mpg", true}, {L"page.png", false},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    m_services.playback->openFileResult = S_FALSE;
    m_services.live->cameraLock = &m_preview->CameraLock();
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        const std::wstring path = m_records / c.name;
        // A picture is a real one (whatever its name says, the decoder reads its content).
        ASSERT_TRUE(testsupport::WriteBytes(path, c.media ? std::string("x") : SmallPng()));
        FileDialogView view;
        HRESULT hr = E_UNEXPECTED;
        {
            DialogDriver driver({ChooseFile(path, &view)});
            hr = Command(106);
            EXPECT_EQ(1u, driver.Ran());
        }
        // The record folder, one filter for all.
        EXPECT_EQ(m_recordFolder, WithoutSlash(view.folder));
        EXPECT_EQ(std::vector<std::wstring>{L"All File(*.png;*.jpg;*.bmp;*.avi;*.wmv;*.mpg;*.mp4)"}, view.filters);

        const std::string file = Narrow(path);
        std::vector<std::string> expected;
        if (c.media) {
            expected = {"playback.OpenFile(" + file + ")", "playback.SetVideoActive(1)"};
            EXPECT_EQ(S_FALSE, hr);
        } else {
            expected = {"playback.Stop", "live.NotifyOwner(12,0)", "live.OpenPicture(" + file + ")",
                        "live.SetVideoActive(0)"};
            EXPECT_EQ(S_OK, hr);
            EXPECT_TRUE(m_services.live->pictureOpenedUnderLock);
        }
        EXPECT_EQ(expected, Calls());
        // The tip is posted to the working area as a copy of its own, which the working area
        // hands on to the main window when it arrives.
        m_main.Commands().clear();
        PumpMessages();
        std::vector<TipInfo> tips;
        for (const auto& command : m_main.Commands())
            if (command.id == 144 && command.value == kShowTipNotification) tips.push_back(command.tip);
        ASSERT_EQ(1u, tips.size());
        EXPECT_EQ(std::wstring(L"Open file\n") + c.name, tips[0].text);
        EXPECT_EQ(GetAppDirectory() + L"Resources\\button_openfile.png", tips[0].imagePath);
        EXPECT_EQ(203, tips[0].id);
        EXPECT_EQ(0u, PostedTipsInFlight(HwndOf(m_window.Get())));
    }
}

// The texts of a dialog's children, one a line.
std::wstring ChildTexts(HWND dialog)
{
    std::wstring texts;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        texts += TextOf(child) + L"\n";
    return texts;
}

TEST_F(CommandsTest, AFileThatCannotBeOpenedIsToldAndChangesNothing)
{
    // A bitmap header that promises 1000 x 1000 pixels of 24 bits, followed by twelve bytes.
    std::string lyingBmp = std::string("BM") + std::string(12, '\0');
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = 1000;
    info.biHeight = 1000;
    info.biPlanes = 1;
    info.biBitCount = 24;
    lyingBmp.append(reinterpret_cast<const char*>(&info), sizeof(info));
    lyingBmp[10] = static_cast<char>(14 + sizeof(info)); // where the pixels start
    lyingBmp.append(12, '\x7f');
    struct Case
    {
        const wchar_t* name;
        std::string bytes;
        bool media;
    };
    const Case cases[] = {
        {L"empty.jpg", "", false},
        {L"cut.png", SmallPng().substr(0, 40), false},
        {L"notes.jpg", "a text file, no picture\r\n", false},
        {L"lying.bmp", lyingBmp, false},
        {L"clip.mp4", "x", true},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    m_services.playback->openFileResult = E_FAIL; // the player cannot play it
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        const std::wstring path = m_records / c.name;
        ASSERT_TRUE(testsupport::WriteBytes(path, c.bytes));
        std::wstring message;
        HRESULT hr = S_OK;
        {
            DialogDriver driver({ChooseFile(path), [&](HWND dialog) {
                                     message = ChildTexts(dialog);
                                     Press(dialog, IDOK);
                                 }});
            hr = Command(106);
            EXPECT_EQ(2u, driver.Ran());
        }
        EXPECT_TRUE(FAILED(hr));
        EXPECT_NE(std::wstring::npos, message.find(L"The file could not be opened:\n" + path)) << Narrow(message);
        // Nothing stopped, reset, closed or made inactive; no tip.
        const std::vector<std::string> expected =
            c.media ? std::vector<std::string>{"playback.OpenFile(" + Narrow(path) + ")"} : std::vector<std::string>{};
        EXPECT_EQ(expected, Calls());
        EXPECT_TRUE(m_preview->OpenFileTip().text.empty());
    }
}

// A media file the player refused before the platform saw it is told as one that cannot be
// played, in the message dialog owned by the main window.
TEST_F(CommandsTest, OpenFileTellsTheUserOfARefusedFile)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::wstring path = m_records / L"negative.avi";
    ASSERT_TRUE(testsupport::WriteBytes(path, "x"));
    m_services.playback->openFileResult = VFW_E_INVALID_FILE_FORMAT;
    std::wstring message;
    HRESULT hr = S_OK;
    {
        DialogDriver driver({ChooseFile(path), [&](HWND dialog) {
                                 message = ChildTexts(dialog);
                                 Press(dialog, IDOK);
                             }});
        hr = Command(106);
        EXPECT_EQ(2u, driver.Ran());
    }
    EXPECT_EQ(VFW_E_INVALID_FILE_FORMAT, hr);
    EXPECT_NE(std::wstring::npos, message.find(L"This file cannot be played.\n" + path)) << Narrow(message);
    Calls();
}

TEST_F(CommandsTest, APictureThatCannotBeWrittenIsToldAndLogged)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    m_services.live->pictureWriteResult = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    const std::wstring exported = m_imports / L"page.png";
    struct Case
    {
        const char* name;
        std::function<HRESULT()> command;
        std::vector<DialogDriver::Script> before; // the file dialog
        std::wstring named;                       // in the message
        std::string call;
    };
    const Case cases[] = {
        {"snapshot", [&] { return m_preview->TakeSnapshot(); }, {}, m_recordFolder, "live.TakeSnapshot(0)"},
        {"export", [&] { return Command(36); }, {ChooseFile(exported)}, exported,
         "live.SaveImageAs(" + Narrow(exported) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring message;
        std::vector<DialogDriver::Script> scripts = c.before;
        scripts.push_back([&](HWND dialog) {
            message = ChildTexts(dialog);
            Press(dialog, IDOK);
        });
        {
            DialogDriver driver(scripts);
            c.command();
            EXPECT_EQ(scripts.size(), driver.Ran());
        }
        EXPECT_NE(std::wstring::npos, message.find(L"The picture could not be saved:\n" + c.named)) << Narrow(message);
        EXPECT_EQ(std::vector<std::string>{c.call}, Calls());
    }
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), [&] {
        DialogDriver driver({[](HWND dialog) { Press(dialog, IDOK); }});
        return m_preview->TakeSnapshot();
    }());
}

TEST_F(CommandsTest, AStoredRecordFolderThatCannotTakePicturesGivesWayToTheDefault)
{
    const std::wstring file = m_records / L"a file";
    ASSERT_TRUE(testsupport::WriteBytes(file, "x"));
    StoredString stored(L"RecordPath", file.c_str());
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_NE(file, m_preview->Choices().recordFolder);
    EXPECT_TRUE(EnsureWritableFolder(m_preview->Choices().recordFolder.c_str()));
    EXPECT_EQ(file, Stored(L"RecordPath")) << "the stored choice stays";
}

BOOL CALLBACK CollectTexts(HWND child, LPARAM texts)
{
    reinterpret_cast<std::wstring*>(texts)->append(TextOf(child) + L"|");
    return TRUE;
}

// A media file whose graph did not connect within the player's time limit: the user is told,
// in a message owned by the main window, and the command's result is the engine's.
TEST_F(CommandsTest, AMediaFileGivenUpByThePlayerIsToldToTheUser)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    m_services.playback->openFileResult = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    const std::wstring path = m_records / L"stuck.avi";
    ASSERT_TRUE(testsupport::WriteBytes(path, "RIFF"));
    std::wstring texts;
    HWND owner = nullptr;
    HRESULT hr = S_OK;
    {
        DialogDriver driver({ChooseFile(path), [&](HWND dialog) {
                                 owner = GetWindow(dialog, GW_OWNER);
                                 EnumChildWindows(dialog, CollectTexts, reinterpret_cast<LPARAM>(&texts));
                                 PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
                             }});
        hr = Command(106);
        EXPECT_EQ(2u, driver.Ran());
    }
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_TIMEOUT), hr);
    EXPECT_EQ(HwndOf(m_main.Window()), owner);
    EXPECT_NE(std::wstring::npos, texts.find(L"Open file\nstuck.avi\nThe file could not be opened in time."))
        << Narrow(texts);
    const std::vector<std::string> calls = Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("playback.OpenFile(" + Narrow(path) + ")", calls.front());
}

TEST_F(CommandsTest, OpenFileCancelledChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    HRESULT hr = E_UNEXPECTED;
    {
        DialogDriver driver({CancelDialog()});
        hr = Command(106);
        EXPECT_EQ(1u, driver.Ran());
    }
    EXPECT_EQ(S_OK, hr);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(m_preview->OpenFileTip().text.empty());
}

TEST_F(CommandsTest, ImportStoresTheFolderAndSetsThePictureToolFirst)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    testsupport::TestFolder pictures(L"veltrix-pictures");
    const std::wstring path = pictures / L"Photo.PNG";
    ASSERT_TRUE(testsupport::WriteBytes(path, "x"));
    ASSERT_EQ(S_OK, m_preview->SwitchMode(2));
    Calls();

    FileDialogView view;
    {
        DialogDriver driver({ChooseFile(path, &view)});
        EXPECT_EQ(S_OK, Command(35));
        EXPECT_EQ(1u, driver.Ran());
    }
    EXPECT_EQ(m_importFolder, WithoutSlash(view.folder));
    EXPECT_EQ(std::wstring(), view.name);
    const std::vector<std::wstring> filters = {L"PNG File(*.png)", L"JPG File(*.jpg)", L"BMP File(*.bmp)",
                                               L"All File(*.png;*.jpg;*.bmp)"};
    EXPECT_EQ(filters, view.filters);

    const std::vector<std::string> expected = {"drawing.SetTool(13)", "drawing.ImportPicture(" + Narrow(path) + ")"};
    EXPECT_EQ(expected, Calls());
    EXPECT_EQ(pictures.Trimmed(), Stored(L"ImportAndExportPath"));
    EXPECT_EQ(pictures.Trimmed(), m_preview->ImportExportFolder());
    // The picture tool is the engine's own: the tool a mode switch hands on stays.
    EXPECT_EQ(DrawToolNone, m_preview->CurrentTool());
}

TEST_F(CommandsTest, ImportAndExportCancelledChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    for (WORD id : {35, 36}) {
        DialogDriver driver({CancelDialog()});
        EXPECT_EQ(S_OK, Command(id));
        EXPECT_EQ(1u, driver.Ran());
    }
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(m_importFolder, Stored(L"ImportAndExportPath"));
    EXPECT_EQ(m_importFolder, m_preview->ImportExportFolder());
}

// The names "%d-%02d-%02d-%02d%02d%02d.png" of every second from `from` to `to`.
std::set<std::wstring> DatedNames(const SYSTEMTIME& from, const SYSTEMTIME& to)
{
    std::set<std::wstring> names;
    FILETIME first{}, last{};
    SystemTimeToFileTime(&from, &first);
    SystemTimeToFileTime(&to, &last);
    ULARGE_INTEGER at{{first.dwLowDateTime, first.dwHighDateTime}};
    const ULARGE_INTEGER end{{last.dwLowDateTime, last.dwHighDateTime}};
    for (; at.QuadPart <= end.QuadPart + 10000000ull; at.QuadPart += 10000000ull) {
        const FILETIME time{at.LowPart, at.HighPart};
        SYSTEMTIME t{};
        FileTimeToSystemTime(&time, &t);
        wchar_t name[64] = {};
        swprintf(name, 64, L"%d-%02d-%02d-%02d%02d%02d.png", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
        names.insert(name);
    }
    return names;
}

TEST_F(CommandsTest, ExportProposesTheDatedNameInTheFolder)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    FileDialogView view;
    std::wstring chosen;
    SYSTEMTIME before{}, after{};
    GetLocalTime(&before);
    {
        // The proposed name confirmed as it is.
        DialogDriver driver({[&](HWND dialog) {
            view = ViewOf(dialog);
            chosen = m_imports / FileNameOf(view.name);
            Press(dialog, IDOK);
        }});
        EXPECT_EQ(S_OK, Command(36));
        EXPECT_EQ(1u, driver.Ran());
    }
    GetLocalTime(&after);
    before.wMilliseconds = 0;
    EXPECT_EQ(m_importFolder, WithoutSlash(view.folder));
    EXPECT_EQ(1u, DatedNames(before, after).count(FileNameOf(view.name))) << Narrow(view.name);
    EXPECT_EQ(std::vector<std::wstring>{L"PNG File(*.png)"}, view.filters);
    EXPECT_EQ(std::vector<std::string>{"live.SaveImageAs(" + Narrow(chosen) + ")"}, Calls());
    EXPECT_EQ(m_importFolder, Stored(L"ImportAndExportPath"));
}

TEST_F(CommandsTest, ExportUnderTheLongestFolderProposesTheDatedNameAlone)
{
    std::wstring folder = m_importFolder + L"\\";
    folder.append(259 - folder.size(), L'a');
    ASSERT_EQ(259u, folder.size());
    StoredString longFolder(L"ImportAndExportPath", folder.c_str());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(folder, m_preview->ImportExportFolder());

    FileDialogView view;
    SYSTEMTIME before{}, after{};
    GetLocalTime(&before);
    {
        DialogDriver driver({CancelDialog(&view)});
        EXPECT_EQ(S_OK, Command(36));
        EXPECT_EQ(1u, driver.Ran());
    }
    GetLocalTime(&after);
    before.wMilliseconds = 0;
    EXPECT_EQ(1u, DatedNames(before, after).count(view.name)) << Narrow(view.name);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(folder, Stored(L"ImportAndExportPath"));
}

TEST_F(CommandsTest, ExportToAnotherFolderStoresThatFolder)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    testsupport::TestFolder elsewhere(L"veltrix-exports");
    const std::wstring path = elsewhere / L"board.png";
    ASSERT_EQ(S_OK, m_preview->SwitchMode(1));
    Calls();
    {
        DialogDriver driver({ChooseFile(path)});
        EXPECT_EQ(S_OK, Command(36));
        EXPECT_EQ(1u, driver.Ran());
    }
    EXPECT_EQ(std::vector<std::string>{"playback.SaveImageAs(" + Narrow(path) + ")"}, Calls());
    EXPECT_EQ(elsewhere.Trimmed(), Stored(L"ImportAndExportPath"));
    EXPECT_EQ(elsewhere.Trimmed(), m_preview->ImportExportFolder());
}

TEST_F(CommandsTest, ExportOverAnExistingFileAsksFirst)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::wstring path = m_imports / L"board.png";
    ASSERT_TRUE(testsupport::WriteBytes(path, "kept"));
    // OK is posted, so that the question the dialog then asks comes to the next script.
    const auto chooseExisting = [&](HWND dialog) {
        SetWindowTextW(FileNameField(dialog), path.c_str());
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    struct Case
    {
        const char* name;
        int answer; // to the question
        bool saved; // SaveImageAs asked for
    };
    const Case cases[] = {{"no keeps the file: the dialog is cancelled then", IDNO, false},
                          {"yes replaces it", IDYES, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring question;
        {
            // The question's texts; after a no the save dialog, its owner, is cancelled.
            DialogDriver driver({chooseExisting, [&](HWND prompt) {
                                     for (HWND child = GetWindow(prompt, GW_CHILD); child;
                                          child = GetWindow(child, GW_HWNDNEXT))
                                         question += TextOf(child) + L"\n";
                                     const HWND owner = GetWindow(prompt, GW_OWNER);
                                     Press(prompt, c.answer);
                                     if (!c.saved) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                                 }});
            EXPECT_EQ(S_OK, Command(36));
            EXPECT_EQ(2u, driver.Ran());
        }
        // The platform's own question (this Wine's leaves the name out).
        EXPECT_NE(std::wstring::npos, question.find(L"replace")) << Narrow(question);
        const std::vector<std::string> saved = {"live.SaveImageAs(" + Narrow(path) + ")"};
        EXPECT_EQ(c.saved ? saved : std::vector<std::string>{}, Calls());
    }
}

// What the font dialog is given to choose: a face, a style and a size as it lists them; and
// what the engines and the store get.
struct FontCase
{
    const wchar_t* face;
    const wchar_t* style;
    const wchar_t* size;
    DWRITE_FONT_WEIGHT weight;
    DWRITE_FONT_STYLE fontStyle;
    const wchar_t* stored;
};

// Picks an entry of one of the font dialog's lists as the user does; whether it is listed.
bool Pick(HWND dialog, int list, const wchar_t* entry)
{
    const HWND combo = GetDlgItem(dialog, list);
    const bool listed =
        SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry)) != CB_ERR;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    return listed;
}

TEST_F(CommandsTest, FontChosenGoesToTheThreeEnginesAndIsStored)
{
    const FontCase cases[] = {
        {L"Liberation Serif", L"Regular", L"20", DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
         L"Liberation Serif,20"},
        {L"Liberation Sans", L"Bold Italic", L"36", DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STYLE_ITALIC,
         L"Liberation Sans,36"},
        {L"Liberation Mono", L"Bold", L"11", DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STYLE_NORMAL, L"Liberation Mono,11"},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const FontCase& c : cases) {
        SCOPED_TRACE(Narrow(c.face) + " " + Narrow(c.style));
        for (FakeEngine* engine : {m_services.drawing.Get(), m_services.playback.Get(), m_services.live.Get()})
            engine->formats.clear();
        bool listed[3] = {};
        HRESULT hr = E_UNEXPECTED;
        {
            DialogDriver driver({[&](HWND dialog) {
                listed[0] = Pick(dialog, cmb1, c.face);
                listed[1] = Pick(dialog, cmb2, c.style);
                listed[2] = Pick(dialog, cmb3, c.size);
                Press(dialog, IDOK);
            }});
            hr = Command(102);
            EXPECT_EQ(1u, driver.Ran());
        }
        ASSERT_TRUE(listed[0] && listed[1] && listed[2]);
        EXPECT_EQ(S_OK, hr);
        const std::vector<std::string> expected = {"drawing.SetTextFormat", "playback.SetTextFormat",
                                                   "live.SetTextFormat"};
        EXPECT_EQ(expected, Calls());
        EXPECT_EQ(c.stored, Stored(L"TextFont"));
        EXPECT_EQ(c.face, m_preview->FontFace());
        for (FakeEngine* engine : {m_services.drawing.Get(), m_services.playback.Get(), m_services.live.Get()}) {
            ASSERT_EQ(1u, engine->formats.size());
            const TextFormatInfo& format = engine->formats[0];
            EXPECT_STREQ(c.face, format.familyName);
            EXPECT_EQ(static_cast<float>(_wtoi(c.size)), format.fontSize);
            EXPECT_EQ(c.weight, format.fontWeight);
            EXPECT_EQ(c.fontStyle, format.fontStyle);
            EXPECT_EQ(DWRITE_FONT_STRETCH_NORMAL, format.fontStretch);
            // No colour is offered: the one handed in, opaque.
            EXPECT_EQ(0xFF000000u, format.color);
            EXPECT_FALSE(format.hasUnderline);
            EXPECT_FALSE(format.hasStrikethrough);
        }
    }
}

TEST_F(CommandsTest, FontDialogCancelledChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const TextFormatInfo before = m_preview->TextFormat();
    std::wstring shownSize;
    {
        DialogDriver driver({[&](HWND dialog) {
            shownSize = TextOf(GetDlgItem(dialog, cmb3));
            Press(dialog, IDCANCEL);
        }});
        EXPECT_EQ(S_OK, Command(102));
        EXPECT_EQ(1u, driver.Ran());
    }
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(L"<missing>", Stored(L"TextFont"));
    // The dialog starts at the stored size: 48 points, the default.
    EXPECT_EQ(L"48", shownSize);
    EXPECT_EQ(L"Calibri", m_preview->FontFace());
    EXPECT_EQ(0, memcmp(&before, &m_preview->TextFormat(), sizeof(before)));
}

// A modal dialog's loop dispatches what is posted to the thread: the commands that open a
// modal dialog, posted while one is up (as the bars and the menu would send them), are
// refused, and every dialog is owned by the main window, which it disables.
struct ModalOpener
{
    const char* name;
    std::function<HRESULT(WindowPreview&)> open;
};

TEST_F(CommandsTest, NoModalDialogOpensOnTopOfAnother)
{
    const ModalOpener openers[] = {
        {"import", [](WindowPreview& preview) { return preview.OnCommand(MAKEWPARAM(35, 0), 0); }},
        {"export", [](WindowPreview& preview) { return preview.OnCommand(MAKEWPARAM(36, 0), 0); }},
        {"font", [](WindowPreview& preview) { return preview.OnCommand(MAKEWPARAM(102, 0), 0); }},
        {"open file", [](WindowPreview& preview) { return preview.OnCommand(MAKEWPARAM(106, 0), 0); }},
        {"settings", [](WindowPreview& preview) { return preview.ShowSettingsDialog(); }},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    const HWND main = HwndOf(m_main.Window());
    const HWND working = m_preview->WorkingWindow();
    for (const ModalOpener& opener : openers) {
        SCOPED_TRACE(opener.name);
        HWND owner = nullptr;
        BOOL mainEnabled = TRUE;
        HRESULT settings = E_UNEXPECTED;
        // Every further dialog that appears is counted and cancelled.
        int further = 0;
        const auto cancelFurther = [&further](HWND dialog) {
            ++further;
            PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
        };
        {
            DialogDriver driver({[&](HWND dialog) {
                                     owner = GetWindow(dialog, GW_OWNER);
                                     mainEnabled = IsWindowEnabled(main);
                                     for (WORD id : {35, 36, 102, 106})
                                         PostMessageW(working, WM_COMMAND, MAKEWPARAM(id, 0), 0);
                                     settings = m_preview->ShowSettingsDialog();
                                     // After the posted commands: the first dialog ends last.
                                     PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
                                 },
                                 cancelFurther, cancelFurther, cancelFurther, cancelFurther});
            opener.open(*m_preview);
            EXPECT_EQ(1u, driver.Ran());
        }
        PumpMessages();
        EXPECT_EQ(0, further);
        EXPECT_EQ(main, owner);
        EXPECT_FALSE(mainEnabled);
        EXPECT_EQ(S_FALSE, settings);
        EXPECT_TRUE(IsWindowEnabled(main));
        EXPECT_EQ(0, VisibleDialogsOfThisThread());
        Calls();
    }

    // Once the dialog has closed, the commands open theirs again.
    DialogDriver driver({CancelDialog()});
    EXPECT_EQ(S_OK, Command(106));
    EXPECT_EQ(1u, driver.Ran());
}

// ---- The real engines

size_t OpaquePixels(const std::vector<UINT32>& pixels)
{
    return static_cast<size_t>(
        std::count_if(pixels.begin(), pixels.end(), [](UINT32 pixel) { return (pixel >> 24) != 0; }));
}

// The program's own drawing engine beside recording live and playback engines, without
// device lists.
class RealDrawingServices final : public PreviewServices
{
public:
    HRESULT CreateDrawingEngine(HWND window, IPreviewEngine** engine) override
    {
        return ProgramPreviewServices().CreateDrawingEngine(window, engine);
    }
    HRESULT CreatePlaybackEngine(HWND window, IPreviewEngine** engine) override
    {
        return fakes.CreatePlaybackEngine(window, engine);
    }
    HRESULT CreateLiveEngine(HWND window, IPreviewEngine** engine) override
    {
        return fakes.CreateLiveEngine(window, engine);
    }
    IDeviceEnumerator* DeviceEnumerator() override { return nullptr; }
    HRESULT AddAudioListener(IAudioChangeListener*) override { return S_OK; }
    HRESULT RemoveAudioListener(IAudioChangeListener*) override { return S_OK; }
    int AudioDeviceCount() override { return 0; }
    std::wstring AudioDeviceId(int) override { return std::wstring(); }

    FakeServices fakes;
};

// The working area over the program's own drawing engine, in drawing mode: the page that the
// export command writes through the real save dialog has the size that the drawing-size
// command chose.
TEST(RealDrawingEngineCommands, ExportWritesThePageAtTheDrawingSizeChosen)
{
    testsupport::TestFolder folder(L"veltrix-export");
    StoredString records(L"RecordPath", folder.Trimmed().c_str());
    StoredString imports(L"ImportAndExportPath", folder.Trimmed().c_str());
    wchar_t directory[MAX_PATH] = {};
    GetCurrentDirectoryW(ARRAYSIZE(directory), directory);

    RealDrawingServices services;
    ComPtr<WindowPreview> preview;
    ASSERT_TRUE(SUCCEEDED(WindowPreview::Create(services, preview.Out())));
    ComPtr<IWindowMessageHandler> handler;
    ASSERT_EQ(S_OK, preview.As(handler));
    // The engines' notifications carry records of their own: a plain parent takes them.
    ComPtr<IWindow> window;
    ASSERT_EQ(S_OK, Factory()->CreateStandardWindow(0, 0, 480, 270, handler.Get(), Stage(), window.Out()));
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] { return WaitForSingleObject(preview->StartupThread(), 0) == WAIT_OBJECT_0; }, 10000));
    // Layout passes may go on on threads of their own; a new size holds once they end.
    const auto settle = [] { return testsupport::PumpUntil([] { return DrawDevice::IsLayoutIdle(); }, 10000); };
    ASSERT_EQ(S_OK, preview->SwitchMode(2));
    ASSERT_TRUE(settle());
    const HWND working = HwndOf(window.Get());

    struct SizeCase
    {
        WORD value;
        UINT width;
        UINT height;
    };
    const SizeCase cases[] = {{1, 1920, 1440}, {2, 1920, 1440}, {0, 1920, 1080}, {5, 1920, 1080}, {1, 1920, 1440}};
    int index = 0;
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "drawing size " << c.value);
        SendMessageW(working, WM_COMMAND, MAKEWPARAM(107, c.value), 0);
        ASSERT_TRUE(settle());
        const std::wstring path = folder / (L"page" + std::to_wstring(index++) + L".png");
        {
            DialogDriver driver({ChooseFile(path)});
            EXPECT_EQ(S_OK, preview->OnCommand(MAKEWPARAM(36, 0), 0));
            EXPECT_EQ(1u, driver.Ran());
        }
        UINT width = 0, height = 0;
        std::vector<UINT32> pixels;
        ASSERT_TRUE(DecodePicture(path, GUID_WICPixelFormat32bppBGRA, &width, &height, &pixels));
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
        // Nothing is drawn on the page.
        EXPECT_EQ(0u, OpaquePixels(pixels));
    }
    EXPECT_EQ(folder.Trimmed(), Stored(L"ImportAndExportPath"));

    preview->Finalize();
    // A layout pass re-run on its own thread draws on the window: it goes first.
    EXPECT_TRUE(settle());
    DestroyWindow(working);
    PumpMessages();
    SetCurrentDirectoryW(directory);
}
} // namespace
