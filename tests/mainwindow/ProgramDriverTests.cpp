// The whole program driven from outside as a user drives it: "Veltrix Pro.exe" in a process
// of its own, started from another folder with a temporary folder of its own, the test camera
// standing in for a camera. Its windows are found by their table places, clicks are posted to
// its controls, its dialogs are read with window messages and its snapshots are decoded.
// The cases run in their order on one run of the program, each on what the one before left.

#include "ProgramProcess.h"
#include "ScreenGrab.h"
#include "TestCamera.h"
#include "TestCameraRegistry.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "WindowTree.h"

#include <framework/ComPtr.h>
#include <mainwindow/BarTables.h>
#include <renderer/IVideoRendererControl.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

using testsupport::ChildRect;
using testsupport::DirectChildren;
using testsupport::FileExists;
using testsupport::GuidText;
using testsupport::KeyExists;
using testsupport::ProgramProcess;
using testsupport::SavedKeyTree;
using testsupport::ScreenPicture;
using testsupport::TestFolder;

namespace
{
constexpr const wchar_t* kSettingsKey = L"Software\\Veltrix Pro";
constexpr const char* kCameraOpened = "Open camera and start previewing. Result: hr = 0";
// Generous watchdogs: a hang is the fault they catch, never slowness.
constexpr DWORD kStartWatchdog = 60000;
constexpr DWORD kWatchdog = 30000;

// Polls `done` every 50 ms until it holds or `milliseconds` passed; whether it held.
bool WaitFor(const std::function<bool()>& done, DWORD milliseconds)
{
    const DWORD begin = GetTickCount();
    for (;;) {
        if (done()) return true;
        if (GetTickCount() - begin >= milliseconds) return false;
        Sleep(50);
    }
}

std::wstring Text(HWND window)
{
    wchar_t text[512] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, ARRAYSIZE(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                        &length);
    return text;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// A click as the mouse gives it, posted at the control's centre.
void Click(HWND control)
{
    RECT client{};
    GetClientRect(control, &client);
    const LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
    PostMessageW(control, WM_MOUSEMOVE, 0, centre);
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageW(control, WM_LBUTTONUP, 0, centre);
}

struct DialogSearch
{
    DWORD processId;
    const std::wstring& caption;
    HWND found;
};

BOOL CALLBACK FindDialogWindow(HWND window, LPARAM data)
{
    DialogSearch& search = *reinterpret_cast<DialogSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[16] = {};
    GetClassNameW(window, className, ARRAYSIZE(className));
    if (owner != search.processId || lstrcmpW(className, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    if (Text(window) != search.caption) return TRUE;
    search.found = window;
    return FALSE;
}

// A visible dialog of the process with this caption, or null.
HWND FindDialog(DWORD processId, const std::wstring& caption)
{
    DialogSearch search{processId, caption, nullptr};
    EnumWindows(FindDialogWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<std::wstring> ComboItems(HWND combo)
{
    std::vector<std::wstring> items;
    DWORD_PTR count = 0;
    if (!SendMessageTimeoutW(combo, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count)) return items;
    for (DWORD_PTR i = 0; i < count && i < 256; ++i) {
        DWORD_PTR length = 0;
        SendMessageTimeoutW(combo, CB_GETLBTEXTLEN, i, 0, SMTO_ABORTIFHUNG, 5000, &length);
        std::wstring item(length + 1, L'\0');
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&item[0]), SMTO_ABORTIFHUNG, 5000,
                            &copied);
        item.resize(copied <= length ? copied : 0);
        items.push_back(item);
    }
    return items;
}

// Replaces an edit's whole text by typed characters.
void Type(HWND edit, const std::wstring& text)
{
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(edit, EM_SETSEL, 0, -1, SMTO_ABORTIFHUNG, 5000, &ignored);
    for (const wchar_t c : text) PostMessageW(edit, WM_CHAR, c, 1);
}

// A snapshot or recording named after the local time: "2021-03-03-140509.jpg", with "-2" and
// so on when the second's name was taken.
const std::wregex kDatedName(LR"((\d{4})-(\d{2})-(\d{2})-(\d{2})(\d{2})(\d{2})(-\d+)?\.(jpg|mp4|wmv))");

std::set<std::wstring> DatedFiles(const std::wstring& folder, const wchar_t* extension)
{
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"*." + extension).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (std::regex_match(found.cFileName, kDatedName)) names.insert(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// Local time in whole seconds, as a number that orders like the time.
ULONGLONG Seconds(const SYSTEMTIME& time)
{
    FILETIME file{};
    SystemTimeToFileTime(&time, &file);
    return (static_cast<ULONGLONG>(file.dwHighDateTime) << 32 | file.dwLowDateTime) / 10000000ull;
}

ULONGLONG LocalSecondsNow()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return Seconds(now);
}

ULONGLONG StampOf(const std::wstring& name)
{
    std::wsmatch match;
    if (!std::regex_match(name, match, kDatedName)) return 0;
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(std::stoi(match[1].str()));
    time.wMonth = static_cast<WORD>(std::stoi(match[2].str()));
    time.wDay = static_cast<WORD>(std::stoi(match[3].str()));
    time.wHour = static_cast<WORD>(std::stoi(match[4].str()));
    time.wMinute = static_cast<WORD>(std::stoi(match[5].str()));
    time.wSecond = static_cast<WORD>(std::stoi(match[6].str()));
    return Seconds(time);
}

// A decoded picture file, 32-bit BGRA rows from the top.
struct Picture
{
    UINT width = 0;
    UINT height = 0;
    std::vector<BYTE> pixels;

    const BYTE* At(UINT x, UINT y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    bool IsWhite(UINT x, UINT y, int least = 200) const
    {
        const BYTE* p = At(x, y);
        return p[0] >= least && p[1] >= least && p[2] >= least;
    }
    // Ink of the default colour, opaque blue; the test picture's band has none.
    bool IsInk(UINT x, UINT y) const
    {
        const BYTE* p = At(x, y);
        return p[0] >= 150 && p[1] <= 100 && p[2] <= 100;
    }
    // The test picture's grey band, the lowest quarter.
    UINT BandTop() const { return height - height / 4; }
};

Picture Decode(const std::wstring& path)
{
    Picture picture;
    ComPtr<IWICImagingFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(static_cast<IWICImagingFactory**>(factory.Out())));
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    if (SUCCEEDED(hr))
        hr = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad,
                                                decoder.Out());
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, frame.Out());
    if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(converter.Out());
    if (SUCCEEDED(hr))
        hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
    if (SUCCEEDED(hr)) hr = converter->GetSize(&picture.width, &picture.height);
    if (SUCCEEDED(hr)) {
        picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height * 4);
        hr = converter->CopyPixels(nullptr, picture.width * 4, static_cast<UINT>(picture.pixels.size()),
                                   picture.pixels.data());
    }
    if (FAILED(hr)) picture = Picture();
    return picture;
}

// The left edge of the moving white square in the band, on a row above any ink drawn across
// the band's middle; -1 when the row has no white.
int SquareLeft(const Picture& picture)
{
    if (!picture.width) return -1;
    const UINT y = picture.BandTop() + picture.height / 32;
    for (UINT x = 0; x < picture.width; ++x)
        if (picture.IsWhite(x, y)) return static_cast<int>(x);
    return -1;
}

int InkInBand(const Picture& picture)
{
    int count = 0;
    for (UINT y = picture.BandTop(); y < picture.height; ++y)
        for (UINT x = 0; x < picture.width; ++x) count += picture.IsInk(x, y);
    return count;
}

int NotWhite(const Picture& picture)
{
    int count = 0;
    for (UINT y = 0; y < picture.height; ++y)
        for (UINT x = 0; x < picture.width; ++x) count += !picture.IsWhite(x, y, 235);
    return count;
}

// What the program needs of the platform for a camera under Wine, there for the run and taken
// away after it: the renderer filter, the test camera's server with a device instance, and
// the MJPG codec (Wine has none). Each registration that was there before stays.
class CameraRegistration
{
public:
    ~CameraRegistration()
    {
        if (m_registered) Remove();
    }
    HRESULT Register()
    {
        m_registered = true;
        testcamera::RemoveLeftovers();
        m_renderer = KeyExists(HKEY_CLASSES_ROOT, L"CLSID\\" + GuidText(CLSID_OvVideoRenderer));
        m_camera = KeyExists(HKEY_CLASSES_ROOT, L"CLSID\\" + GuidText(testcamera::kTestCameraClsid));
        m_codec = testcamera::MjpgCodecRegistered();
        HRESULT hr = testcamera::RegisterServer(L"OvVideoRenderer.dll", true);
        if (SUCCEEDED(hr)) hr = testcamera::RegisterServer(testcamera::kTestCameraDll, true);
        if (SUCCEEDED(hr)) hr = testcamera::RegisterMjpgCodec(true);
        testcamera::CameraInstance instance;
        instance.key = testcamera::kProgramInstance;
        instance.friendlyName = testcamera::kTestCameraName;
        instance.devicePath = testcamera::kProgramCameraPath;
        if (SUCCEEDED(hr)) hr = testcamera::AddCameraInstance(instance);
        return hr;
    }

private:
    void Remove() const
    {
        testcamera::RemoveCameraInstance(testcamera::kProgramInstance);
        if (!m_codec) testcamera::RegisterMjpgCodec(false);
        if (!m_camera) testcamera::RegisterServer(testcamera::kTestCameraDll, false);
        if (!m_renderer) testcamera::RegisterServer(L"OvVideoRenderer.dll", false);
    }

    bool m_registered = false;
    bool m_renderer = false;
    bool m_camera = false;
    bool m_codec = false;
};

// The main window's children in table order.
enum Child
{
    kTop,
    kBottom,
    kBottomRight,
    kLeft,
    kRight,
    kFullScreen,
    kWorkingArea,
    kChildren
};

// The controls the cases use, each by its table row.
struct Control
{
    const char* name;
    Child bar;
    const LayoutEntry& row;
};
const Control kLiveMode{"live mode", kTop, TopBarTable[0]};
const Control kDrawingMode{"drawing mode", kTop, TopBarTable[2]};
const Control kUndo{"undo", kLeft, LeftBarTable[0]};
const Control kRedo{"redo", kLeft, LeftBarTable[1]};
const Control kSnapshot{"snapshot", kLeft, LeftBarTable[3]};
const Control kFreeze{"freeze", kLeft, LeftBarTable[6]};
const Control kTimer{"interval timer", kLeft, LeftBarTable[7]};
const Control kFreehand{"freehand", kRight, RightBarTable[0]};
const Control kSettings{"settings", kBottom, LiveBarTable[0]};
const Control kRecord{"record", kBottom, LiveBarTable[1]};
const Control kWhiteBoard{"white board", kBottom, DrawingBarTable[2]};
const Control* const kControls[] = {&kLiveMode, &kDrawingMode, &kUndo,     &kRedo,   &kSnapshot,  &kFreeze,
                                    &kTimer,    &kFreehand,    &kSettings, &kRecord, &kWhiteBoard};
// The left bar's buttons shown only on the live picture: freeze, interval timer, both flips
// and white balance.
const unsigned kLiveOnlyRows[] = {6, 7, 8, 9, 10};

// The control of a bar on a table row; of several there (the bottom bar's rows share places),
// the visible one.
HWND ControlOn(HWND bar, const LayoutEntry& row)
{
    const RECT want{row.x, row.y, row.x + row.width, row.y + row.height};
    HWND found = nullptr;
    for (HWND child : DirectChildren(bar)) {
        const RECT rect = ChildRect(child);
        if (!EqualRect(&rect, &want)) continue;
        if (!found || (IsWindowVisible(child) && !IsWindowVisible(found))) found = child;
    }
    return found;
}

// The program's settings as other tests left them, put back at the end.
struct RestoredSettings
{
    SavedKeyTree saved{HKEY_CURRENT_USER, kSettingsKey};
    ~RestoredSettings() { saved.Restore(); }
};

// One run of the program with everything it was given, shared by the cases in their order.
// The members go in reverse order: a program still running is ended before its
// registrations and settings go, and the folders last.
struct ProgramRun
{
    TestFolder temporary{L"veltrix-driver-tmp"};
    TestFolder elsewhere{L"veltrix-driver-cwd"};
    TestFolder records{L"veltrix-driver-records"};
    TestFolder pictures{L"veltrix-driver-pictures"};
    RestoredSettings settings;
    CameraRegistration camera;
    std::unique_ptr<ProgramProcess> program = std::make_unique<ProgramProcess>();
    HWND main = nullptr;
    std::vector<HWND> children;
    std::vector<HWND> controls;
    std::set<std::wstring> snapshots; // every snapshot seen so far
    std::string problem;              // why the program cannot be driven
    bool cameraOpened = false;

    HWND Of(const Control& control) const
    {
        for (size_t i = 0; i < std::size(kControls); ++i)
            if (kControls[i] == &control && i < controls.size()) return controls[i];
        return nullptr;
    }
    std::vector<std::string> Log() const { return testsupport::LogBodies(temporary.Path()); }
    // The program's last log lines, for a failure's message.
    std::string LogTail() const
    {
        const std::vector<std::string> lines = Log();
        std::string tail;
        for (size_t i = lines.size() > 12 ? lines.size() - 12 : 0; i < lines.size(); ++i) tail += lines[i] + "\n";
        return tail;
    }
    // Lines of the log holding `text`.
    std::vector<std::string> LinesWith(const std::string& text) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : Log())
            if (line.find(text) != std::string::npos) lines.push_back(line);
        return lines;
    }
    // Waits until a line holds `text`, or the program ended; that line, or empty.
    std::string WaitForLineOrEnd(const std::string& text, DWORD milliseconds) const
    {
        std::string found;
        WaitFor(
            [&] {
                const std::vector<std::string> lines = LinesWith(text);
                if (!lines.empty()) found = lines.front();
                return !lines.empty() || program->WaitForEnd(0, nullptr);
            },
            milliseconds);
        return found;
    }
    // Waits until more than `before` lines hold `text`; the last of them, or empty.
    std::string WaitForLine(const std::string& text, size_t before, DWORD milliseconds) const
    {
        std::string last;
        WaitFor(
            [&] {
                const std::vector<std::string> lines = LinesWith(text);
                if (lines.size() > before) last = lines.back();
                return lines.size() > before;
            },
            milliseconds);
        return last;
    }

    // Clicks the snapshot button and waits for the new dated picture in "RecordPath"; its
    // name, or empty. A live surface writes nothing before its first frame has come, so the
    // click is given again every few seconds until a picture appears.
    std::wstring Snapshot()
    {
        const ULONGLONG clicked = LocalSecondsNow();
        std::wstring found;
        const DWORD begin = GetTickCount();
        while (found.empty() && GetTickCount() - begin < kWatchdog) {
            Click(Of(kSnapshot));
            WaitFor(
                [&] {
                    for (const std::wstring& name : DatedFiles(records.Path(), L"jpg"))
                        if (!snapshots.count(name)) found = name;
                    return !found.empty();
                },
                3000);
        }
        for (const std::wstring& name : DatedFiles(records.Path(), L"jpg")) snapshots.insert(name);
        if (!found.empty()) {
            const ULONGLONG stamp = StampOf(found);
            EXPECT_TRUE(stamp >= clicked && stamp <= LocalSecondsNow()) << Narrow(found) << " is not dated now";
        }
        return found;
    }
    Picture SnapshotPicture()
    {
        const std::wstring name = Snapshot();
        EXPECT_FALSE(name.empty()) << "no snapshot within the watchdog";
        return name.empty() ? Picture() : Decode(records.Path() + name);
    }
    // Two snapshots a second apart whose bands differ; once more when the square happened to
    // come back to its place (the picture repeats every eight frames).
    void ExpectMovingPicture()
    {
        int first = -1, second = -1;
        for (int attempt = 0; attempt < 2 && first == second; ++attempt) {
            first = SquareLeft(SnapshotPicture());
            Sleep(1000);
            second = SquareLeft(SnapshotPicture());
        }
        EXPECT_GE(first, 0) << "no white square in the band";
        EXPECT_GE(second, 0) << "no white square in the band";
        EXPECT_NE(first, second) << "the band did not change between the snapshots";
    }
    // The letterboxed frame box of a 1920 x 1080 picture in the working area's client area.
    RECT FrameBox() const
    {
        RECT client{};
        GetClientRect(children[kWorkingArea], &client);
        const double scale = std::min(client.right / 1920.0, client.bottom / 1080.0);
        const int width = static_cast<int>(1920 * scale), height = static_cast<int>(1080 * scale);
        const int left = (client.right - width) / 2, top = (client.bottom - height) / 2;
        return RECT{left, top, left + width, top + height};
    }
};

std::unique_ptr<ProgramRun> g_run;

class ProgramDriver : public testing::Test
{
public:
    static void SetUpTestSuite()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        g_run = std::make_unique<ProgramRun>();
        ProgramRun& run = *g_run;
        // Other tests of the prefix write the program's settings: it starts from none, with
        // the folders of this run (a missing folder value makes one in the user's documents).
        HRESULT hr = testsupport::DeleteKeyTree(HKEY_CURRENT_USER, kSettingsKey);
        if (SUCCEEDED(hr))
            hr = testsupport::WriteString(HKEY_CURRENT_USER, kSettingsKey, L"RecordPath", run.records.Trimmed());
        if (SUCCEEDED(hr))
            hr = testsupport::WriteString(HKEY_CURRENT_USER, kSettingsKey, L"ImportAndExportPath",
                                          run.pictures.Trimmed());
        if (FAILED(hr)) run.problem = "the settings could not be written";
        if (SUCCEEDED(hr) && FAILED(run.camera.Register())) run.problem = "the test camera did not register";
        // The program's own temporary folder goes when it closes, whatever is in it.
        const std::wstring software = run.temporary / L"QuenvarSoftware";
        CreateDirectoryW(software.c_str(), nullptr);
        testsupport::WriteBytes(software + L"\\left.png", "png");
        // This Wine's Direct2D can fault, or stop, when two threads draw at once; a program
        // that faults or stops while it starts is reported and started once more, so that the
        // cases still run.
        for (int attempt = 0; attempt < 2 && (attempt || run.problem.empty()); ++attempt) {
            if (attempt) {
                std::printf("the program faulted while it started: %s\n", run.problem.c_str());
                std::fflush(stdout);
                run.problem.clear();
                run.main = nullptr;
                run.program = std::make_unique<ProgramProcess>(); // ends one that stopped
                DeleteFileW((run.temporary / L"QuenvarDumpfile.dmp").c_str());
                DeleteFileW((run.temporary / L"QuenvarSoftLog.txt").c_str());
            }
            if (!run.program->Start(run.temporary.Path(), run.elsewhere.Path())) {
                run.problem = "the program did not start: error " + std::to_string(run.program->StartError());
                break;
            }
            run.main = run.program->WaitForMainWindow(kStartWatchdog);
            if (run.main) run.cameraOpened = !run.WaitForLineOrEnd(kCameraOpened, kStartWatchdog).empty();
            DWORD exitCode = 0;
            bool again = false;
            if (run.program->WaitForEnd(0, &exitCode)) {
                run.problem = "the program ended with " + std::to_string(exitCode) + " while it started";
                again = exitCode == EXCEPTION_ACCESS_VIOLATION;
            } else if (!run.main) {
                run.problem = "no main window";
            } else if (!run.cameraOpened) {
                // Seen here as the other face of the same fault: start-up stops where it faults.
                run.problem = "start-up stopped before the camera opened";
                again = true;
            }
            if (!run.problem.empty()) run.problem += "; the log ends with:\n" + run.LogTail();
            if (!again) break;
        }
        if (!run.main) return;
        run.children = DirectChildren(run.main);
        if (run.children.size() != kChildren) {
            run.problem = "the main window has " + std::to_string(run.children.size()) + " children";
            return;
        }
        for (const Control* control : kControls)
            run.controls.push_back(ControlOn(run.children[control->bar], control->row));
    }
    static void TearDownTestSuite()
    {
        g_run.reset();
        CoUninitialize();
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_run && g_run->problem.empty()) << (g_run ? g_run->problem : "no run");
        // Every case but the last finds the program running.
        DWORD exitCode = 0;
        if (g_run->program->WaitForEnd(0, &exitCode)) {
            g_run->problem =
                "the program ended with " + std::to_string(exitCode) + "; the log ends with:\n" + g_run->LogTail();
            FAIL() << g_run->problem;
        }
    }
    ProgramRun& R() { return *g_run; }
    // The cases on the camera's picture stop at once when it never opened.
    void RequireCamera() { ASSERT_TRUE(R().cameraOpened) << "the camera did not open at start-up"; }
    HWND Window(Child child) { return R().children[child]; }
    // The working area's picture inside the bars, as the screen shows it.
    ScreenPicture LivePictureOnScreen()
    {
        RECT inner = ChildRect(Window(kWorkingArea));
        inner.left += 60, inner.top += 60, inner.right -= 60, inner.bottom -= 60;
        MapWindowPoints(R().main, HWND_DESKTOP, reinterpret_cast<POINT*>(&inner), 2);
        return testsupport::GrabScreen(inner);
    }
};

TEST_F(ProgramDriver, StartsWithItsChildrenAndControlsInPlace)
{
    RECT client{};
    GetClientRect(R().main, &client);
    const int W = client.right, H = client.bottom;
    const RECT expected[kChildren] = {{0, 0, W, 50},       {0, H - 50, W - 350, H}, {W - 350, H - 50, W, H},
                                      {0, 50, 50, H - 50}, {W - 50, 50, W, H - 50}, {W - 110, 60, W - 60, 110},
                                      {0, 0, W, H}};
    for (int i = 0; i < kChildren; ++i) {
        const RECT rect = ChildRect(Window(static_cast<Child>(i)));
        EXPECT_TRUE(EqualRect(&rect, &expected[i]))
            << "child " << i << ": " << rect.left << "," << rect.top << " " << rect.right << "," << rect.bottom;
    }
    for (size_t i = 0; i < std::size(kControls); ++i)
        EXPECT_TRUE(R().controls[i]) << "no control on the row of " << kControls[i]->name;
}

TEST_F(ProgramDriver, OpensTheCameraAtStartUp)
{
    EXPECT_TRUE(R().cameraOpened) << "the camera did not open; the log ends with:\n" << R().LogTail();
}

// What a user sees first: the camera's moving picture in the working area, as grabbed from
// the screen (not from the program's files).
TEST_F(ProgramDriver, TheScreenShowsTheMovingCameraPictureInTheWorkingArea)
{
    ASSERT_NO_FATAL_FAILURE(RequireCamera());
    ScreenPicture first, second;
    const bool moved = WaitFor(
        [&] {
            first = LivePictureOnScreen();
            Sleep(1000);
            second = LivePictureOnScreen();
            return first != second;
        },
        kWatchdog);
    EXPECT_TRUE(moved) << "two screen grabs of the working area a second apart are equal";
    // The test camera's bars run from white to black; a flat fill has no spread at all.
    EXPECT_GT(second.GreySpread(), 150);
}

// Each bar shows its buttons' icons on the screen: its picture is not one flat colour.
TEST_F(ProgramDriver, TheScreenShowsEveryBarsButtonIcons)
{
    struct Case
    {
        Child bar;
        size_t atLeast; // pixels away from the bar's background colour
    };
    const Case cases[] = {{kTop, 300}, {kLeft, 300}, {kRight, 300}, {kBottom, 300}, {kBottomRight, 200}};
    for (const Case& c : cases) {
        ScreenPicture bar;
        size_t drawn = 0;
        WaitFor(
            [&] {
                bar = testsupport::GrabClient(Window(c.bar));
                drawn = bar.pixels.empty() ? 0 : bar.NotLike(bar.At(1, 1), 40);
                return drawn >= c.atLeast;
            },
            kWatchdog);
        EXPECT_GE(drawn, c.atLeast) << "bar " << c.bar << " is one flat colour 0x" << std::hex
                                    << (bar.pixels.empty() ? 0u : bar.At(1, 1));
    }
}

TEST_F(ProgramDriver, SnapshotsAreDatedPicturesOfTheMovingCamera)
{
    ASSERT_NO_FATAL_FAILURE(RequireCamera());
    R().ExpectMovingPicture();
}

TEST_F(ProgramDriver, FreehandInkLandsInTheBand)
{
    ASSERT_NO_FATAL_FAILURE(RequireCamera());
    Click(R().Of(kFreehand));
    // A drag across the grey band, posted to the working area.
    const RECT box = R().FrameBox();
    const int y = box.top + (box.bottom - box.top) * 7 / 8;
    const int from = box.left + (box.right - box.left) / 10, to = box.right - (box.right - box.left) / 10;
    const HWND area = Window(kWorkingArea);
    PostMessageW(area, WM_MOUSEMOVE, 0, MAKELPARAM(from, y));
    PostMessageW(area, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, y));
    for (int step = 1; step <= 16; ++step)
        PostMessageW(area, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from + (to - from) * step / 16, y));
    PostMessageW(area, WM_LBUTTONUP, 0, MAKELPARAM(to, y));
    EXPECT_GT(InkInBand(R().SnapshotPicture()), 1000);
}

TEST_F(ProgramDriver, UndoTakesTheInkAwayAndRedoBringsItBack)
{
    ASSERT_NO_FATAL_FAILURE(RequireCamera());
    Click(R().Of(kUndo));
    EXPECT_EQ(0, InkInBand(R().SnapshotPicture()));
    Click(R().Of(kRedo));
    EXPECT_GT(InkInBand(R().SnapshotPicture()), 1000);
}

// A long lesson: 500 short strokes above the band, then a snapshot is still written. How long
// it took is printed (its speed is the surface benchmark's to measure).
TEST_F(ProgramDriver, FiveHundredStrokesLaterASnapshotIsStillWritten)
{
    ASSERT_NO_FATAL_FAILURE(RequireCamera());
    Click(R().Of(kFreehand));
    const RECT box = R().FrameBox();
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    const HWND area = Window(kWorkingArea);
    const DWORD posted = GetTickCount();
    for (int stroke = 0; stroke < 500; ++stroke) {
        // Rows in the top third, across the width, so that the band stays clear.
        const int x = box.left + width / 20 + (stroke % 25) * width / 28;
        const int y = box.top + height / 20 + (stroke / 25) * height / 70;
        PostMessageW(area, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessageW(area, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 20, y + 4));
        PostMessageW(area, WM_LBUTTONUP, 0, MAKELPARAM(x + 24, y));
    }
    // The snapshot the click asks for is queued behind the strokes: every move redraws the
    // working area, so the wait holds their handling, and is long.
    const DWORD clicked = GetTickCount();
    Click(R().Of(kSnapshot));
    std::wstring name;
    WaitFor(
        [&] {
            for (const std::wstring& file : DatedFiles(R().records.Path(), L"jpg"))
                if (!R().snapshots.count(file)) name = file;
            return !name.empty();
        },
        kWatchdog * 10);
    const DWORD written = GetTickCount();
    for (const std::wstring& file : DatedFiles(R().records.Path(), L"jpg")) R().snapshots.insert(file);
    EXPECT_FALSE(name.empty()) << "no snapshot after 500 strokes";
    printf("500 strokes posted in %lu ms; the snapshot clicked after them written %lu ms later\n",
           static_cast<unsigned long>(clicked - posted), static_cast<unsigned long>(written - clicked));
}

TEST_F(ProgramDriver, DrawingModeOnAWhiteBoardHidesTheLiveButtonsAndIsAllWhite)
{
    Click(R().Of(kDrawingMode));
    const HWND left = Window(kLeft);
    EXPECT_TRUE(WaitFor(
        [&] {
            for (unsigned row : kLiveOnlyRows)
                if (IsWindowVisible(ControlOn(left, LeftBarTable[row]))) return false;
            return true;
        },
        kWatchdog))
        << "a live-only button is still shown";
    Click(R().Of(kWhiteBoard));
    const Picture page = R().SnapshotPicture();
    EXPECT_GT(page.width, 0u);
    EXPECT_EQ(0, NotWhite(page));
}

TEST_F(ProgramDriver, LiveModeMovesThePictureAgain)
{
    ASSERT_NO_FATAL_FAILURE(RequireCamera());
    const size_t opened = R().LinesWith("OpenCamera:").size();
    Click(R().Of(kLiveMode));
    const HWND left = Window(kLeft);
    EXPECT_TRUE(WaitFor(
        [&] {
            for (unsigned row : kLiveOnlyRows)
                if (!IsWindowVisible(ControlOn(left, LeftBarTable[row]))) return false;
            return true;
        },
        kWatchdog))
        << "a live-only button is still hidden";
    const std::string line = R().WaitForLine("OpenCamera:", opened, kWatchdog);
    EXPECT_NE(std::string::npos, line.find("hr = 0")) << line;
    R().ExpectMovingPicture();
}

TEST_F(ProgramDriver, FreezeHoldsTheScreenPictureUntilItsSecondClick)
{
    ASSERT_NO_FATAL_FAILURE(RequireCamera());
    const auto changes = [&] {
        const ScreenPicture before = LivePictureOnScreen();
        Sleep(1000);
        return LivePictureOnScreen() != before;
    };
    ASSERT_TRUE(WaitFor(changes, kWatchdog)) << "the live picture on the screen does not move";
    Click(R().Of(kFreeze));
    EXPECT_TRUE(WaitFor([&] { return !changes(); }, kWatchdog)) << "the frozen picture still changes";
    Click(R().Of(kFreeze));
    EXPECT_TRUE(WaitFor(changes, kWatchdog)) << "the picture stays frozen";
}

TEST_F(ProgramDriver, TheFullScreenCommandMovesEveryBarOutAndBack)
{
    RECT client{};
    GetClientRect(R().main, &client);
    const int W = client.right, H = client.bottom;
    struct Case
    {
        Child bar;
        RECT outside, inPlace;
    };
    const Case cases[] = {
        {kTop, {0, -50, W, 0}, {0, 0, W, 50}},
        {kBottom, {0, H, W - 350, H + 50}, {0, H - 50, W - 350, H}},
        {kBottomRight, {W - 350, H, W, H + 50}, {W - 350, H - 50, W, H}},
        {kLeft, {-50, 50, 0, H - 50}, {0, 50, 50, H - 50}},
        {kRight, {W, 50, W + 50, H - 50}, {W - 50, 50, W, H - 50}},
    };
    for (const WORD shown : {0, 1}) {
        PostMessageW(R().main, WM_COMMAND, MAKEWPARAM(16, shown), 0);
        for (const Case& c : cases) {
            const RECT& want = shown ? c.inPlace : c.outside;
            RECT rect{};
            EXPECT_TRUE(WaitFor(
                [&] {
                    rect = ChildRect(Window(c.bar));
                    return EqualRect(&rect, &want) != FALSE;
                },
                kWatchdog))
                << "bar " << c.bar << " with " << shown << " at " << rect.left << "," << rect.top << " " << rect.right
                << "," << rect.bottom;
        }
    }
}

TEST_F(ProgramDriver, SettingsListTheTestCameraAndItsFormat)
{
    Click(R().Of(kSettings));
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = FindDialog(R().program->Id(), L"Setting")) != nullptr; }, kWatchdog))
        << "no settings dialog";
    const std::vector<std::wstring> cameras = ComboItems(GetDlgItem(dialog, 1004));
    const std::vector<std::wstring> formats = ComboItems(GetDlgItem(dialog, 1003));
    EXPECT_NE(cameras.end(), std::find(cameras.begin(), cameras.end(), testcamera::kTestCameraName));
    EXPECT_NE(formats.end(), std::find(formats.begin(), formats.end(), L"MJPG,1920 x 1080"));
    const HWND close = GetDlgItem(dialog, IDCANCEL);
    EXPECT_EQ(L"Close", Text(close));
    PostMessageW(close, BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, kWatchdog)) << "the settings dialog stays";
}

TEST_F(ProgramDriver, TheIntervalTimerTakesItsShots)
{
    ASSERT_NO_FATAL_FAILURE(RequireCamera());
    Click(R().Of(kTimer));
    HWND dialog = nullptr;
    ASSERT_TRUE(
        WaitFor([&] { return (dialog = FindDialog(R().program->Id(), L"Interval Timer")) != nullptr; }, kWatchdog))
        << "no interval-timer dialog";
    const HWND seconds = GetDlgItem(dialog, 1013), count = GetDlgItem(dialog, 1014), run = GetDlgItem(dialog, 1010);
    Type(seconds, L"2");
    Type(count, L"2");
    EXPECT_TRUE(WaitFor([&] { return Text(seconds) == L"2" && Text(count) == L"2"; }, kWatchdog))
        << Narrow(Text(seconds)) << " s x " << Narrow(Text(count));
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(run) != FALSE; }, kWatchdog)) << "Run stays disabled";
    const std::set<std::wstring> before = DatedFiles(R().records.Path(), L"jpg");
    PostMessageW(run, BM_CLICK, 0, 0);
    std::set<std::wstring> after;
    const auto shots = [&] {
        after = DatedFiles(R().records.Path(), L"jpg");
        return after.size() - before.size();
    };
    EXPECT_TRUE(WaitFor([&] { return shots() >= 2; }, kWatchdog)) << shots() << " shots";
    // The last shot stops the timer: its button offers Run again, and no third shot comes.
    EXPECT_TRUE(WaitFor([&] { return Text(run) == L"Run"; }, kWatchdog)) << Narrow(Text(run));
    Sleep(2500);
    EXPECT_EQ(2u, shots());
    R().snapshots.insert(after.begin(), after.end());
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, kWatchdog)) << "the timer dialog stays";
}

TEST_F(ProgramDriver, RecordingMakesAGrowingFileOrLogsWhyNotAndLeavesTheSettingsUsable)
{
    ASSERT_NO_FATAL_FAILURE(RequireCamera());
    const size_t writers = R().LinesWith("MFCreateSinkWriterFromURL hr = ").size();
    Click(R().Of(kRecord));
    const std::string line = R().WaitForLine("MFCreateSinkWriterFromURL hr = ", writers, kWatchdog);
    ASSERT_FALSE(line.empty()) << "the recording did not start; the log ends with:\n" << R().LogTail();
    const std::string success = "hr = 0x0";
    const bool written =
        line.size() >= success.size() && line.compare(line.size() - success.size(), success.size(), success) == 0;
    const auto recordings = [&] {
        std::set<std::wstring> files = DatedFiles(R().records.Path(), L"mp4");
        for (const std::wstring& name : DatedFiles(R().records.Path(), L"wmv")) files.insert(name);
        return files;
    };
    if (written) {
        // A sink writer: the dated file grows while the recording runs; the second click stops it.
        ULONGLONG size = 0;
        const auto sizeNow = [&] {
            const std::set<std::wstring> files = recordings();
            WIN32_FILE_ATTRIBUTE_DATA data{};
            if (files.size() != 1 ||
                !GetFileAttributesExW((R().records.Path() + *files.begin()).c_str(), GetFileExInfoStandard, &data))
                return 0ull;
            return static_cast<ULONGLONG>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
        };
        EXPECT_TRUE(WaitFor([&] { return (size = sizeNow()) > 0; }, kWatchdog)) << "no recording file";
        EXPECT_TRUE(WaitFor([&] { return sizeNow() > size; }, kWatchdog)) << "the recording does not grow";
        const size_t ended = R().LinesWith("EndRecord. Path = ").size();
        Click(R().Of(kRecord));
        EXPECT_FALSE(R().WaitForLine("EndRecord. Path = ", ended, kWatchdog).empty()) << "the recording goes on";
    } else {
        EXPECT_TRUE(recordings().empty());
        // The refusal reaches the bottom bar as a notification posted right after the line.
        Sleep(1000);
    }
    Click(R().Of(kSettings));
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = FindDialog(R().program->Id(), L"Setting")) != nullptr; }, kWatchdog))
        << "the settings button does not open its dialog after " << line;
    PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, kWatchdog)) << "the settings dialog stays";
}

TEST_F(ProgramDriver, ClosingEndsWithZeroNoDumpAndNoTemporaryFolder)
{
    PostMessageW(R().main, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(R().program->WaitForEnd(kStartWatchdog, &exitCode)) << "the program does not end";
    EXPECT_EQ(0u, exitCode);
    EXPECT_FALSE(FileExists(R().temporary / L"QuenvarDumpfile.dmp"));
    EXPECT_FALSE(FileExists(R().temporary / L"QuenvarSoftware"));
}
} // namespace
