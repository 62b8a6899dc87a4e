// Builds 50 icon buttons as the bars do (window, tool tip, icon file) and measures the GUI
// thread's time for creating them against the time until every icon is loaded; the icons
// are decoded on the buttons' resource threads, so the GUI thread's share stays small.
// One warm-up button first takes the process's one-time costs (window class, factories).
// Not a test: it prints its figures from one run.

#include <controls/Button.h>

#include <framework/ComPtr.h>
#include <framework/WindowFactory.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Corvane::WindowApiHelpers;

namespace
{
const wchar_t* const kIcons[] = {
    L"button_undo.png",     L"button_redo.png",     L"button_eraseall.png",  L"button_snapshoot.png",
    L"button_import.png",   L"button_export.png",   L"button_freeze.png",    L"button_selftimer.png",
    L"button_fliph.png",    L"button_flipv.png",    L"button_wb.png",        L"button_pencil.png",
    L"button_eraser.png",   L"button_line.png",     L"button_arrow.png",     L"button_restangle.png",
    L"button_ellipse.png",  L"button_text.png",     L"button_selection.png", L"button_cut.png",
    L"button_create.png",   L"button_settings.png", L"button_autofocus.png", L"button_zoom_in.png",
    L"button_zoom_out.png",
};
constexpr int kButtons = 50;

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

std::wstring ResourcesFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    folder.erase(folder.find_last_of(L'\\') + 1);
    return folder + L"Resources\\";
}

struct BarButton
{
    ComPtr<IWindowMessageHandler> handler;
    ComPtr<IButton> button;
    ComPtr<IWindow> window;
};

// The GUI thread's time in each step of the bar's button routine, summed over the buttons.
double g_stepTimes[4] = {};
const char* const kStepNames[4] = {"button and window", "show and handler", "tool tip", "icon file"};

void Step(int step, LARGE_INTEGER& mark)
{
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    g_stepTimes[step] += Milliseconds(mark, now);
    mark = now;
}

// The steps of a bar's button routine: window, shown, handler, tool tip, icon file.
HRESULT MakeBarButton(IWindowFactory* factory, IWindow* bar, int index, const std::wstring& icon, BarButton& made)
{
    LARGE_INTEGER mark{};
    QueryPerformanceCounter(&mark);
    HRESULT hr = Button::Create(made.handler.Out());
    if (SUCCEEDED(hr)) hr = made.handler.As(made.button);
    if (SUCCEEDED(hr)) {
        hr = factory->CreateStandardWindow(5 + (index % 10) * 45, 5 + (index / 10) * 45, 40, 40, made.handler.Get(),
                                           bar, made.window.Out());
    }
    Step(0, mark);
    if (SUCCEEDED(hr)) hr = made.window->Show(true);
    if (SUCCEEDED(hr)) hr = made.window->SetMessageHandler(made.handler.Get());
    Step(1, mark);
    if (SUCCEEDED(hr)) hr = made.window->CreateToolTip(L"Tool");
    Step(2, mark);
    if (SUCCEEDED(hr)) hr = made.button->SetImageFile(icon);
    Step(3, mark);
    return hr;
}
} // namespace

int main()
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    ComPtr<IWindowFactory> factory;
    ComPtr<IWindow> bar;
    HRESULT hr = GetWindowFactory(factory.Out());
    if (SUCCEEDED(hr))
        hr = factory->CreateWindowWithStyle(0, 0, 470, 260, nullptr, nullptr, WS_OVERLAPPEDWINDOW, bar.Out());
    if (FAILED(hr)) {
        std::printf("no bar window: hr = 0x%08lx\n", static_cast<unsigned long>(hr));
        return 1;
    }
    const std::wstring folder = ResourcesFolder();

    BarButton warmUp;
    hr = MakeBarButton(factory.Get(), bar.Get(), 0, folder + kIcons[0], warmUp);
    if (FAILED(hr) || !static_cast<Button*>(warmUp.button.Get())->WaitForResources(10000)) {
        std::printf("warm-up button failed: hr = 0x%08lx\n", static_cast<unsigned long>(hr));
        return 1;
    }

    for (double& time : g_stepTimes) time = 0.0;
    std::vector<BarButton> buttons(kButtons);
    LARGE_INTEGER start{}, created{}, loaded{};
    QueryPerformanceCounter(&start);
    for (int i = 0; i < kButtons && SUCCEEDED(hr); ++i) {
        hr = MakeBarButton(factory.Get(), bar.Get(), i, folder + kIcons[i % std::size(kIcons)], buttons[i]);
    }
    QueryPerformanceCounter(&created);
    bool allLoaded = SUCCEEDED(hr);
    for (BarButton& made : buttons) {
        if (allLoaded) allLoaded = static_cast<Button*>(made.button.Get())->WaitForResources(30000);
    }
    QueryPerformanceCounter(&loaded);
    if (!allLoaded) {
        std::printf("the buttons were not all made and loaded: hr = 0x%08lx\n", static_cast<unsigned long>(hr));
        return 1;
    }

    const double gui = Milliseconds(start, created);
    const double total = Milliseconds(start, loaded);
    std::printf("%d icon buttons: GUI thread %.1f ms to create them, every icon loaded after %.1f ms\n", kButtons, gui,
                total);
    std::printf("GUI share %.2f (GUI time / time until loaded)\n", total > 0.0 ? gui / total : 0.0);
    for (int step = 0; step < 4; ++step)
        std::printf("  GUI thread in %-18s %7.1f ms\n", kStepNames[step], g_stepTimes[step]);
    for (BarButton& made : buttons)
        DestroyWindow([&] {
            HWND hwnd = nullptr;
            made.window->GetHwnd(&hwnd);
            return hwnd;
        }());
    return 0;
}
