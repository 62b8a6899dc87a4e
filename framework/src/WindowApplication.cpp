#include <framework/WindowApplication.h>

#include <shell/DesignUnits.h>
#include <framework/WindowFactory.h>
#include <framework/WindowPlacement.h>

namespace Corvane::WindowApiHelpers
{
WindowApplication::~WindowApplication()
{
    m_mainWindow.Reset();
    m_windowFactory.Reset();
    if (m_comInitialized) CoUninitialize();
}

HRESULT WindowApplication::GetMainWindow(IWindow** window)
{
    if (!window) return E_POINTER;
    return m_mainWindow.CopyTo(window);
}

HRESULT WindowApplication::SetMainWindow(IWindow* window)
{
    m_mainWindow = window;
    return S_OK;
}

HRESULT WindowApplication::GetWindowFactory(IWindowFactory** factory)
{
    if (!factory) return E_POINTER;
    return m_windowFactory.CopyTo(factory);
}

HRESULT WindowApplication::SetWindowFactory(IWindowFactory* factory)
{
    m_windowFactory = factory;
    return S_OK;
}

HRESULT WindowApplication::Initialize()
{
    HRESULT hr = CoInitialize(nullptr);
    // S_FALSE (already initialised on this thread) also takes a count to give back.
    if (SUCCEEDED(hr)) m_comInitialized = true;
    if (SUCCEEDED(hr)) hr = WindowApiHelpers::GetWindowFactory(m_windowFactory.Out());
    if (SUCCEEDED(hr)) {
        DesignUnits::DpiPair desktopDpi{};
        GetDesktopDpi(&desktopDpi.x, &desktopDpi.y);
        const WindowPlacement placement = MainWindowPlacement(DesignUnits::ReadScreenMetrics(), desktopDpi);
        hr = m_windowFactory->CreateStandardWindow(
            placement.x, placement.y, static_cast<UINT>(placement.width), static_cast<UINT>(placement.height),
            static_cast<IWindowMessageHandler*>(this), nullptr, m_mainWindow.Out());
    }
    if (SUCCEEDED(hr)) hr = m_mainWindow->Show(true);
    return hr;
}

HRESULT WindowApplication::RunMessageLoop()
{
    MSG message{};
    // GetMessageW gives -1 for an invalid call, which cannot happen with no window filter;
    // it ends the loop all the same rather than spinning.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return S_OK;
}

HRESULT WindowApplication::OnDestroy()
{
    PostQuitMessage(0);
    return S_OK;
}
} // namespace Corvane::WindowApiHelpers
