#pragma once
// The attribute bar at the bottom right of the main window: the stroke-width slider (1 to
// 50), the ink (line) and fill colour buttons and the font button. A colour button opens the
// platform's colour chooser with the program's template 178, which adds an opacity track bar
// and field; while the dialog is open its hook sends every opacity change and every click in
// the dialog to the main window as the live colour (100 ink, 101 fill, lParam the address of
// four floats valid during the send), and when it closes the bar sends the final colour once
// more: the new one after OK, the old one after Cancel or a failure. Width moves are posted
// (103, the value in the high word); the font button sends 102.
//
// "StrokeWidth", "LineColor" and "FillColor" are read once by Initialize and never written.
// The ink and fill dialogs keep their own custom colours for the rest of the run.
//
// Threads: the GUI thread only; the hook runs inside ChooseColorW's modal loop on it.

#include <mainwindow/WindowBar.h>

#include <d2d1.h>

// What a colour dialog receives as its custom data.
struct ColorDialogContext
{
    int opacity; // the colour's alpha times 255, cut toward zero; changed by the track bar
    int command; // 100 ink, 101 fill
    ComPtr<IButton> button;
};

// The platform colour of a colour: each channel times 255, cut toward zero, low byte kept.
COLORREF ColorToColorRef(const D2D1_COLOR_F& color);
// The dialog's colour with the opacity (0..255) as alpha.
D2D1_COLOR_F ColorRefToColor(COLORREF rgb, int opacity);

class WindowBottomRBar : public WindowBarBase
{
public:
    using InterfaceList = WindowBarBase::InterfaceList;

    static HRESULT Create(IWindowMessageHandler** handler);

    // Reads "StrokeWidth", "FillColor" and "LineColor"; each found value replaces its
    // default. The Win32 status of the last read: 0 when found, a positive code otherwise.
    HRESULT STDMETHODCALLTYPE Initialize() override;
    // The width slider, the ink, fill and font buttons in that order, stopping at the first
    // failure; the result of the last step.
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    // Clicks of the font and colour buttons and the slider's messages; notifications change
    // nothing. S_OK. A colour click returns only when its dialog has closed.
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The framework's default: this bar leaves the cursor alone.
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;

protected:
    WindowBottomRBar() = default;
    ~WindowBottomRBar() override = default;

private:
    // The bar's button routine: as CreateBarButton, without an image for an empty path.
    HRESULT CreateAttributeButton(IWindow** window, IWindowMessageHandler* handler, const std::wstring& imagePath,
                                  const std::wstring& toolTip, const LayoutEntry& row);
    HRESULT CreateColorButton(ComPtr<IWindow>& window, const LayoutEntry& row, const wchar_t* toolTipKey, float marginX,
                              float marginY, const D2D1_COLOR_F& color);
    // Runs the colour dialog for `color`, updates it after OK and sends it with `command`.
    void RunColorDialog(D2D1_COLOR_F& color, WORD command, COLORREF* customColors, IButton* button, HWND parent);

    ComPtr<IWindow> m_width;
    ComPtr<IWindow> m_font;
    ComPtr<IWindow> m_ink;
    ComPtr<IWindow> m_fill;
    D2D1_COLOR_F m_inkColor{0.0f, 0.0f, 1.0f, 1.0f};
    // 255, 182, 193, opaque.
    D2D1_COLOR_F m_fillColor{1.0f, 0.7137255f, 0.7568628f, 1.0f};
    float m_strokeWidth = 15.0f;
};
