#pragma once
// The drawing-size list of the bottom bar's drawing row: a child dialog (template 101) with
// one combo box (1003) offering "16:9" (index 0, selected at start) and "4:3" (index 1). A
// change of the selection in the list sends WM_COMMAND to the dialog's parent with the low
// word 107, the index in the high word and the dialog's IWindow in lParam; text typed into
// the combo box's edit field sends nothing. GUI thread only.

#include <framework/IWindowLayout.h>
#include <framework/SharedObject.h>
#include <framework/WindowMessageHandler.h>

// The dialog template and its combo box.
constexpr UINT kDrawingSizeDialogTemplate = 101;
constexpr int kDrawingSizeList = 1003;

class DrawingSizeDialogHandler : public IWindowLayoutChild, public Corvane::WindowApiHelpers::DialogMessageHandler
{
public:
    using InterfaceList = Interfaces<IWindowLayoutChild, DialogMessageHandler::InterfaceList>;

    static HRESULT Create(IWindowMessageHandler** handler);

    // Keeps a counted reference to the window. S_OK.
    HRESULT STDMETHODCALLTYPE SetWindow(IWindow* window) override;
    // Releases it. S_OK.
    HRESULT STDMETHODCALLTYPE Finalize() override;

    // Fills the list and selects "16:9"; 0.
    HRESULT STDMETHODCALLTYPE OnInitDialog(HWND focus) override;
    // The list's selection changes go to the parent; 0 in every case.
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    DrawingSizeDialogHandler() = default;
    ~DrawingSizeDialogHandler() override = default;

private:
    ComPtr<IWindow> m_layoutWindow;
};
