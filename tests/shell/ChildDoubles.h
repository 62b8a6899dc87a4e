#pragma once
// Doubles of the main window's children, made by the start-up environment's child-handler
// factory: every bar with IWindowBar, the working area with IWindowPreview, all of them
// layout children. They write what they are asked, in order, to one log of the test, and
// count their Finalize calls and the doubles still alive. GUI thread only.

#include <shell/QuenvarApplication.h>

#include <mainwindow/IWindowPreview.h>
#include <mainwindow/WindowBar.h>
#include <framework/WindowMessageHandler.h>

#include "ShellTestSupport.h"

#include <sstream>
#include <string>
#include <vector>

namespace ShellTest
{
struct ChildDoubleLog
{
    // "left.SetMode(1)", "SwitchMode(1)", "SetZoom(1.5)", and each command a child receives
    // as "<child> <id>/<high word> <lParam>", such as "area 34/0 0" or "left 144/17 1".
    std::vector<std::string> events;
    int alive = 0;
    int finalized[kChildWindowCount] = {};
    // What the working area answers to ConfirmStopCapture.
    INT32 confirmAnswer = 0;
    // The working area's rectangle in the main window when it last received a command.
    RECT areaAtLastCommand{};
    // The row the factory fails (kChildWindowCount: none): it makes no handler and returns
    // kFactoryFailure, or, with refuseCreate, makes one whose window refuses its creation.
    UINT failingRow = kChildWindowCount;
    bool refuseCreate = false;
    // The working area as a plain layout child, without IWindowPreview.
    bool areaWithoutPreview = false;
};
inline ChildDoubleLog& DoubleLog()
{
    static ChildDoubleLog log;
    return log;
}
constexpr HRESULT kFactoryFailure = E_OUTOFMEMORY;

inline const char* ChildName(UINT row)
{
    static const char* const names[kChildWindowCount] = {"top",   "bottom",      "bottom-right", "left",
                                                         "right", "full-screen", "area"};
    return row < kChildWindowCount ? names[row] : "?";
}

inline std::string Number(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

class ChildDouble : public Corvane::WindowApiHelpers::WindowMessageHandler, public IWindowLayoutChild
{
public:
    using InterfaceList = Interfaces<IWindowLayoutChild, WindowMessageHandler::InterfaceList>;

    explicit ChildDouble(UINT row) : m_row(row) { ++DoubleLog().alive; }

    HRESULT STDMETHODCALLTYPE SetWindow(IWindow*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Finalize() override
    {
        ++DoubleLog().finalized[m_row];
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnCreate() override
    {
        return DoubleLog().refuseCreate && DoubleLog().failingRow == m_row ? E_FAIL : S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (m_row == kPreviewRow && m_window) {
            HWND hwnd = nullptr;
            m_window->GetHwnd(&hwnd);
            DoubleLog().areaAtLastCommand = ChildRect(hwnd);
        }
        Log(std::string(ChildName(m_row)) + " " + std::to_string(LOWORD(wParam)) + "/" +
            std::to_string(HIWORD(wParam)) + " " + std::to_string(lParam));
        return S_OK;
    }

protected:
    ~ChildDouble() override { --DoubleLog().alive; }
    static void Log(const std::string& event) { DoubleLog().events.push_back(event); }

    const UINT m_row;
};

class BarDouble : public ChildDouble, public IWindowBar
{
public:
    using InterfaceList = Interfaces<IWindowBar, ChildDouble::InterfaceList>;
    using ChildDouble::ChildDouble;

    HRESULT STDMETHODCALLTYPE SetMode(INT32 mode) override
    {
        Log(std::string(ChildName(m_row)) + ".SetMode(" + std::to_string(mode) + ")");
        return S_OK;
    }
};

class AreaDouble : public ChildDouble, public IWindowPreview
{
public:
    using InterfaceList = Interfaces<IWindowPreview, ChildDouble::InterfaceList>;
    AreaDouble() : ChildDouble(kPreviewRow) {}

    HRESULT STDMETHODCALLTYPE ShowSettingsDialog() override { return Logged("ShowSettingsDialog"); }
    HRESULT STDMETHODCALLTYPE StartRecord() override { return Logged("StartRecord"); }
    HRESULT STDMETHODCALLTYPE StopRecord() override { return Logged("StopRecord"); }
    HRESULT STDMETHODCALLTYPE SetRotation(float degrees) override
    {
        return Logged("SetRotation(" + Number(degrees) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetZoom(float factor) override { return Logged("SetZoom(" + Number(factor) + ")"); }
    HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F* color) override
    {
        return Logged("SetFillColor(" + Color(color) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F* color) override
    {
        return Logged("SetLineColor(" + Color(color) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) override
    {
        return Logged("SetStrokeWidth(" + Number(width) + ")");
    }
    INT32 STDMETHODCALLTYPE ConfirmStopCapture(INT32) override
    {
        Log("ConfirmStopCapture");
        return DoubleLog().confirmAnswer;
    }
    HRESULT STDMETHODCALLTYPE SwitchMode(INT32 mode) override
    {
        return Logged("SwitchMode(" + std::to_string(mode) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetFreeze(bool frozen) override
    {
        return Logged(std::string("SetFreeze(") + (frozen ? "true" : "false") + ")");
    }
    HRESULT STDMETHODCALLTYPE NotifyWindowMoved() override { return Logged("NotifyWindowMoved"); }
    HRESULT STDMETHODCALLTYPE StartCameraPreview() override { return Logged("StartCameraPreview"); }

private:
    static HRESULT Logged(const std::string& event)
    {
        Log(event);
        return S_OK;
    }
    static std::string Color(const D2D1_COLOR_F* color)
    {
        if (!color) return "null";
        return Number(color->r) + " " + Number(color->g) + " " + Number(color->b) + " " + Number(color->a);
    }
};

// The factory of the start-up environment.
inline HRESULT MakeChildDouble(UINT row, IWindowMessageHandler** handler)
{
    if (row == DoubleLog().failingRow && !DoubleLog().refuseCreate) return kFactoryFailure;
    if (row != kPreviewRow) return SharedObject<BarDouble>::Create(handler, row);
    if (DoubleLog().areaWithoutPreview) return SharedObject<ChildDouble>::Create(handler, row);
    return SharedObject<AreaDouble>::Create(handler);
}
} // namespace ShellTest
