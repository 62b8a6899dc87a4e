// The whole program driven from outside as a user drives it: "Veltrix Pro.exe" in a process
// of its own, started from another folder with a temporary folder of its own, the test camera
// standing in for a camera. Its windows are found by their table places, clicks are posted to
// its controls, its dialogs are read with window messages and its snapshots are decoded.
// The cases run in their order on one run of the program, each on what the one before left.

#include "ProgramProcess.h"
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

// The screen's pixels in a rectangle of screen coordinates, as a GDI grab gives them.
std::vector<BYTE> GrabScreen(const RECT& rect)
{
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 4);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
        GdiFlush();
        memcpy(pixels.data(), bits, pixels.size());
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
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
    ProgramProcess program;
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
    // Lines of the log holding `text`.
    std::vector<std::string> LinesWith(const std::string& text) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : Log())
            if (line.find(text) != std::string::npos) lines.push_back(line);
        return lines;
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
        if (run.problem.empty() && !run.program.Start(run.temporary.Path(), run.elsewhere.Path()))
            run.problem = "the program did not start: error " + std::to_string(run.program.StartError());
        if (run.problem.empty()) run.main = run.program.WaitForMainWindow(kStartWatchdog);
        if (run.problem.empty() && !run.main) run.problem = "no main window";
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
    void SetUp() override { ASSERT_TRUE(g_run && g_run->problem.empty()) << (g_run ? g_run->problem : "no run"); }
    ProgramRun& R() { return *g_run; }
    // The cases on the camera's picture stop at once when it never opened.
    void RequireCamera() { ASSERT_TRUE(R().cameraOpened) << "the camera did not open at start-up"; }
    HWND Window(Child child) { return R().children[child]; }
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

TEST_F(ProgramDriver, ClosingEndsWithZeroNoDumpAndNoTemporaryFolder)
{
    PostMessageW(R().main, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(R().program.WaitForEnd(kStartWatchdog, &exitCode)) << "the program does not end";
    EXPECT_EQ(0u, exitCode);
    EXPECT_FALSE(FileExists(R().temporary / L"QuenvarDumpfile.dmp"));
    EXPECT_FALSE(FileExists(R().temporary / L"QuenvarSoftware"));
}
} // namespace
