#pragma once
// The base of the application object: COM in a single-threaded apartment on the
// user-interface thread, the main window centred on the screen at the design size, and
// the message loop, which ends when the main window is destroyed.

#include <framework/ComPtr.h>
#include <framework/IWindowApplication.h>
#include <framework/SharedObject.h>
#include <framework/WindowMessageHandler.h>

namespace Corvane::WindowApiHelpers
{
class WindowApplication : public IWindowApplication, public IInitializable, public WindowMessageHandler
{
public:
    using InterfaceList = Interfaces<IWindowApplication, IInitializable, WindowMessageHandler::InterfaceList>;

    HRESULT STDMETHODCALLTYPE GetMainWindow(IWindow** window) override;
    HRESULT STDMETHODCALLTYPE SetMainWindow(IWindow* window) override;
    HRESULT STDMETHODCALLTYPE GetWindowFactory(IWindowFactory** factory) override;
    HRESULT STDMETHODCALLTYPE SetWindowFactory(IWindowFactory* factory) override;
    HRESULT STDMETHODCALLTYPE RunMessageLoop() override;

    // COM, the factory, then the main window (handled by this object) shown; the first
    // failure is returned.
    HRESULT STDMETHODCALLTYPE Initialize() override;

    // Ends the message loop: posts the quit message with exit code 0.
    HRESULT STDMETHODCALLTYPE OnDestroy() override;

protected:
    WindowApplication() = default;
    // Releases the main window and the factory, then uninitialises COM when Initialize
    // initialised it.
    virtual ~WindowApplication();

    ComPtr<IWindowFactory> m_windowFactory;
    ComPtr<IWindow> m_mainWindow;

private:
    bool m_comInitialized = false;
};
} // namespace Corvane::WindowApiHelpers
