#pragma once
// The colour button of the attribute bar: a Button that shows a swatch of its colour
// (SetColor) inside a grey frame, over a square split into a black upper-left and a white
// lower-right triangle, so that a translucent colour shows its opacity. No icon is drawn.
// Threads and locking as for Button; every brush belongs to the current render target.

#include <controls/Button.h>

class ColorButton : public Button
{
public:
    using InterfaceList = Button::InterfaceList;

    static HRESULT Create(IWindowMessageHandler** handler);

    HRESULT STDMETHODCALLTYPE DrawClientArea() override;
    HRESULT DrawPicture(ID2D1RenderTarget* target, D2D1_SIZE_F size) override;

protected:
    ColorButton();
    ~ColorButton() override = default;

    // The button's target and brushes, then the swatch, black, white and frame brushes.
    HRESULT CreateTargetResources() override;
    // Clears, draws the border, the two triangles, the frame and the swatch; under m_lock.
    HRESULT DrawSwatch(ID2D1RenderTarget* target, D2D1_SIZE_F size);

    ComPtr<ID2D1SolidColorBrush> m_swatchBrush;
    ComPtr<ID2D1PathGeometry> m_upperTriangle;
    ComPtr<ID2D1PathGeometry> m_lowerTriangle;
    ComPtr<ID2D1SolidColorBrush> m_blackBrush;
    ComPtr<ID2D1SolidColorBrush> m_whiteBrush;
    ComPtr<ID2D1SolidColorBrush> m_frameBrush;
    D2D1_COLOR_F m_frameColor;
};
