#pragma once
// The text editor's layout builder: the DirectWrite layout of the process-wide edited
// text, made again after every change of that text, of the whole-text format or of the
// layout box. A failed step keeps the old layout and the text it was made from.

#include <framework/ComPtr.h>
#include <drawing/TextFormatInfo.h>

#include <dwrite.h>

#include <string>

class TextLayoutBuilder
{
public:
    explicit TextLayoutBuilder(IDWriteFactory* factory) noexcept : m_factory(factory) {}

    // The first layout: the shared text in `format` and a box of the given size. Until a
    // whole-text format is given, edits keep the format at the text's start.
    HRESULT Create(IDWriteTextFormat* format, float maxWidth, float maxHeight);

    // Inserts at `position` (clipped to the length); the new layout takes the whole-text
    // format and the old layout's drawing effect at position 0 over all of its text.
    HRESULT Insert(UINT32 position, const wchar_t* text, UINT32 count);
    // Removes characters; the old layout's properties are kept, moved past the removed part.
    HRESULT Remove(UINT32 position, UINT32 length);
    // A new box: the layout is made again from the shared text (which another editor may
    // have changed) with every property of the old one.
    HRESULT SetLayoutBox(float maxWidth, float maxHeight);
    // The one format of all the text, applied now and by every later insert.
    HRESULT SetWholeTextFormat(const TextFormatInfo& format);
    // The effect the whole text is drawn with; kept also through a text emptied and typed again.
    HRESULT SetTextEffect(IUnknown* effect);

    // The formatting at a position, with the colour of its drawing effect (0 without one).
    void ReadFormat(UINT32 position, TextFormatInfo* format) const;

    IDWriteTextLayout* Layout() const noexcept { return m_layout.Get(); }
    // The text the layout was made from: the layout's positions are positions of this text.
    const std::wstring& Text() const noexcept { return m_text; }
    UINT32 Length() const noexcept { return static_cast<UINT32>(m_text.size()); }
    const TextFormatInfo& WholeTextFormat() const noexcept { return m_wholeTextFormat; }

private:
    HRESULT CreateLayoutLike(const std::wstring& text, float maxWidth, float maxHeight,
                             ComPtr<IDWriteTextLayout>* layout) const;
    HRESULT ApplyWholeTextFormat(IDWriteTextLayout* layout, IUnknown* effect) const;
    // The old layout's effect at position 0, else the effect given to the whole text.
    IUnknown* EffectAtStart() const;
    // Gives a layout that lost every effect range the whole text's effect again.
    HRESULT KeepTextEffect(IDWriteTextLayout* layout) const;
    HRESULT Rebuild(float maxWidth, float maxHeight, bool applyWholeTextFormat);
    void Adopt(ComPtr<IDWriteTextLayout>& layout, std::wstring& text) noexcept;

    ComPtr<IDWriteFactory> m_factory;
    TextFormatInfo m_wholeTextFormat = {};
    ComPtr<IUnknown> m_textEffect;
    ComPtr<IDWriteTextLayout> m_layout;
    std::wstring m_text;
};
