// The working area's commands: a WindowPreview in a real child window of a stand-in main
// window, over engines that write down what they are asked, with the platform's own open,
// save and font dialogs driven from a timer inside their modal loops.

#include <mainwindow/WindowPreview.h>

#include <framework/Lock.h>
#include <framework/Utilities.h>
#include <shell/Settings.h>

#include "MainWindowTestSupport.h"
#include "TestRegistry.h"

#include <dlgs.h>

#include <functional>
#include <set>
#include <sstream>

using namespace MainWindowTest;

namespace
{
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new Environment);

std::string Narrow(const std::wstring& text)
{
    return WideToMultiByte(text.c_str(), CP_UTF8);
}

// The engines' calls made on the test's own thread, in order, as "engine.Operation(values)".
// Calls of the start-up thread and the mode worker are left out.
class Journal
{
public:
    void Add(const std::string& call)
    {
        if (GetCurrentThreadId() != m_thread) return;
        ScopedLock lock(m_lock);
        m_calls.push_back(call);
    }
    std::vector<std::string> Take()
    {
        ScopedLock lock(m_lock);
        std::vector<std::string> calls;
        calls.swap(m_calls);
        return calls;
    }

private:
    const DWORD m_thread = GetCurrentThreadId();
    CriticalSection m_lock;
    std::vector<std::string> m_calls;
};

class RecordingEngine : public IPreviewEngine
{
public:
    using InterfaceList = Interfaces<IPreviewEngine>;

    RecordingEngine(const char* name, Journal& journal) : m_name(name), m_journal(journal) {}

    HRESULT openFileResult = S_OK;
    HRESULT openPictureResult = S_OK;
    std::vector<TextFormatInfo> formats;
    LPARAM lastNotificationValue = 0;
    // Whether the camera lock of `lockOwner` was held while the picture opened.
    CriticalSection* cameraLock = nullptr;
    bool pictureOpenedUnderLock = false;

    void STDMETHODCALLTYPE ResetTool(bool active, const D2D1_COLOR_F*, bool) override { Note("ResetTool", active); }
    HRESULT STDMETHODCALLTYPE Render() override { return Note("Render"); }
    HRESULT STDMETHODCALLTYPE SetBorderColor(D2D1_COLOR_F) override { return Note("SetBorderColor"); }
    HRESULT STDMETHODCALLTYPE GetCurrentOperation(std::vector<D2D1_POINT_2F>*, DrawTool* type, std::wstring*) override
    {
        *type = DrawToolNone;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RestoreOperation(std::vector<D2D1_POINT_2F>, DrawTool, DrawTool tool, std::wstring, INT32,
                                               INT32) override
    {
        return Note("RestoreOperation", tool);
    }
    void STDMETHODCALLTYPE GetWorkingSize(UINT32* width, UINT32* height) override { *width = *height = 0; }
    void STDMETHODCALLTYPE ClearFreeze() override { Note("ClearFreeze"); }
    HRESULT STDMETHODCALLTYPE NotifyOwner(UINT code, LPARAM value) override
    {
        lastNotificationValue = value;
        // The tip's value is an address: only the code is written down.
        return code == kShowTipNotification ? Note("NotifyOwner", code) : Note("NotifyOwner", code, value);
    }
    HRESULT STDMETHODCALLTYPE CloseCamera() override { return Note("CloseCamera"); }
    HRESULT STDMETHODCALLTYPE ReleaseReaderCallbacks() override { return Note("ReleaseReaderCallbacks"); }
    HRESULT STDMETHODCALLTYPE SetRotation(float) override { return Note("SetRotation"); }
    HRESULT STDMETHODCALLTYPE SetZoom(float) override { return Note("SetZoom"); }
    HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F*) override { return Note("SetFillColor"); }
    HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F*) override { return Note("SetLineColor"); }
    HRESULT STDMETHODCALLTYPE SetStrokeWidth(float) override { return Note("SetStrokeWidth"); }
    HRESULT STDMETHODCALLTYPE SetFreeze(bool frozen) override { return Note("SetFreeze", frozen); }
    HRESULT STDMETHODCALLTYPE NotifyWindowMoved() override { return Note("NotifyWindowMoved"); }
    HRESULT STDMETHODCALLTYPE SetTextFormat(TextFormatInfo format) override
    {
        formats.push_back(format);
        return Note("SetTextFormat");
    }
    HRESULT STDMETHODCALLTYPE TakeSnapshot(const std::wstring&, int mode) override
    {
        return Note("TakeSnapshot", mode);
    }
    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(float, float) override { return Note("OnLeftButtonDown"); }
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(float, float) override { return Note("OnLeftButtonUp"); }
    HRESULT STDMETHODCALLTYPE OnMouseMove(float, float) override { return Note("OnMouseMove"); }
    HRESULT STDMETHODCALLTYPE OnMouseEnter(float, float) override { return Note("OnMouseEnter"); }
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override { return Note("OnMouseLeave"); }
    HRESULT STDMETHODCALLTYPE OnContextMenu(float, float) override { return Note("OnContextMenu"); }
    HRESULT STDMETHODCALLTYPE OnKeyDown(UINT) override { return Note("OnKeyDown"); }
    HRESULT STDMETHODCALLTYPE OnChar(WPARAM, LPARAM) override { return Note("OnChar"); }
    HRESULT STDMETHODCALLTYPE OnStylusDown(float, float, const std::wstring&) override { return Note("OnStylusDown"); }
    HRESULT STDMETHODCALLTYPE OnStylusMove(float, float, const std::wstring&) override { return Note("OnStylusMove"); }
    HRESULT STDMETHODCALLTYPE OnStylusUp(float, float, const std::wstring&) override { return Note("OnStylusUp"); }
    HRESULT STDMETHODCALLTYPE OpenCamera(int, int) override { return Note("OpenCamera"); }
    HRESULT STDMETHODCALLTYPE SetPowerLineFrequency(int) override { return Note("SetPowerLineFrequency"); }
    HRESULT STDMETHODCALLTYPE SetAudioDeviceIndex(int) override { return Note("SetAudioDeviceIndex"); }
    HRESULT STDMETHODCALLTYPE StartRecord(const std::wstring&, int) override { return Note("StartRecord"); }
    HRESULT STDMETHODCALLTYPE StopRecord() override { return Note("StopRecord"); }
    bool STDMETHODCALLTYPE IsRecording() override { return false; }
    HRESULT STDMETHODCALLTYPE Stop() override { return Note("Stop"); }

    HRESULT STDMETHODCALLTYPE OnEditCommand(UINT command) override { return Note("OnEditCommand", command); }
    HRESULT STDMETHODCALLTYPE Undo() override { return Note("Undo"); }
    HRESULT STDMETHODCALLTYPE Redo() override { return Note("Redo"); }
    HRESULT STDMETHODCALLTYPE SetFlipHorizontal(bool flip) override { return Note("SetFlipHorizontal", flip); }
    HRESULT STDMETHODCALLTYPE SetFlipVertical(bool flip) override { return Note("SetFlipVertical", flip); }
    HRESULT STDMETHODCALLTYPE ShowWhiteBalancePanel(bool show) override { return Note("ShowWhiteBalancePanel", show); }
    HRESULT STDMETHODCALLTYPE SetTool(DrawTool tool) override { return Note("SetTool", tool); }
    HRESULT STDMETHODCALLTYPE EraseAll() override { return Note("EraseAll"); }
    HRESULT STDMETHODCALLTYPE CutSelection() override { return Note("CutSelection"); }
    HRESULT STDMETHODCALLTYPE CreateFromSelection() override { return Note("CreateFromSelection"); }
    HRESULT STDMETHODCALLTYPE SetHorverBorderColor(D2D1_COLOR_F c) override
    {
        return Note("SetHorverBorderColor", c.r, c.g, c.b, c.a);
    }
    HRESULT STDMETHODCALLTYPE SetFrameSize(UINT32 width, UINT32 height) override
    {
        return Note("SetFrameSize", width, height);
    }
    HRESULT STDMETHODCALLTYPE SetAutoFocus(bool on) override { return Note("SetAutoFocus", on); }
    HRESULT STDMETHODCALLTYPE SetBrightness(int position) override { return Note("SetBrightness", position); }
    HRESULT STDMETHODCALLTYPE ZoomIn(bool pressed) override { return Note("ZoomIn", pressed); }
    HRESULT STDMETHODCALLTYPE ZoomOut(bool pressed) override { return Note("ZoomOut", pressed); }
    HRESULT STDMETHODCALLTYPE ImportPicture(const std::wstring& path) override
    {
        return Note("ImportPicture", Narrow(path));
    }
    HRESULT STDMETHODCALLTYPE SaveImageAs(const std::wstring& path) override
    {
        return Note("SaveImageAs", Narrow(path));
    }
    HRESULT STDMETHODCALLTYPE OpenPicture(const std::wstring& path) override
    {
        // Held by the caller when another thread cannot take it now.
        if (cameraLock) {
            DWORD taken = 0;
            const HANDLE probe = CreateThread(nullptr, 0, &RecordingEngine::TryCameraLock, cameraLock, 0, nullptr);
            if (probe) {
                WaitForSingleObject(probe, 5000);
                GetExitCodeThread(probe, &taken);
                CloseHandle(probe);
            }
            pictureOpenedUnderLock = taken == 0;
        }
        Note("OpenPicture", Narrow(path));
        return openPictureResult;
    }
    HRESULT STDMETHODCALLTYPE SetBarsVisible(bool visible) override { return Note("SetBarsVisible", visible); }
    void STDMETHODCALLTYPE SetVideoActive(bool active) override { Note("SetVideoActive", active); }
    HRESULT STDMETHODCALLTYPE OpenFile(const std::wstring& path) override
    {
        Note("OpenFile", Narrow(path));
        return openFileResult;
    }
    HRESULT STDMETHODCALLTYPE Play() override { return Note("Play"); }
    HRESULT STDMETHODCALLTYPE Pause() override { return Note("Pause"); }
    HRESULT STDMETHODCALLTYPE Seek(int phase, int perMille) override { return Note("Seek", phase, perMille); }
    HRESULT STDMETHODCALLTYPE SetVolume(int index) override { return Note("SetVolume", index); }

protected:
    virtual ~RecordingEngine() = default;

private:
    static DWORD WINAPI TryCameraLock(void* lock)
    {
        auto* section = static_cast<CriticalSection*>(lock);
        if (!section->TryLock()) return 0;
        section->Unlock();
        return 1;
    }

    template <class... Values>
    HRESULT Note(const char* operation, const Values&... values)
    {
        std::ostringstream call;
        call << m_name << "." << operation << "(";
        const char* separator = "";
        ((call << separator << values, separator = ","), ...);
        call << ")";
        m_journal.Add(call.str());
        return S_OK;
    }

    const std::string m_name;
    Journal& m_journal;
};

// Three recording engines and no device lists.
class RecordingServices final : public PreviewServices
{
public:
    Journal journal;
    ComPtr<RecordingEngine> drawing, playback, live;

    HRESULT CreateDrawingEngine(HWND, IPreviewEngine** engine) override { return Make("drawing", drawing, engine); }
    HRESULT CreatePlaybackEngine(HWND, IPreviewEngine** engine) override { return Make("playback", playback, engine); }
    HRESULT CreateLiveEngine(HWND, IPreviewEngine** engine) override { return Make("live", live, engine); }
    IDeviceEnumerator* DeviceEnumerator() override { return nullptr; }
    HRESULT AddAudioListener(IAudioChangeListener*) override { return S_OK; }
    int AudioDeviceCount() override { return 0; }
    std::wstring AudioDeviceId(int) override { return std::wstring(); }

private:
    HRESULT Make(const char* name, ComPtr<RecordingEngine>& slot, IPreviewEngine** engine)
    {
        ComPtr<RecordingEngine> made;
        const HRESULT hr = SharedObject<RecordingEngine>::Create(made.Out(), name, journal);
        slot = made;
        *engine = made.Detach();
        return hr;
    }
};

// A string value of the program's store set (or removed, for null) for one test and put back
// afterwards.
class StoredString
{
public:
    StoredString(const wchar_t* name, const wchar_t* value) : m_name(name), m_key(ProgramSettingsKey())
    {
        m_had = GetRegistryString(name, &m_old) == ERROR_SUCCESS;
        if (value)
            testsupport::WriteString(HKEY_CURRENT_USER, m_key, name, value);
        else
            testsupport::DeleteValue(HKEY_CURRENT_USER, m_key, name);
    }
    ~StoredString()
    {
        if (m_had)
            testsupport::WriteString(HKEY_CURRENT_USER, m_key, m_name, m_old);
        else
            testsupport::DeleteValue(HKEY_CURRENT_USER, m_key, m_name);
    }
    StoredString(const StoredString&) = delete;
    StoredString& operator=(const StoredString&) = delete;

private:
    const wchar_t* m_name;
    std::wstring m_key;
    bool m_had = false;
    std::wstring m_old;
};

std::wstring Stored(const wchar_t* name)
{
    return testsupport::ReadString(HKEY_CURRENT_USER, ProgramSettingsKey(), name);
}

BOOL CALLBACK FindVisibleDialog(HWND window, LPARAM data)
{
    wchar_t className[64] = {};
    GetClassNameW(window, className, ARRAYSIZE(className));
    if (lstrcmpW(className, L"#32770") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
    }
    return TRUE;
}

// Acts on the first visible dialog of this thread from a thread timer, which fires inside
// the dialog's modal loop; each dialog that appears is handed to the next script, once.
class DialogDriver
{
public:
    explicit DialogDriver(std::vector<std::function<void(HWND)>> scripts) : m_scripts(std::move(scripts))
    {
        s_driver = this;
        m_timer = SetTimer(nullptr, 0, 50, &DialogDriver::OnTimer);
    }
    ~DialogDriver()
    {
        KillTimer(nullptr, m_timer);
        s_driver = nullptr;
    }
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // Scripts that ran.
    size_t Ran() const { return m_next; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        DialogDriver* self = s_driver;
        if (!self || self->m_busy || self->m_next >= self->m_scripts.size()) return;
        HWND dialog = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindVisibleDialog, reinterpret_cast<LPARAM>(&dialog));
        if (!dialog || self->m_seen.count(dialog)) return;
        self->m_seen.insert(dialog);
        self->m_busy = true;
        self->m_scripts[self->m_next++](dialog);
        self->m_busy = false;
    }

    static DialogDriver* s_driver;
    std::vector<std::function<void(HWND)>> m_scripts;
    std::set<HWND> m_seen;
    size_t m_next = 0;
    bool m_busy = false;
    UINT_PTR m_timer = 0;
};
DialogDriver* DialogDriver::s_driver = nullptr;

std::wstring TextOf(HWND window)
{
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, ARRAYSIZE(text));
    return text;
}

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
        m_services.journal.Take();
        m_main.Commands().clear();
    }

    HRESULT Command(WORD id, WORD value = 0, LPARAM lParam = 0)
    {
        return m_preview->OnCommand(MAKEWPARAM(id, value), lParam);
    }

    std::vector<std::string> Calls() { return m_services.journal.Take(); }

    testsupport::TestFolder m_records{L"veltrix-records"};
    testsupport::TestFolder m_imports{L"veltrix-imports"};
    std::wstring m_recordFolder = m_records.Trimmed();
    std::wstring m_importFolder = m_imports.Trimmed();
    StoredString m_recordPath;
    StoredString m_importPath;
    StoredString m_font;
    wchar_t m_directory[MAX_PATH] = {};
    MainWindowStandIn m_main;
    RecordingServices m_services;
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
    {0, 32, 0, 0, {"live.Undo()"}},
    {2, 32, 0, 0, {"drawing.Undo()"}},
    {1, 33, 0, 0, {"playback.Redo()"}},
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
    {0, 67, 0, 0, {"live.EraseAll()"}},
    {0, 68, 0, 0, {"live.SetTool(5)"}},
    {0, 69, 0, 0, {"live.SetTool(6)"}},
    {1, 70, 0, 0, {"playback.SetTool(7)"}},
    {0, 71, 0, 0, {"live.SetTool(8)"}},
    {0, 72, 0, 0, {"live.SetTool(9)"}},
    {2, 73, 0, 0, {"drawing.SetTool(10)", "drawing.CutSelection()"}},
    {0, 74, 0, 0, {"live.SetTool(11)", "live.CreateFromSelection()"}},
    {0, 75, 0, 0, {"live.SetTool(0)"}},
    {2, 104, 0, 0, {"drawing.SetHorverBorderColor(1,1,1,1)"}},
    {2, 105, 0, 0, {"drawing.SetHorverBorderColor(0,0,0,1)"}},
    {2, 107, 0, 0, {"drawing.SetFrameSize(1920,1080)"}},
    {2, 107, 1, 0, {"drawing.SetFrameSize(1920,1440)"}},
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
    {0, 108, 0, 0, {"playback.Play()"}},
    {2, 109, 0, 0, {"playback.Pause()"}},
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
        const std::string restored = std::string(names[mode]) + ".RestoreOperation(" + std::to_string(c.handedOn) + ")";
        const std::vector<std::string> calls = Calls();
        EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), restored))
            << "after " << testing::PrintToString(c.commands);
        EXPECT_EQ(c.handedOn, m_preview->CurrentTool());
    }
}

TEST_F(CommandsTest, IntervalTimerOpensAtThePointGivenUnlessItIsOpen)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    POINT first{312, 208};
    Command(41, 0, reinterpret_cast<LPARAM>(&first));
    EXPECT_EQ(312, m_preview->Timer().position.x);
    EXPECT_EQ(208, m_preview->Timer().position.y);

    // A dialog that is open keeps its place and its handle.
    const HWND open = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, open);
    m_preview->Timer().dialog = open;
    POINT second{5, 6};
    Command(41, 0, reinterpret_cast<LPARAM>(&second));
    EXPECT_EQ(open, m_preview->Timer().dialog);
    EXPECT_EQ(312, m_preview->Timer().position.x);

    // One that has gone is opened again at the new point.
    DestroyWindow(open);
    Command(41, 0, reinterpret_cast<LPARAM>(&second));
    EXPECT_EQ(5, m_preview->Timer().position.x);
    EXPECT_EQ(6, m_preview->Timer().position.y);
    EXPECT_NE(open, m_preview->Timer().dialog);
    EXPECT_TRUE(Calls().empty());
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
    m_services.live->openPictureResult = static_cast<HRESULT>(0x88982F50);
    m_services.live->cameraLock = &m_preview->CameraLock();
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        const std::wstring path = m_records / c.name;
        ASSERT_TRUE(testsupport::WriteBytes(path, "x"));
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
            expected = {"playback.OpenFile(" + file + ")", "playback.SetVideoActive(1)", "live.NotifyOwner(6)"};
            EXPECT_EQ(S_FALSE, hr);
        } else {
            expected = {"playback.Stop()", "live.NotifyOwner(12,0)", "live.OpenPicture(" + file + ")",
                        "live.SetVideoActive(0)", "live.NotifyOwner(6)"};
            EXPECT_EQ(static_cast<HRESULT>(0x88982F50), hr);
            EXPECT_TRUE(m_services.live->pictureOpenedUnderLock);
        }
        EXPECT_EQ(expected, Calls());

        // The tip: its record stays with the working area, whose address went to the engine.
        const TipInfo& tip = m_preview->OpenFileTip();
        EXPECT_EQ(std::wstring(L"Open file\n") + c.name, tip.text);
        EXPECT_EQ(GetAppDirectory() + L"Resources\\button_openfile.png", tip.imagePath);
        EXPECT_EQ(203, tip.id);
        EXPECT_EQ(reinterpret_cast<LPARAM>(&tip), m_services.live->lastNotificationValue);
    }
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
        // The proposed name confirmed as it is, once it exists.
        DialogDriver driver({[&](HWND dialog) {
            view = ViewOf(dialog);
            chosen = m_imports / FileNameOf(view.name);
            testsupport::WriteBytes(chosen, "x");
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
    ASSERT_TRUE(testsupport::WriteBytes(path, "x"));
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

// Chooses a face and a size in the font dialog, then presses OK.
std::function<void(HWND)> ChooseFace(const wchar_t* face, const wchar_t* size, bool* found)
{
    return [=](HWND dialog) {
        const HWND faces = GetDlgItem(dialog, cmb1);
        const HWND sizes = GetDlgItem(dialog, cmb3);
        *found =
            SendMessageW(faces, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(face)) != CB_ERR;
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(faces));
        SendMessageW(sizes, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(size));
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb3, CBN_SELCHANGE), reinterpret_cast<LPARAM>(sizes));
        Press(dialog, IDOK);
    };
}

TEST_F(CommandsTest, FontChosenGoesToTheThreeEnginesAndIsStored)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    bool found = false;
    HRESULT hr = E_UNEXPECTED;
    {
        DialogDriver driver({ChooseFace(L"Liberation Serif", L"20", &found)});
        hr = Command(102);
        EXPECT_EQ(1u, driver.Ran());
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(S_OK, hr);
    const std::vector<std::string> expected = {"drawing.SetTextFormat()", "playback.SetTextFormat()",
                                               "live.SetTextFormat()"};
    EXPECT_EQ(expected, Calls());
    EXPECT_EQ(L"Liberation Serif,20", Stored(L"TextFont"));
    EXPECT_EQ(L"Liberation Serif", m_preview->FontFace());
    for (RecordingEngine* engine : {m_services.drawing.Get(), m_services.playback.Get(), m_services.live.Get()}) {
        ASSERT_EQ(1u, engine->formats.size());
        const TextFormatInfo& format = engine->formats[0];
        EXPECT_STREQ(L"Liberation Serif", format.familyName);
        EXPECT_EQ(20.0f, format.fontSize);
        EXPECT_EQ(DWRITE_FONT_WEIGHT_NORMAL, format.fontWeight);
        EXPECT_EQ(DWRITE_FONT_STYLE_NORMAL, format.fontStyle);
        EXPECT_EQ(DWRITE_FONT_STRETCH_NORMAL, format.fontStretch);
        EXPECT_EQ(0xFF000000u, format.color);
        EXPECT_FALSE(format.hasUnderline);
        EXPECT_FALSE(format.hasStrikethrough);
    }
}

TEST_F(CommandsTest, FontDialogCancelledChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const TextFormatInfo before = m_preview->TextFormat();
    {
        DialogDriver driver({[](HWND dialog) { Press(dialog, IDCANCEL); }});
        EXPECT_EQ(S_OK, Command(102));
        EXPECT_EQ(1u, driver.Ran());
    }
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(L"<missing>", Stored(L"TextFont"));
    EXPECT_EQ(L"Calibri", m_preview->FontFace());
    EXPECT_EQ(0, memcmp(&before, &m_preview->TextFormat(), sizeof(before)));
}
} // namespace
