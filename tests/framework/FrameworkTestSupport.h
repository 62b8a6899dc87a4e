#pragma once
// Helpers of the window framework tests: a handler that records the events it receives,
// the work-area guard and message pumping.

#include <framework/ComPtr.h>
#include <framework/SharedObject.h>
#include <framework/WindowFactory.h>
#include <framework/WindowMessageHandler.h>

#include "MessagePump.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const RECT& r)
{
    return out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace FrameworkTest
{
using namespace Corvane::WindowApiHelpers;

struct Event
{
    std::string name;
    float x = 0.0f;
    float y = 0.0f;
    double value = 0.0; // a factor, key, size or flags, as the event has
};

// Records every event operation it receives and answers what the test sets for that
// event name (E_NOTIMPL when nothing is set).
class RecordingHandler : public DialogMessageHandler
{
public:
    using InterfaceList = DialogMessageHandler::InterfaceList;

    struct Message
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    std::vector<Event> events;
    std::map<std::string, HRESULT> answers;
    // Every message that reached OnMessageReceived, in order.
    std::vector<Message> messages;
    // Messages answered here with a fixed result (S_OK), before the base dispatch.
    std::map<UINT, LRESULT> fixedResults;
    // What OnCreate saw of its window: its handle as the window reported it then.
    HWND handleAtCreate = nullptr;
    HWND focusAtInitDialog = nullptr;
    WPARAM commandWParam = 0;
    LPARAM commandLParam = 0;
    std::vector<std::pair<WPARAM, LPARAM>> commands;

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Event& e : events) names.push_back(e.name);
        return names;
    }
    size_t Count(const std::string& name) const
    {
        size_t n = 0;
        for (const Event& e : events) n += e.name == name ? 1 : 0;
        return n;
    }
    const Event* Last(const std::string& name) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    ComPtr<IWindow> StoredWindow() { return m_window; }
    const Message* LastMessage(UINT message) const
    {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->message == message) return &*it;
        return nullptr;
    }

    HRESULT STDMETHODCALLTYPE OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT* result) override
    {
        messages.push_back(Message{message, wParam, lParam});
        auto fixed = fixedResults.find(message);
        if (fixed != fixedResults.end()) {
            *result = fixed->second;
            return S_OK;
        }
        return DialogMessageHandler::OnMessageReceived(window, message, wParam, lParam, result);
    }

    HRESULT STDMETHODCALLTYPE OnLeftMouseButtonDown(D2D1_POINT_2F p) override { return Record("down", p); }
    HRESULT STDMETHODCALLTYPE OnLeftMouseButtonUp(D2D1_POINT_2F p) override { return Record("up", p); }
    HRESULT STDMETHODCALLTYPE OnLeftMouseButtonDoubleClick(D2D1_POINT_2F p) override { return Record("dblclk", p); }
    HRESULT STDMETHODCALLTYPE OnMouseMove(D2D1_POINT_2F p) override { return Record("move", p); }
    HRESULT STDMETHODCALLTYPE OnMouseWheel(D2D1_POINT_2F p, USHORT delta, USHORT) override
    {
        return Record("wheel", p, delta);
    }
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F p) override { return Record("enter", p); }
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override { return Record("leave"); }
    HRESULT STDMETHODCALLTYPE OnEraseBackground() override { return Record("erase"); }
    HRESULT STDMETHODCALLTYPE OnRender() override { return Record("render"); }
    HRESULT STDMETHODCALLTYPE OnSize(USHORT width, USHORT height) override
    {
        return Record("size", D2D1::Point2F(width, height));
    }
    HRESULT STDMETHODCALLTYPE OnCreate() override
    {
        if (m_window) m_window->GetHwnd(&handleAtCreate);
        return Record("create");
    }
    HRESULT STDMETHODCALLTYPE OnDestroy() override { return Record("destroy"); }
    HRESULT STDMETHODCALLTYPE OnClose() override { return Record("close"); }
    HRESULT STDMETHODCALLTYPE OnKeyDown(WPARAM key) override { return Record("key", {}, static_cast<double>(key)); }
    HRESULT STDMETHODCALLTYPE OnAppCommandBack() override { return Record("back"); }
    HRESULT STDMETHODCALLTYPE OnAppCommandForward() override { return Record("forward"); }
    HRESULT STDMETHODCALLTYPE OnPan(D2D1_POINT_2F p, DWORD flags) override { return Record("pan", p, flags); }
    HRESULT STDMETHODCALLTYPE OnZoom(float factor) override { return Record("zoom", {}, factor); }
    HRESULT STDMETHODCALLTYPE OnGetMinMaxInfo(MINMAXINFO*) override { return Record("minmax"); }
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commandWParam = wParam;
        commandLParam = lParam;
        commands.emplace_back(wParam, lParam);
        return Record("command");
    }
    HRESULT STDMETHODCALLTYPE OnInitDialog(HWND focus) override
    {
        focusAtInitDialog = focus;
        return Record("initdialog");
    }

protected:
    HRESULT Record(const char* name, D2D1_POINT_2F p = {}, double value = 0.0)
    {
        events.push_back(Event{name, p.x, p.y, value});
        auto it = answers.find(name);
        return it == answers.end() ? E_NOTIMPL : it->second;
    }
};

inline ComPtr<RecordingHandler> MakeHandler()
{
    RecordingHandler* raw = nullptr;
    ComPtr<RecordingHandler> handler;
    if (SUCCEEDED(SharedObject<RecordingHandler>::Create(&raw))) handler.Attach(raw);
    return handler;
}

inline ComPtr<IWindowFactory> Factory()
{
    ComPtr<IWindowFactory> factory;
    GetWindowFactory(factory.Out());
    return factory;
}

inline HWND HwndOf(IWindow* window)
{
    HWND hwnd = nullptr;
    if (window) window->GetHwnd(&hwnd);
    return hwnd;
}

// A visible top-level window shared by the tests of the process, never destroyed: here every
// top-level window that is hidden or destroyed after being shown costs two seconds (the X
// driver waits for a window manager that is not there), children cost nothing.
inline IWindow* Stage()
{
    static IWindow* const stage = [] {
        ComPtr<IWindow> window;
        Factory()->CreateStandardWindow(100, 100, 500, 400, nullptr, nullptr, window.Out());
        if (window) window->Show(true);
        return window.Detach();
    }();
    return stage;
}

using testsupport::PumpMessages;

// Sets the primary work area for one test and puts the old one back afterwards.
class WorkArea
{
public:
    explicit WorkArea(RECT area)
    {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &m_saved, 0);
        m_set = SystemParametersInfoW(SPI_SETWORKAREA, 0, &area, 0) != FALSE;
    }
    WorkArea(int width, int height) : WorkArea(RECT{0, 0, width, height}) {}
    ~WorkArea() { SystemParametersInfoW(SPI_SETWORKAREA, 0, &m_saved, 0); }
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;
    bool IsSet() const { return m_set; }

private:
    RECT m_saved{};
    bool m_set = false;
};

// Destroys a native window at the end of a test, whatever happens in between.
class DestroyAtEnd
{
public:
    explicit DestroyAtEnd(HWND hwnd) : m_hwnd(hwnd) {}
    ~DestroyAtEnd()
    {
        if (m_hwnd && IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
        PumpMessages();
    }
    DestroyAtEnd(const DestroyAtEnd&) = delete;
    DestroyAtEnd& operator=(const DestroyAtEnd&) = delete;

private:
    HWND m_hwnd;
};
} // namespace FrameworkTest
