#pragma once
// The factory of the program's windows and modeless dialogs.

#include <framework/IWindow.h>
#include <framework/IWindowMessageHandler.h>

// Positions and sizes are pixels in the parent's client space (the screen for a window
// without a parent).
struct IWindowFactory : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE CreateWindowWithStyle(int x, int y, UINT width, UINT height,
                                                            IWindowMessageHandler* handler, IWindow* parent,
                                                            DWORD style, IWindow** window) = 0;
    // A visible clipping child with a parent, an overlapped window without one.
    virtual HRESULT STDMETHODCALLTYPE CreateStandardWindow(int x, int y, UINT width, UINT height,
                                                           IWindowMessageHandler* handler, IWindow* parent,
                                                           IWindow** window) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateWindowWithoutHandler(int x, int y, UINT width, UINT height, IWindow* parent,
                                                                 IWindow** window) = 0;
    // A modeless dialog from the dialog template of that id in the program's resources,
    // owned by the parent.
    virtual HRESULT STDMETHODCALLTYPE CreateDialogWindow(UINT templateId, IWindowMessageHandler* handler,
                                                         IWindow* parent, IWindow** window) = 0;
};

namespace Corvane::WindowApiHelpers
{
using ::IWindowFactory;
}
