// The engine's forwarders to its drawing surface: the result each one gives for a surface that
// fails, the zoom buttons driving the camera or the surface's repeat by the camera's kind, and
// the camera closed before a picture is opened.

#include "CameraTestSupport.h"
#include "EngineTestSupport.h"
#include "MessagePump.h"
#include "TestFiles.h"

#include <camera/DeviceEnumerator.h>
#include <engines/DShowPreview.h>
#include <engines/Preview.h>

#include <framework/ComPtr.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using enginetest::NotificationWindow;

namespace
{

// Milliseconds, as an upper limit: a wait ends as soon as its condition holds.
constexpr DWORD kWatchdog = 10000;
const D2D1_COLOR_F kOpaqueBlack = {0.0f, 0.0f, 0.0f, 1.0f};

// Attach takes over the reference that CreateInstance returned, without adding another. A failed
// creation is recorded as a test failure and gives an empty holder. The zoom models are set here
// so that DetectCameraZoom can recognise the test path later.
ComPtr<CPreview> MakeEngine(HWND video, HWND owner)
{
    CPreview* engine = nullptr;
    EXPECT_EQ(S_OK, CPreview::CreateInstance(video, owner, &engine));
    ComPtr<CPreview> held;
    held.Attach(engine);
    if (held) enginetest::GiveTestZoomModels(*held);
    return held;
}

// A 4 x 3 BMP of one colour (blue, green, red bytes; rows of 12 bytes need no padding).
std::string SolidBitmap(BYTE blue, BYTE green, BYTE red)
{
    // The pixels start after the 14-byte file header and the 40-byte info header. With 4 * 3 * 3 =
    // 36 bytes of pixels the file is 90 bytes long.
    constexpr UINT32 kWidth = 4, kHeight = 3, kPixels = 54;
    std::string file(kPixels + kWidth * kHeight * 3, '\0');
    // BMP fields are little-endian and some lie at unaligned offsets, so the value is written byte
    // by byte: 90 becomes 5A 00 00 00.
    auto put32 = [&](size_t at, UINT32 value) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<UINT32>(file.size()));
    put32(10, kPixels);
    put32(14, 40);
    put32(18, kWidth);
    // A positive height means rows stored bottom-up, which makes no difference for a single
    // colour.
    put32(22, kHeight);
    // One plane and 24 bits per pixel. Both fields are 16 bits wide; their high bytes keep the
    // zero the string was filled with.
    file[26] = 1;
    file[28] = 24;
    put32(34, kWidth * kHeight * 3);
    for (size_t at = kPixels; at < file.size(); at += 3) {
        file[at] = static_cast<char>(blue);
        file[at + 1] = static_cast<char>(green);
        file[at + 2] = static_cast<char>(red);
    }
    return file;
}

// Asks the engine for the current value of a zoom control, so a test can see what a button press
// left in the camera.
UINT32 ReadZoomControl(DShowPreview& engine, ULONG control)
{
    // Starts at a value no test expects, so a call that succeeds without writing is not mistaken
    // for a 0 or 1 from the camera.
    UINT32 value = 0xFFFFFFFF;
    EXPECT_EQ(S_OK, engine.ExtensionUnitControl(kZoomExtensionUnit, control, kZoomExtensionNode, &value, sizeof(value),
                                                true));
    return value;
}

} // namespace

// Each forwarder against a twin surface in the same state given the same call. Without a
// window and with files that are not there the surface fails where it can: the forwarders
// that pass its result on must give that failure, the others 0 whatever it was.
TEST(EngineForwarders, PassTheSurfacesResultOrAnswerZero)
{
    enum Answer
    {
        kPassesResult,
        kAnswersZero,
    };
    struct Case
    {
        const char* name;
        std::function<HRESULT(CPreview&)> engine;
        // May be empty for a forwarder without a counterpart to compare; the expected result is
        // then S_OK.
        std::function<HRESULT(DrawDevice&)> surface;
        Answer answer;
        bool surfaceFails; // the surface's answer is not 0, so the two kinds differ
    };
    // The paths below lie in a folder of the test's own and are not created, so the calls fail for
    // a missing path whatever the machine holds.
    testsupport::TestFolder folder(L"veltrix-forward");
    const std::wstring missingFolder = folder / L"absent";
    const std::wstring missingFile = folder / L"absent\\picture.png";
    const TextFormatInfo format = {};
    const std::vector<D2D1_POINT_2F> points = {{10.0f, 10.0f}, {40.0f, 30.0f}};
    // The rows run in order on one engine and one twin, and both keep their state from row to row.
    // Undo and Redo must therefore stay ahead of anything that draws, and a stylus or button press
    // ahead of its move and release. A row put in the middle changes the state the later ones
    // meet, though equally for both sides.
    const Case cases[] = {
        // Nothing drawn yet, so nothing to undo or redo: the surface fails.
        {"Undo", [](CPreview& e) { return e.Undo(); }, [](DrawDevice& s) { return s.Undo(); }, kAnswersZero, true},
        {"Redo", [](CPreview& e) { return e.Redo(); }, [](DrawDevice& s) { return s.Redo(); }, kAnswersZero, true},
        {"SetRotation", [](CPreview& e) { return e.SetRotation(90.0f); },
         [](DrawDevice& s) { return s.SetRotation(90.0f); }, kPassesResult, false},
        {"SetZoom", [](CPreview& e) { return e.SetZoom(2.0f); }, [](DrawDevice& s) { return s.SetZoom(2.0f); },
         kPassesResult, false},
        {"SetFillColor", [](CPreview& e) { return e.SetFillColor(nullptr); },
         [](DrawDevice& s) { return s.SetFillColor(nullptr); }, kPassesResult, true},
        {"SetLineColor", [](CPreview& e) { return e.SetLineColor(nullptr); },
         [](DrawDevice& s) { return s.SetLineColor(nullptr); }, kPassesResult, true},
        {"SetStrokeWidth", [](CPreview& e) { return e.SetStrokeWidth(15.0f); },
         [](DrawDevice& s) { return s.SetStrokeWidth(15.0f); }, kPassesResult, false},
        {"SetFlipHorizontal", [](CPreview& e) { return e.SetFlipHorizontal(true); },
         [](DrawDevice& s) { return s.SetFlipHorizontal(TRUE); }, kPassesResult, false},
        {"SetFlipVertical", [](CPreview& e) { return e.SetFlipVertical(true); },
         [](DrawDevice& s) { return s.SetFlipVertical(TRUE); }, kPassesResult, false},
        {"ShowWhiteBalancePanel", [](CPreview& e) { return e.ShowWhiteBalancePanel(true); },
         [](DrawDevice& s) { return s.ShowWhiteBalancePanel(TRUE); }, kPassesResult, false},
        {"TakeSnapshot", [&](CPreview& e) { return e.TakeSnapshot(missingFolder, 2); },
         [&](DrawDevice& s) { return s.TakeSnapshot(missingFolder, 2); }, kPassesResult, true},
        {"OpenPicture", [&](CPreview& e) { return e.OpenPicture(missingFile); },
         [&](DrawDevice& s) { return s.OpenPicture(missingFile); }, kPassesResult, true},
        {"ImportPicture", [&](CPreview& e) { return e.ImportPicture(missingFile); },
         [&](DrawDevice& s) { return s.ImportPicture(missingFile); }, kPassesResult, true},
        {"SaveImageAs", [&](CPreview& e) { return e.SaveImageAs(missingFile); },
         [&](DrawDevice& s) { return s.SaveImageAs(missingFile); }, kPassesResult, true},
        {"SetFreeze", [](CPreview& e) { return e.SetFreeze(true); }, [](DrawDevice& s) { return s.SetFreeze(true); },
         kPassesResult, false},
        {"OnStylusDown", [](CPreview& e) { return e.OnStylusDown(5.0f, 5.0f, L"Pen"); },
         [](DrawDevice& s) { return s.OnStylusDown(5.0f, 5.0f, L"Pen"); }, kPassesResult, false},
        {"OnStylusMove", [](CPreview& e) { return e.OnStylusMove(9.0f, 9.0f, L"Pen"); },
         [](DrawDevice& s) { return s.OnStylusMove(9.0f, 9.0f, L"Pen"); }, kPassesResult, false},
        {"OnStylusUp", [](CPreview& e) { return e.OnStylusUp(9.0f, 9.0f, L"Pen"); },
         [](DrawDevice& s) { return s.OnStylusUp(9.0f, 9.0f, L"Pen"); }, kPassesResult, false},
        {"OnMouseEnter", [](CPreview& e) { return e.OnMouseEnter(5.0f, 5.0f); },
         [](DrawDevice& s) { return s.OnMouseEnter(5.0f, 5.0f); }, kPassesResult, false},
        {"OnMouseLeave", [](CPreview& e) { return e.OnMouseLeave(); }, [](DrawDevice& s) { return s.OnMouseLeave(); },
         kPassesResult, false},
        {"OnChar", [](CPreview& e) { return e.OnChar(L'a', 1); }, [](DrawDevice& s) { return s.OnChar(L'a', 1); },
         kPassesResult, false},
        {"OnKeyDown", [](CPreview& e) { return e.OnKeyDown(VK_DELETE); },
         [](DrawDevice& s) { return s.OnKeyDown(VK_DELETE); }, kPassesResult, false},
        {"CreateFromSelection", [](CPreview& e) { return e.CreateFromSelection(); },
         [](DrawDevice& s) { return s.CreateFromSelection(); }, kPassesResult, false},
        {"CutSelection", [](CPreview& e) { return e.CutSelection(); }, [](DrawDevice& s) { return s.CutSelection(); },
         kPassesResult, false},
        {"RestoreOperation",
         [&](CPreview& e) { return e.RestoreOperation(points, DrawToolRectangle, DrawToolRectangle, L"", 1920, 1080); },
         [&](DrawDevice& s) {
             return s.RestoreOperation(points, DrawToolRectangle, DrawToolRectangle, L"", 1920, 1080);
         },
         kPassesResult, false},
        {"GetCurrentOperation",
         [](CPreview& e) {
             // The outputs are filled but not compared; the row is about the returned result.
             std::vector<D2D1_POINT_2F> got;
             DrawTool type = DrawToolNone;
             std::wstring path;
             return e.GetCurrentOperation(&got, &type, &path);
         },
         [](DrawDevice& s) {
             std::vector<D2D1_POINT_2F> got;
             DrawTool type = DrawToolNone;
             std::wstring path;
             return s.GetCurrentOperation(&got, &type, &path);
         },
         kPassesResult, false},
        {"SetTextFormat", [&](CPreview& e) { return e.SetTextFormat(format); },
         [&](DrawDevice& s) { return s.SetTextFormat(format); }, kPassesResult, false},
        {"SetHorverBorderColor", [](CPreview& e) { return e.SetHorverBorderColor(kOpaqueBlack); },
         [](DrawDevice& s) { return s.SetHorverBorderColor(kOpaqueBlack); }, kPassesResult, false},
        {"SetBorderColor", [](CPreview& e) { return e.SetBorderColor(kOpaqueBlack); },
         [](DrawDevice& s) { return s.SetBorderColor(kOpaqueBlack); }, kPassesResult, false},
        {"OnLeftButtonDown", [](CPreview& e) { return e.OnLeftButtonDown(5.0f, 5.0f); },
         [](DrawDevice& s) { return s.OnLeftButtonDown(5.0f, 5.0f); }, kAnswersZero, false},
        {"OnMouseMove", [](CPreview& e) { return e.OnMouseMove(9.0f, 9.0f); },
         [](DrawDevice& s) { return s.OnMouseMove(9.0f, 9.0f); }, kAnswersZero, false},
        {"OnLeftButtonUp", [](CPreview& e) { return e.OnLeftButtonUp(9.0f, 9.0f); },
         [](DrawDevice& s) { return s.OnLeftButtonUp(9.0f, 9.0f); }, kAnswersZero, false},
        {"OnContextMenu", [](CPreview& e) { return e.OnContextMenu(5.0f, 5.0f); },
         [](DrawDevice& s) { return static_cast<HRESULT>(s.OnContextMenu(5.0f, 5.0f)); }, kAnswersZero, false},
        {"OnEditCommand", [](CPreview& e) { return e.OnEditCommand(32771); },
         [](DrawDevice& s) { return s.OnEditCommand(32771); }, kAnswersZero, false},
        {"EraseAll", [](CPreview& e) { return e.EraseAll(); }, [](DrawDevice& s) { return s.EraseAll(); }, kAnswersZero,
         false},
        {"SetTool", [](CPreview& e) { return e.SetTool(DrawToolPencil); },
         [](DrawDevice& s) { return s.SetTool(DrawToolPencil); }, kAnswersZero, false},
        {"NotifyWindowMoved", [](CPreview& e) { return e.NotifyWindowMoved(); }, nullptr, kAnswersZero, false},
    };
    // No window: the engine's surface has no window target, as the twin.
    ComPtr<CPreview> engine = MakeEngine(nullptr, nullptr);
    // Brought to the engine's state by hand: creating the resources with a null window leaves the
    // twin without a window target too.
    DrawDevice twin;
    twin.CreateDeviceResources(nullptr);
    for (const Case& c : cases) {
        // The twin gets its call in the same round as the engine, so their histories stay equal.
        // Skipping one side for a row would make later comparisons meaningless.
        const HRESULT expected = c.surface ? c.surface(twin) : S_OK;
        const HRESULT got = c.engine(*engine);
        // Guards the table itself. If the surface succeeded here, passing its result on and
        // answering zero would look the same and the row would prove nothing.
        if (c.surfaceFails) {
            EXPECT_NE(0, expected) << c.name << ": the surface was to fail";
        }
        if (c.answer == kPassesResult) {
            EXPECT_EQ(expected, got) << c.name;
        } else {
            EXPECT_EQ(0, got) << c.name;
        }
    }
    engine->ReleaseReaderCallbacks();
}

namespace
{

// A live engine on a window with camera `pathNumber` open (format 2, MJPG 1920 x 1080), closed
// and its callbacks released at the end.
class OpenLiveEngine
{
public:
    // Fatal assertions cannot be used in a constructor, so problems are recorded with EXPECT and
    // the outcome is left in opened, which a test must assert before it uses the engine.
    OpenLiveEngine(HWND window, int pathNumber)
    {
        DShowPreview* engine = nullptr;
        EXPECT_EQ(S_OK, DShowPreview::CreateInstance(window, window, enginetest::QuietAssessment(), &engine));
        m_engine.Attach(engine);
        // Must come before OpenCamera, so that the open can find the camera among the zoom models.
        if (m_engine) enginetest::GiveTestZoomModels(*m_engine);
        IDeviceEnumerator* enumerator = GetDeviceEnumerator();
        const int index = cameratest::FindDevice(enumerator, cameratest::DevicePathOf(pathNumber));
        EXPECT_GE(index, 0);
        ComPtr<IDeviceInfo> device;
        // The format is made current before the camera is opened below.
        if (index >= 0 && SUCCEEDED(enumerator->GetDevice(index, TRUE, device.Out())))
            EXPECT_EQ(S_OK, device->SetCurrentFormatIndex(2));
        if (m_engine) opened = m_engine->OpenCamera(index, 0);
    }
    // Runs also when a failed ASSERT leaves the test early, so the camera does not stay open for
    // the next test. The camera is closed before the callbacks are released.
    ~OpenLiveEngine()
    {
        if (m_engine) {
            m_engine->CloseCamera();
            m_engine->ReleaseReaderCallbacks();
        }
    }
    DShowPreview* operator->() const { return m_engine.Get(); }
    DShowPreview& operator*() const { return *m_engine.Get(); }

    // Stays E_FAIL when no engine could be made, so asserting it also keeps a test from going
    // through the operators with a null engine.
    HRESULT opened = E_FAIL;

private:
    ComPtr<DShowPreview> m_engine;
};

// The tip texts received, in order.
std::vector<std::wstring> TipTexts(NotificationWindow& window)
{
    // Received pumps the queue first and gives everything since the last Clear, so a second call
    // returns the earlier texts again along with the new ones.
    std::vector<std::wstring> texts;
    for (const enginetest::Notification& n : window.Received(kShowTipNotification)) texts.push_back(n.tip.text);
    return texts;
}

// A text shorter than the start compares unequal rather than throwing. The newline in the starts
// used here matters: "Zoom\nZoom In" does not start with "Zoom In\n", so a camera tip is not taken
// for a repeat tip.
bool StartsWith(const std::wstring& text, const std::wstring& start)
{
    return text.compare(0, start.size(), start) == 0;
}

} // namespace

TEST(EngineForwarders, ZoomGoesToTheCameraOrToTheSurfacesRepeatByTheFlag)
{
    // Declared before the engines, so it outlives each of them and can still take what they post
    // while closing. The three blocks share it, one engine at a time.
    NotificationWindow window;
    {
        // Without the flag the surface's repeat ticks until released; with it the camera's
        // zoom answers after its tip (the base engine's extension unit accepts everything).
        ComPtr<CPreview> engine = MakeEngine(window.Handle(), window.Handle());
        // A null path matches no model, which leaves the engine on the surface's zoom.
        ASSERT_FALSE(engine->DetectCameraZoom(nullptr));
        const struct
        {
            std::function<HRESULT(bool)> zoom;
            const wchar_t* repeatTip;
            const wchar_t* cameraTip;
        } directions[] = {
            {[&](bool pressed) { return engine->ZoomIn(pressed); }, L"Zoom In\n", L"Zoom\nZoom In"},
            {[&](bool pressed) { return engine->ZoomOut(pressed); }, L"Zoom Out\n", L"Zoom\nZoom Out"},
        };
        for (const auto& direction : directions) {
            // The round before ended with the flag set, so it is taken away again for the next
            // direction.
            ASSERT_FALSE(engine->DetectCameraZoom(nullptr));
            // Drops the tips of the previous direction, which would otherwise come first in the
            // list checked below.
            window.Clear();
            EXPECT_EQ(S_OK, direction.zoom(true));
            // Any value is accepted, because for a tip it is the address of the posted copy. The
            // button counts as held until the release below, so the wait gives the repeat time to
            // tick.
            ASSERT_TRUE(window.WaitFor(kShowTipNotification, -1, kWatchdog));
            EXPECT_EQ(S_OK, direction.zoom(false));
            std::vector<std::wstring> texts = TipTexts(window);
            ASSERT_FALSE(texts.empty());
            // The repeat may have ticked more than once by now, so the first text is checked and
            // the number is left open.
            EXPECT_TRUE(StartsWith(texts.front(), direction.repeatTip)) << texts.front().c_str();

            // The path is in lower case while the model list has VID_1D6B&PID_0101 in capitals, so
            // the match must ignore case.
            ASSERT_TRUE(engine->DetectCameraZoom(L"\\\\?\\usb#vid_1d6b&pid_0101&mi_00"));
            window.Clear();
            EXPECT_EQ(S_OK, direction.zoom(true));
            EXPECT_EQ(S_OK, direction.zoom(false));
            texts = TipTexts(window);
            // One tip for the press and one for the release. A surface repeat still running could
            // add a third or change the text.
            ASSERT_EQ(2u, texts.size());
            EXPECT_EQ(direction.cameraTip, texts[0]);
            EXPECT_EQ(direction.cameraTip, texts[1]);
        }
        engine->ReleaseReaderCallbacks();
    }
    {
        // The live engine with the flag but no camera to take the extension-unit command: the
        // digital zoom takes over from that press on, and its release stops the repeat.
        DShowPreview* live = nullptr;
        ASSERT_EQ(S_OK,
                  DShowPreview::CreateInstance(window.Handle(), window.Handle(), enginetest::QuietAssessment(), &live));
        ComPtr<DShowPreview> engine;
        engine.Attach(live);
        enginetest::GiveTestZoomModels(*engine);
        UINT32 command = kZoomInCommand;
        // Shows the starting condition: with no camera open the command is refused. If it were
        // accepted, the presses below would not reach the fallback to the digital zoom.
        ASSERT_TRUE(FAILED(engine->ExtensionUnitControl(kZoomExtensionUnit, kZoomCommandControl, kZoomExtensionNode,
                                                        &command, sizeof(command), false)));
        const struct
        {
            std::function<HRESULT(bool)> zoom;
            const wchar_t* repeatTip;
        } directions[] = {
            {[&](bool pressed) { return engine->ZoomIn(pressed); }, L"Zoom In\n"},
            {[&](bool pressed) { return engine->ZoomOut(pressed); }, L"Zoom Out\n"},
        };
        for (const auto& direction : directions) {
            // Needed in each round, because the failed press of the round before turned the flag
            // off.
            ASSERT_TRUE(engine->DetectCameraZoom(L"\\\\?\\usb#vid_1d6b&pid_0101&mi_00"));
            window.Clear();
            EXPECT_EQ(S_OK, direction.zoom(true));
            // The press still reports success, yet the refused command has cleared the flag.
            EXPECT_FALSE(engine->UsesCameraZoom());
            // The camera's tip of the failed press, then the surface's repeat.
            const auto repeating = [&] {
                for (const std::wstring& text : TipTexts(window))
                    if (StartsWith(text, direction.repeatTip)) return true;
                return false;
            };
            EXPECT_TRUE(testsupport::PumpUntil(repeating, kWatchdog));
            // With the flag now off the release goes to the surface, the side that is repeating.
            // Were it sent to the camera, the repeat would go on.
            EXPECT_EQ(S_OK, direction.zoom(false));
        }
        engine->ReleaseReaderCallbacks();
    }
    {
        // The live engine on a camera with the extension unit: the camera gets the command and
        // the pressed flag; every tip is the camera's (no surface repeat ticks).
        OpenLiveEngine engine(window.Handle(), enginetest::kZoomCameraPath);
        ASSERT_EQ(S_OK, engine.opened);
        // Nothing here calls DetectCameraZoom: opening the camera set the flag from its device
        // path.
        ASSERT_TRUE(engine->UsesCameraZoom());
        window.Clear();
        EXPECT_EQ(S_OK, engine->ZoomIn(true));
        // Read back through the same extension unit, so this checks what reached the camera and
        // not what the engine meant to send.
        EXPECT_EQ(kZoomInCommand, ReadZoomControl(*engine, kZoomCommandControl));
        EXPECT_EQ(1u, ReadZoomControl(*engine, kZoomPressedControl));
        EXPECT_EQ(S_OK, engine->ZoomIn(false));
        // Releasing must clear the pressed control, or the camera would be left with its button
        // down.
        EXPECT_EQ(0u, ReadZoomControl(*engine, kZoomPressedControl));
        EXPECT_EQ(S_OK, engine->ZoomOut(true));
        EXPECT_EQ(kZoomOutCommand, ReadZoomControl(*engine, kZoomCommandControl));
        EXPECT_EQ(S_OK, engine->ZoomOut(false));
        testsupport::PumpMessages();
        // A text of the surface's repeat, such as one starting with "Zoom In\n", matches neither
        // string and fails here.
        for (const std::wstring& text : TipTexts(window))
            EXPECT_TRUE(text == L"Zoom\nZoom In" || text == L"Zoom\nZoom Out") << text.c_str();
    }
}

TEST(EngineForwarders, OpenPictureClosesTheCameraFirst)
{
    NotificationWindow window;
    testsupport::TestFolder folder(L"veltrix-forward");
    const std::wstring picture = folder / L"red.bmp";
    // The arguments are in blue, green, red order, so this is pure red. The file must be readable,
    // because the second block expects the open to succeed.
    ASSERT_TRUE(testsupport::WriteBytes(picture, SolidBitmap(0, 0, 255)));
    {
        // The base engine's close, whether or not the picture can be read: the recording is
        // reported stopped.
        ComPtr<CPreview> engine = MakeEngine(nullptr, window.Handle());
        // Leaves out whatever creating the engine posted, so the count below belongs to
        // OpenPicture.
        window.Clear();
        // The file is missing, so the open fails; the notification checked next shows that the
        // close had run all the same.
        EXPECT_TRUE(FAILED(engine->OpenPicture(folder / L"absent.png")));
        const std::vector<enginetest::Notification> stopped = window.Received(kRecordingStoppedNotification);
        ASSERT_EQ(1u, stopped.size());
        EXPECT_EQ(1, stopped[0].value);
        engine->ReleaseReaderCallbacks();
    }
    {
        // The live engine's own close: the camera stops before the picture is loaded.
        OpenLiveEngine engine(window.Handle(), enginetest::kPlainCameraPath);
        ASSERT_EQ(S_OK, engine.opened);
        // Opening the camera may have posted state notifications of its own. Clearing them leaves
        // the close as the source of the one counted below.
        window.Clear();
        EXPECT_EQ(S_OK, engine->OpenPicture(picture));
        const std::vector<enginetest::Notification> state = window.Received(kCameraStateNotification);
        // Exactly one, so the camera is not reported closed twice, and its value 0 stands for the
        // stopped state.
        ASSERT_EQ(1u, state.size());
        EXPECT_EQ(0, state[0].value);
        // Laid out for the 4 x 3 picture, not the camera's 16 x 9 frames.
        testsupport::PumpMessages();
        // At a width of 1920 a 4 x 3 picture gives 1920 * 3 / 4 = 1440, while the camera's frames
        // would give 1920 * 9 / 16 = 1080.
        EXPECT_EQ(1440u, engine->Surface().GetWorkingHeight());
    }
}
