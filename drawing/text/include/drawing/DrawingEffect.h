#pragma once
// A reference-counted ARGB colour attached to text ranges as their drawing effect and
// read back by the text renderer to pick the brush of each glyph run.

#include <framework/ComBase.h>

#include <windows.h>

class DrawingEffect;
// Our own class id: lets the renderer tell a DrawingEffect from any other drawing effect
// object without trusting a cast of an unknown pointer.
__CRT_UUID_DECL(DrawingEffect, 0xF0451B24, 0x34CC, 0x46C6, 0x8A, 0xAA, 0x1A, 0xCA, 0x1B, 0xF1, 0xBF, 0x4D)

class DrawingEffect : public ComBase<QiListSelf<DrawingEffect, QiList<IUnknown>>>
{
public:
    // E_POINTER without an out pointer, E_OUTOFMEMORY when the allocation fails.
    static HRESULT Create(UINT32 color, DrawingEffect** effect) noexcept;

    // The effect behind a drawing effect pointer handed on by DirectWrite (no reference
    // added), or null when there is none or it is not one of ours.
    static DrawingEffect* FromUnknown(IUnknown* effect) noexcept;

    UINT32 GetColor() const noexcept { return m_color; }

protected:
    explicit DrawingEffect(UINT32 color) noexcept : m_color(color) {}
    ~DrawingEffect() override = default;

private:
    const UINT32 m_color;
};
