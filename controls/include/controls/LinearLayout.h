#pragma once
// A layout that places its child windows one after another, in a row (each right of the
// previous one) or a column (each below it), from an origin with a fixed gap, and shows or
// hides them together. Positions are pixels of the main window's client area; children are
// moved, never resized. GUI thread only.

#include <framework/WindowLayout.h>

#include <d2d1.h>

struct ILinearLayout : public IUnknown
{
    // None of them moves or redraws a window.
    virtual HRESULT STDMETHODCALLTYPE SetOrigin(float x, float y) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVertical(BYTE vertical) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGap(float gap) = 0;
    // IWindow::Show with the flag on every child, in insertion order.
    virtual HRESULT STDMETHODCALLTYPE ShowChildren(BYTE show) = 0;
};

class LinearLayout : public ILinearLayout, public Corvane::WindowApiHelpers::WindowLayout
{
public:
    using InterfaceList = Interfaces<ILinearLayout, WindowLayout::InterfaceList>;

    static HRESULT Create(ILinearLayout** layout);

    HRESULT STDMETHODCALLTYPE SetOrigin(float x, float y) override;
    HRESULT STDMETHODCALLTYPE SetVertical(BYTE vertical) override;
    HRESULT STDMETHODCALLTYPE SetGap(float gap) override;
    HRESULT STDMETHODCALLTYPE ShowChildren(BYTE show) override;

    // Moves the children from the origin (cut toward zero), each gap (cut toward zero) plus
    // the previous child's width or height further. The result is that of the last move (a
    // failing move does not stop the pass), or the main window's failure to give its client
    // rectangle.
    HRESULT STDMETHODCALLTYPE UpdateLayout() override;

protected:
    LinearLayout() = default;
    ~LinearLayout() override = default;

    D2D1_POINT_2F m_origin{0.0f, 0.0f};
    BYTE m_vertical = 0;
    float m_gap = 0.0f;
};
