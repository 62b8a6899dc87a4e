#include <drawing/TextLayoutBuilder.h>

#include <drawing/DrawingEffect.h>
#include "SharedEditText.h"

#include <algorithm>

namespace
{
constexpr UINT32 kFamilyNameLength = 1024;
constexpr DWRITE_TEXT_RANGE kWholeText = {0, 0xFFFFFFFFu}; // the text and what follows its end

// Where a position of the text before a removal lies in the text after it.
UINT32 MapPastRemoval(UINT32 position, UINT32 removedAt, UINT32 removedLength) noexcept
{
    if (position <= removedAt) return position;
    if (position - removedAt <= removedLength) return removedAt;
    return position - removedLength;
}

// The formatting of a layout at one text position, with the colour of its drawing effect.
void ReadTextFormat(IDWriteTextLayout* layout, UINT32 position, TextFormatInfo* format)
{
    TextFormatInfo read = {};
    layout->GetFontFamilyName(position, read.familyName, kFamilyNameLength, nullptr);
    layout->GetLocaleName(position, read.localeName, LOCALE_NAME_MAX_LENGTH, nullptr);
    layout->GetFontWeight(position, &read.fontWeight, nullptr);
    layout->GetFontStyle(position, &read.fontStyle, nullptr);
    layout->GetFontStretch(position, &read.fontStretch, nullptr);
    layout->GetFontSize(position, &read.fontSize, nullptr);
    layout->GetUnderline(position, &read.hasUnderline, nullptr);
    layout->GetStrikethrough(position, &read.hasStrikethrough, nullptr);
    ComPtr<IUnknown> effect;
    layout->GetDrawingEffect(position, effect.Out(), nullptr);
    const DrawingEffect* drawingEffect = DrawingEffect::FromUnknown(effect.Get());
    read.color = drawingEffect ? drawingEffect->GetColor() : 0;
    read.familyName[kFamilyNameLength - 1] = L'\0';
    read.localeName[LOCALE_NAME_MAX_LENGTH - 1] = L'\0';
    *format = read;
}

// Copies one ranged property of `from` to `to` run by run: `copy(position, range)` reads
// the property at a position of `from`, sets it on the given range of `to` and returns the
// run it read. Runs are moved past a removal of `removedLength` characters at `removedAt`.
template <class CopyRun>
HRESULT CopyRuns(UINT32 fromLength, UINT32 toLength, UINT32 removedAt, UINT32 removedLength, CopyRun copy)
{
    UINT32 position = 0;
    while (position < fromLength) {
        DWRITE_TEXT_RANGE run = {};
        HRESULT hr = copy(position, nullptr, &run);
        if (FAILED(hr)) return hr;
        // A run reaching past the end is cut there; one that does not move us on is one character.
        const UINT32 runEnd = run.length > fromLength - std::min(run.startPosition, fromLength)
                                  ? fromLength
                                  : run.startPosition + run.length;
        const UINT32 end = runEnd > position ? runEnd : position + 1;
        const UINT32 newStart = std::min(MapPastRemoval(position, removedAt, removedLength), toLength);
        const UINT32 newEnd = std::min(MapPastRemoval(end, removedAt, removedLength), toLength);
        if (newEnd > newStart) {
            DWRITE_TEXT_RANGE target = {newStart, newEnd - newStart};
            hr = copy(position, &target, nullptr);
            if (FAILED(hr)) return hr;
        }
        position = end;
    }
    // What lies after the end of the text (typed at the end) goes after the new end.
    DWRITE_TEXT_RANGE trailing = {toLength, 0xFFFFFFFFu - toLength};
    copy(fromLength, &trailing, nullptr);
    return S_OK;
}

// Copies every ranged property; `copy` gets a getter+setter pair for each property.
HRESULT CopyRangedProperties(IDWriteTextLayout* from, UINT32 fromLength, IDWriteTextLayout* to, UINT32 toLength,
                             UINT32 removedAt, UINT32 removedLength)
{
    // Each copier reads at `position` into its run when `run` is given, else writes `target`.
    auto runs = [&](auto copier) { return CopyRuns(fromLength, toLength, removedAt, removedLength, copier); };

    HRESULT hr = runs([&](UINT32 p, const DWRITE_TEXT_RANGE* target, DWRITE_TEXT_RANGE* run) {
        wchar_t name[kFamilyNameLength] = {};
        HRESULT r = from->GetFontFamilyName(p, name, kFamilyNameLength, run);
        if (SUCCEEDED(r) && target) r = to->SetFontFamilyName(name, *target);
        return run ? r : S_OK; // a failed write of one run keeps the layout's own value
    });
    if (SUCCEEDED(hr)) {
        hr = runs([&](UINT32 p, const DWRITE_TEXT_RANGE* target, DWRITE_TEXT_RANGE* run) {
            wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
            HRESULT r = from->GetLocaleName(p, name, LOCALE_NAME_MAX_LENGTH, run);
            if (SUCCEEDED(r) && target) r = to->SetLocaleName(name, *target);
            return run ? r : S_OK;
        });
    }
    if (SUCCEEDED(hr)) {
        hr = runs([&](UINT32 p, const DWRITE_TEXT_RANGE* target, DWRITE_TEXT_RANGE* run) {
            DWRITE_FONT_WEIGHT value = DWRITE_FONT_WEIGHT_NORMAL;
            HRESULT r = from->GetFontWeight(p, &value, run);
            if (SUCCEEDED(r) && target) r = to->SetFontWeight(value, *target);
            return run ? r : S_OK;
        });
    }
    if (SUCCEEDED(hr)) {
        hr = runs([&](UINT32 p, const DWRITE_TEXT_RANGE* target, DWRITE_TEXT_RANGE* run) {
            DWRITE_FONT_STYLE value = DWRITE_FONT_STYLE_NORMAL;
            HRESULT r = from->GetFontStyle(p, &value, run);
            if (SUCCEEDED(r) && target) r = to->SetFontStyle(value, *target);
            return run ? r : S_OK;
        });
    }
    if (SUCCEEDED(hr)) {
        hr = runs([&](UINT32 p, const DWRITE_TEXT_RANGE* target, DWRITE_TEXT_RANGE* run) {
            DWRITE_FONT_STRETCH value = DWRITE_FONT_STRETCH_NORMAL;
            HRESULT r = from->GetFontStretch(p, &value, run);
            if (SUCCEEDED(r) && target) r = to->SetFontStretch(value, *target);
            return run ? r : S_OK;
        });
    }
    if (SUCCEEDED(hr)) {
        hr = runs([&](UINT32 p, const DWRITE_TEXT_RANGE* target, DWRITE_TEXT_RANGE* run) {
            FLOAT value = 0.0f;
            HRESULT r = from->GetFontSize(p, &value, run);
            if (SUCCEEDED(r) && target) r = to->SetFontSize(value, *target);
            return run ? r : S_OK;
        });
    }
    if (SUCCEEDED(hr)) {
        hr = runs([&](UINT32 p, const DWRITE_TEXT_RANGE* target, DWRITE_TEXT_RANGE* run) {
            BOOL value = FALSE;
            HRESULT r = from->GetUnderline(p, &value, run);
            if (SUCCEEDED(r) && target) r = to->SetUnderline(value, *target);
            return run ? r : S_OK;
        });
    }
    if (SUCCEEDED(hr)) {
        hr = runs([&](UINT32 p, const DWRITE_TEXT_RANGE* target, DWRITE_TEXT_RANGE* run) {
            BOOL value = FALSE;
            HRESULT r = from->GetStrikethrough(p, &value, run);
            if (SUCCEEDED(r) && target) r = to->SetStrikethrough(value, *target);
            return run ? r : S_OK;
        });
    }
    if (SUCCEEDED(hr)) {
        hr = runs([&](UINT32 p, const DWRITE_TEXT_RANGE* target, DWRITE_TEXT_RANGE* run) {
            ComPtr<IUnknown> value;
            HRESULT r = from->GetDrawingEffect(p, value.Out(), run);
            if (SUCCEEDED(r) && target && value) r = to->SetDrawingEffect(value.Get(), *target);
            return run ? r : S_OK;
        });
    }
    if (SUCCEEDED(hr)) {
        hr = runs([&](UINT32 p, const DWRITE_TEXT_RANGE* target, DWRITE_TEXT_RANGE* run) {
            ComPtr<IDWriteInlineObject> value;
            HRESULT r = from->GetInlineObject(p, value.Out(), run);
            if (SUCCEEDED(r) && target && value) r = to->SetInlineObject(value.Get(), *target);
            return run ? r : S_OK;
        });
    }
    return hr;
}

// The layout-wide properties that a layout made with another layout as its format may
// not carry over.
void CopyGlobalProperties(IDWriteTextLayout* from, IDWriteTextLayout* to)
{
    to->SetTextAlignment(from->GetTextAlignment());
    to->SetParagraphAlignment(from->GetParagraphAlignment());
    to->SetWordWrapping(from->GetWordWrapping());
    to->SetReadingDirection(from->GetReadingDirection());
    to->SetFlowDirection(from->GetFlowDirection());
    to->SetIncrementalTabStop(from->GetIncrementalTabStop());
    DWRITE_LINE_SPACING_METHOD method = DWRITE_LINE_SPACING_METHOD_DEFAULT;
    FLOAT spacing = 0.0f;
    FLOAT baseline = 0.0f;
    if (SUCCEEDED(from->GetLineSpacing(&method, &spacing, &baseline))) to->SetLineSpacing(method, spacing, baseline);
    DWRITE_TRIMMING trimming = {};
    ComPtr<IDWriteInlineObject> sign;
    if (SUCCEEDED(from->GetTrimming(&trimming, sign.Out()))) to->SetTrimming(&trimming, sign.Get());
}
} // namespace

HRESULT TextLayoutBuilder::Create(IDWriteTextFormat* format, float maxWidth, float maxHeight)
{
    if (!m_factory || !format) return E_INVALIDARG;
    std::wstring text;
    HRESULT hr = SharedEditText::Read(&text);
    ComPtr<IDWriteTextLayout> layout;
    if (SUCCEEDED(hr)) {
        hr = m_factory->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format, maxWidth, maxHeight,
                                         layout.Out());
    }
    if (FAILED(hr)) return hr;
    Adopt(layout, text);
    ReadFormat(0, &m_wholeTextFormat);
    return S_OK;
}

void TextLayoutBuilder::Adopt(ComPtr<IDWriteTextLayout>& layout, std::wstring& text) noexcept
{
    m_layout = std::move(layout);
    m_text.swap(text);
}

void TextLayoutBuilder::ReadFormat(UINT32 position, TextFormatInfo* format) const
{
    if (m_layout) ReadTextFormat(m_layout.Get(), position, format);
}

HRESULT TextLayoutBuilder::SetTextEffect(IUnknown* effect)
{
    m_textEffect = effect;
    if (!m_layout) return E_FAIL;
    return m_layout->SetDrawingEffect(effect, kWholeText);
}

IUnknown* TextLayoutBuilder::EffectAtStart() const
{
    ComPtr<IUnknown> effect;
    if (m_layout) m_layout->GetDrawingEffect(0, effect.Out(), nullptr);
    // The old layout keeps its effect alive while the new one is made.
    return effect ? effect.Get() : m_textEffect.Get();
}

HRESULT TextLayoutBuilder::KeepTextEffect(IDWriteTextLayout* layout) const
{
    if (!m_textEffect) return S_OK;
    ComPtr<IUnknown> effect;
    layout->GetDrawingEffect(0, effect.Out(), nullptr);
    return effect ? S_OK : layout->SetDrawingEffect(m_textEffect.Get(), kWholeText);
}

HRESULT TextLayoutBuilder::ApplyWholeTextFormat(IDWriteTextLayout* layout, IUnknown* effect) const
{
    const TextFormatInfo& format = m_wholeTextFormat;
    HRESULT hr = S_OK;
    if (format.familyName[0]) hr = layout->SetFontFamilyName(format.familyName, kWholeText);
    if (SUCCEEDED(hr) && format.localeName[0]) hr = layout->SetLocaleName(format.localeName, kWholeText);
    if (SUCCEEDED(hr)) hr = layout->SetFontWeight(format.fontWeight, kWholeText);
    if (SUCCEEDED(hr)) hr = layout->SetFontStyle(format.fontStyle, kWholeText);
    if (SUCCEEDED(hr)) hr = layout->SetFontStretch(format.fontStretch, kWholeText);
    if (SUCCEEDED(hr) && format.fontSize > 0.0f) hr = layout->SetFontSize(format.fontSize, kWholeText);
    if (SUCCEEDED(hr)) hr = layout->SetUnderline(format.hasUnderline, kWholeText);
    if (SUCCEEDED(hr)) hr = layout->SetStrikethrough(format.hasStrikethrough, kWholeText);
    if (SUCCEEDED(hr) && effect) hr = layout->SetDrawingEffect(effect, kWholeText);
    return hr;
}

HRESULT TextLayoutBuilder::CreateLayoutLike(const std::wstring& text, float maxWidth, float maxHeight,
                                            ComPtr<IDWriteTextLayout>* layout) const
{
    // A text layout is also a text format: the new layout starts from the old one's format.
    return m_factory->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), m_layout.Get(),
                                       std::max(maxWidth, 0.0f), std::max(maxHeight, 0.0f), layout->Out());
}

HRESULT TextLayoutBuilder::Insert(UINT32 position, const wchar_t* text, UINT32 count)
{
    if (!m_layout) return E_FAIL;
    std::wstring newText;
    HRESULT hr = SharedEditText::Insert(position, text, count, &newText);
    ComPtr<IDWriteTextLayout> layout;
    if (SUCCEEDED(hr)) hr = CreateLayoutLike(newText, m_layout->GetMaxWidth(), m_layout->GetMaxHeight(), &layout);
    // Inserted text always takes the one format of the editor, its drawing effect included:
    // a run without an effect would not be drawn at all.
    if (SUCCEEDED(hr)) hr = ApplyWholeTextFormat(layout.Get(), EffectAtStart());
    if (FAILED(hr)) return hr;
    Adopt(layout, newText);
    return S_OK;
}

HRESULT TextLayoutBuilder::Remove(UINT32 position, UINT32 length)
{
    if (!m_layout) return E_FAIL;
    std::wstring newText;
    HRESULT hr = SharedEditText::Remove(position, length, &newText);
    ComPtr<IDWriteTextLayout> layout;
    if (SUCCEEDED(hr)) hr = CreateLayoutLike(newText, m_layout->GetMaxWidth(), m_layout->GetMaxHeight(), &layout);
    if (SUCCEEDED(hr)) {
        CopyGlobalProperties(m_layout.Get(), layout.Get());
        hr = CopyRangedProperties(m_layout.Get(), Length(), layout.Get(), static_cast<UINT32>(newText.size()), position,
                                  length);
    }
    if (SUCCEEDED(hr)) hr = KeepTextEffect(layout.Get());
    if (FAILED(hr)) return hr;
    Adopt(layout, newText);
    return S_OK;
}

HRESULT TextLayoutBuilder::Rebuild(float maxWidth, float maxHeight, bool applyWholeTextFormat)
{
    if (!m_layout) return E_FAIL;
    std::wstring text;
    HRESULT hr = SharedEditText::Read(&text);
    ComPtr<IDWriteTextLayout> layout;
    if (SUCCEEDED(hr)) hr = CreateLayoutLike(text, maxWidth, maxHeight, &layout);
    if (SUCCEEDED(hr)) {
        CopyGlobalProperties(m_layout.Get(), layout.Get());
        // Another editor may have changed the text: properties are kept position by position.
        hr = CopyRangedProperties(m_layout.Get(), Length(), layout.Get(), static_cast<UINT32>(text.size()), 0xFFFFFFFFu,
                                  0);
    }
    if (SUCCEEDED(hr) && applyWholeTextFormat) hr = ApplyWholeTextFormat(layout.Get(), EffectAtStart());
    if (SUCCEEDED(hr)) hr = KeepTextEffect(layout.Get());
    if (FAILED(hr)) return hr;
    Adopt(layout, text);
    return S_OK;
}

HRESULT TextLayoutBuilder::SetLayoutBox(float maxWidth, float maxHeight)
{
    return Rebuild(maxWidth, maxHeight, false);
}

HRESULT TextLayoutBuilder::SetWholeTextFormat(const TextFormatInfo& format)
{
    if (!m_layout) return E_FAIL;
    const TextFormatInfo previous = m_wholeTextFormat;
    m_wholeTextFormat = format;
    m_wholeTextFormat.familyName[kFamilyNameLength - 1] = L'\0';
    m_wholeTextFormat.localeName[LOCALE_NAME_MAX_LENGTH - 1] = L'\0';
    const HRESULT hr = Rebuild(m_layout->GetMaxWidth(), m_layout->GetMaxHeight(), true);
    // A format the layout refuses is not kept either: later inserts would all fail.
    if (FAILED(hr)) m_wholeTextFormat = previous;
    return hr;
}
