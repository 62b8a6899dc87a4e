#pragma once
// The application object: its main window, the window factory and the message loop.

#include <framework/IWindow.h>
#include <framework/IWindowFactory.h>

struct IWindowApplication : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetMainWindow(IWindow** window) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMainWindow(IWindow* window) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWindowFactory(IWindowFactory** factory) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWindowFactory(IWindowFactory* factory) = 0;
    // Gets, translates and dispatches the thread's messages until the quit message.
    virtual HRESULT STDMETHODCALLTYPE RunMessageLoop() = 0;
};

namespace Corvane::WindowApiHelpers
{
using ::IWindowApplication;
}
