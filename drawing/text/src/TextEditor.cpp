/*
 * Turns keys, characters, mouse points and clipboard commands into edits of the shared text and
 * moves of one caret, and paints the result. Edits go through the layout builder, which replaces
 * the layout; the caret is then set through SetSelection, which also settles the selection and
 * places the system caret and the input method window. The caret is a text position plus an
 * offset, whose sum is the logical position, and the selection runs from the anchor to that sum.
 * Public entry points call one another while holding the lock, so it must be re-entrant.
 */
#include <drawing/TextEditor.h>

#include "SharedEditText.h"

#include <framework/Lock.h>
#include <framework/HResult.h>

#include <imm.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>

namespace
{
constexpr UINT32 kPageColor = 0x88FFFFFF;           // white at about 53 %
constexpr UINT32 kTextSelectionColor = 0xFF87CEFA;  // light sky blue
// Painted over inline objects after they are drawn, so it has to stay translucent or a selected
// image would vanish.
constexpr UINT32 kImageSelectionColor = 0x8087CEFA; // light sky blue at 50 %
constexpr UINT32 kCaretColor = 0xFF000000;          // black

bool IsHighSurrogate(wchar_t c) noexcept
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(wchar_t c) noexcept
{
    return c >= 0xDC00 && c <= 0xDFFF;
}
// The top bit of GetKeyState means down. The state is that of the thread's last retrieved message,
// so it matches the key or mouse message being handled.
bool KeyIsDown(int key) noexcept
{
    return (GetKeyState(key) & 0x8000) != 0;
}

// The system caret and the input method belong to the window's thread: they are placed
// only from that thread, never through a cross-thread send while the caller holds locks.
bool OnWindowThread(HWND window) noexcept
{
    return window && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

// Call it only from a catch block, because it rethrows the exception in flight to find its type.
HRESULT FromException() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
} // namespace

// --- Creation ----------------------------------------------------------------------------

TextEditor::TextEditor(IDWriteFactory* factory) noexcept : m_builder(factory) {}

TextEditor::~TextEditor() {}

HRESULT TextEditor::Create(HWND window, PCWSTR, IDWriteTextFormat* textFormat, IDWriteFactory* factory,
                           TextEditor** editor)
{
    if (!editor) return E_POINTER;
    *editor = nullptr;
    if (!textFormat || !factory) return E_INVALIDARG;
    // The ComPtr owns the editor while it is set up: a failed Initialize releases it on return,
    // and success passes that reference to the caller through Detach.
    ComPtr<TextEditor> created(new (std::nothrow) TextEditor(factory));
    if (!created) return E_OUTOFMEMORY;
    const HRESULT hr = created->Initialize(window, textFormat);
    if (SUCCEEDED(hr)) *editor = created.Detach();
    return hr;
}

HRESULT TextEditor::Initialize(HWND window, IDWriteTextFormat* textFormat)
{
    // A box of 1 by 1 serves only until SetPosition gives the real one; it lets the layout exist,
    // and the caret format be read, from the start.
    const HRESULT hr = m_builder.Create(textFormat, 1.0f, 1.0f);
    if (FAILED(hr)) return hr;
    m_boxWidth = 1.0f;
    m_boxHeight = 1.0f;
    UpdateCaretFormat();

    DrawingEffect::Create(kPageColor, m_pageEffect.Out());
    DrawingEffect::Create(kTextSelectionColor, m_textSelectionEffect.Out());
    DrawingEffect::Create(kImageSelectionColor, m_imageSelectionEffect.Out());
    DrawingEffect::Create(kCaretColor, m_caretEffect.Out());
    // The four results are not looked at one by one: with a valid out pointer, Create can fail
    // only for lack of memory, and it then leaves null.
    if (!m_pageEffect || !m_textSelectionEffect || !m_imageSelectionEffect || !m_caretEffect) return E_OUTOFMEMORY;

    m_window = window;
    return S_OK;
}

void TextEditor::SetRenderTarget(RenderTarget* target)
{
    ScopedLock hold(m_lock);
    m_renderTarget = target;
}

void TextEditor::SetOffset(float x, float y) noexcept
{
    m_offsetX = x;
    m_offsetY = y;
}

HRESULT TextEditor::SetTextDrawingEffect(IUnknown* effect)
{
    ScopedLock hold(m_lock);
    return m_builder.SetTextEffect(effect);
}

HRESULT TextEditor::GetText(std::wstring* text) const
{
    return SharedEditText::Read(text);
}

HRESULT TextEditor::SetTextFormat(const TextFormatInfo& format)
{
    ScopedLock hold(m_lock);
    const HRESULT hr = m_builder.SetWholeTextFormat(format);
    // The caret takes the new format only when the layout did; after a failure both keep the old
    // one.
    if (SUCCEEDED(hr)) m_caretFormat = m_builder.WholeTextFormat();
    ClampCaretToText();
    return hr;
}

// Stores the box and has the layout made again from the shared text, which may have changed, so
// the caret is clamped afterwards. With `force`, a pending whole-text selection stays pending; the
// next call without it carries it out once.
HRESULT TextEditor::SetPosition(float x, float y, float width, float height, bool force)
{
    ScopedLock hold(m_lock);
    m_boxLeft = x;
    m_boxTop = y;
    m_boxWidth = width;
    m_boxHeight = height;
    const HRESULT hr = m_builder.SetLayoutBox(width, height);
    ClampCaretToText();
    // Selected on the rebuilt layout, so that the whole text is selected even when another
    // surface changed it since the reset.
    if (m_selectAllPending && !force) {
        SelectWholeText();
        m_selectAllPending = false;
    }
    return hr;
}

BOOL TextEditor::ContainsPoint(ID2D1RenderTarget*, float x, float y, BOOL) const
{
    // Points on the border count as outside, so a box of zero width or height, as Reset leaves it,
    // contains no point.
    return (m_boxLeft < x && x < m_boxLeft + m_boxWidth && m_boxTop < y && y < m_boxTop + m_boxHeight) ? TRUE : FALSE;
}

// Call it after any rebuild that may have read a changed text. With a new length of 5, an anchor
// of 8 becomes 5, and a caret at 6 with offset 1 becomes 5 with offset 0.
void TextEditor::ClampCaretToText()
{
    // Another editor may have made the text shorter under the caret.
    const UINT32 length = TextLength();
    if (m_caretAnchor > length) m_caretAnchor = length;
    if (m_caretPosition + m_caretPositionOffset > length) {
        m_caretPosition = length;
        m_caretPositionOffset = 0;
    }
}

void TextEditor::Reset()
{
    ScopedLock hold(m_lock);
    m_caretAnchor = 0;
    m_caretPosition = 0;
    m_caretPositionOffset = 0;
    // The box collapses to zero size at its old corner. The flag is set only after this call, and
    // `force` keeps the call from using up a flag left by an earlier reset.
    SetPosition(m_boxLeft, m_boxTop, 0.0f, 0.0f, true);
    m_selectAllPending = true;
    SelectWholeText();
}

void TextEditor::SelectWholeText()
{
    // The first call puts both anchor and caret at 0; the second moves only the caret, so the
    // anchor stays at the start.
    SetSelection(SelectionMode::AbsoluteLeading, 0, false);
    SetSelection(SelectionMode::AbsoluteLeading, TextLength(), true);
}

// --- Selection and caret -----------------------------------------------------------------

DWRITE_TEXT_RANGE TextEditor::GetSelectionRange() const
{
    // The caret may lie on either side of the anchor: caret 2 with offset 1 and anchor 7 give
    // start 3 and length 4. Both ends are cut to the text length, so the range can index the text
    // directly.
    const UINT32 length = TextLength();
    const UINT32 caret = std::min(m_caretPosition + m_caretPositionOffset, length);
    const UINT32 anchor = std::min(m_caretAnchor, length);
    const UINT32 start = std::min(caret, anchor);
    return DWRITE_TEXT_RANGE{start, std::max(caret, anchor) - start};
}

// Snaps the caret to the cluster holding it. A trailing hit keeps the cluster's start as position
// and its length as offset: for a surrogate pair at 4 that is 4 plus 2, logically 6. If the hit
// test fails, the caret stays as it was.
void TextEditor::AlignCaretToNearestCluster(bool isTrailingHit)
{
    DWRITE_HIT_TEST_METRICS metrics = {};
    float x = 0.0f;
    float y = 0.0f;
    if (FAILED(m_hitTester.HitTestTextPosition(m_builder.Layout(), m_caretPosition, FALSE, &x, &y, &metrics))) return;
    m_caretPosition = std::min(metrics.textPosition, TextLength());
    m_caretPositionOffset = isTrailingHit ? metrics.length : 0;
}

// Finds the caret's x, then hit-tests the same x at half the height of the neighbouring line.
// Returns false with the caret unmoved on the first line going up, on the last going down, or
// after a failed measurement.
bool TextEditor::MoveVertically(bool up)
{
    if (FAILED(m_metrics.Read(m_builder.Layout()))) return false;
    const std::vector<DWRITE_LINE_METRICS>& lines = m_metrics.Lines();
    // The offset is left out on purpose: a caret on the trailing edge of a wrapped line's last
    // character belongs to that line, while the sum would name the next one.
    const UINT32 line = m_metrics.LineOfPosition(m_caretPosition);
    if (up ? line == 0 : line + 1 >= lines.size()) return false;
    const UINT32 target = up ? line - 1 : line + 1;

    float caretX = 0.0f;
    float caretY = 0.0f;
    DWRITE_HIT_TEST_METRICS metrics = {};
    if (FAILED(m_hitTester.HitTestTextPosition(m_builder.Layout(), m_caretPosition, m_caretPositionOffset > 0, &caretX,
                                               &caretY, &metrics)))
        return false;
    // The middle of the target line, counted from the top of the caret's line.
    float y = caretY;
    // With the caret's line at y 40 and 20 high, a line of height 30 above gives 40 - 15 = 25, and
    // one of height 30 below gives 40 + 20 + 15 = 75.
    if (up) {
        y -= lines[target].height / 2.0f;
    } else {
        y += lines[line].height + lines[target].height / 2.0f;
    }
    BOOL isTrailing = FALSE;
    BOOL isInside = FALSE;
    // The inside flag is not checked: on a line shorter than the caret's x, the hit test answers
    // with the nearest character, which is where the caret should go.
    if (FAILED(m_hitTester.HitTestPoint(m_builder.Layout(), caretX, y, &isTrailing, &isInside, &metrics))) return false;
    m_caretPosition = metrics.textPosition;
    m_caretPositionOffset = isTrailing ? metrics.length : 0;
    return true;
}

// In "one two" a line may break after the space, so 4 is a word start. Forward from 1 stops at 4;
// backward from 6 also gives 4, and backward from 4 gives 0. The comparisons are strict, so a
// caret already on a word start moves on. Without a further start, the caret goes to the end or
// the beginning of the text.
void TextEditor::MoveToWord(bool forward, UINT32 from)
{
    if (FAILED(m_metrics.Read(m_builder.Layout()))) return;

    // Word starts: the start of the text and every cluster end where a line may break.
    const std::vector<DWRITE_CLUSTER_METRICS>& clusters = m_metrics.Clusters();
    UINT32 previousStart = 0;
    for (size_t i = 0; i < clusters.size(); ++i) {
        if (!clusters[i].canWrapLineAfter) continue;
        const UINT32 position = m_metrics.ClusterStart(i) + clusters[i].length;
        if (forward && position > from) {
            m_caretPosition = position;
            m_caretPositionOffset = 0;
            return;
        }
        if (!forward) {
            if (position >= from) break;
            previousStart = position;
        }
    }
    m_caretPosition = forward ? TextLength() : previousStart;
    m_caretPositionOffset = 0;
}

// The one place where the caret is moved and the anchor follows. The mode first sets position and
// offset; then, unless the selection is extended, the anchor joins the caret. Only some modes use
// `advance`, as a count or as an absolute position. Returns whether the logical caret or the
// anchor changed.
bool TextEditor::SetSelection(SelectionMode mode, UINT32 advance, bool extendSelection, bool updateCaretFormat)
{
    ScopedLock hold(m_lock);
    if (!m_builder.Layout()) return false;
    const UINT32 length = TextLength();
    // Saved before the switch, since the modes overwrite the caret and the All mode the anchor as
    // well.
    const UINT32 oldAnchor = m_caretAnchor;
    const UINT32 oldPosition = m_caretPosition + m_caretPositionOffset;
    const wchar_t* text = m_builder.Text().c_str();
    auto betweenCrLf = [&](UINT32 at) { return at > 0 && at < length && text[at - 1] == L'\r' && text[at] == L'\n'; };

    switch (mode) {
    case SelectionMode::Left:
        // The caret is folded into a plain position before stepping, so a trailing offset is not
        // lost. In "a\r\nb" the step from 3 reaches 2, between CR and LF, and goes on to 1.
        m_caretPosition = std::min(oldPosition, length);
        m_caretPositionOffset = 0;
        if (m_caretPosition > 0) {
            --m_caretPosition;
            AlignCaretToNearestCluster(false);
            if (betweenCrLf(m_caretPosition)) --m_caretPosition; // CR LF is one step
        }
        break;
    case SelectionMode::Right:
        m_caretPosition = std::min(oldPosition, length);
        m_caretPositionOffset = 0;
        if (m_caretPosition < length) {
            // The caret stays on the trailing edge of the cluster it passed instead of the leading
            // edge of the next. In "a\r\nb" the step from 1 would end at 2, so it becomes 3 with
            // no offset.
            AlignCaretToNearestCluster(true);
            const UINT32 moved = m_caretPosition + m_caretPositionOffset;
            if (betweenCrLf(moved)) {
                m_caretPosition = moved + 1;
                m_caretPositionOffset = 0;
            }
        }
        break;
    case SelectionMode::Up:
    case SelectionMode::Down: MoveVertically(mode == SelectionMode::Up); break;
    case SelectionMode::LeftChar:
        m_caretPosition = std::min(oldPosition, length);
        // Counts code units and does not look at clusters, so the caller must pass a count that
        // ends on a character boundary. The minimum stops the unsigned value from wrapping: 5 back
        // from 2 gives 0.
        m_caretPosition -= std::min(advance, m_caretPosition);
        m_caretPositionOffset = 0;
        break;
    case SelectionMode::RightChar: {
        const UINT32 from = std::min(oldPosition, length);
        // Comparing with the remaining length, rather than adding first, keeps a large count from
        // overflowing.
        m_caretPosition = from + std::min(advance, length - from);
        m_caretPositionOffset = 0;
        // Never inside a cluster: at most to the end of the cluster the caret lands in.
        DWRITE_HIT_TEST_METRICS metrics = {};
        float x = 0.0f;
        float y = 0.0f;
        if (m_caretPosition < length &&
            SUCCEEDED(m_hitTester.HitTestTextPosition(m_builder.Layout(), m_caretPosition, FALSE, &x, &y, &metrics))) {
            m_caretPosition = std::min(m_caretPosition, metrics.textPosition + metrics.length);
        }
        break;
    }
    case SelectionMode::LeftWord:
    case SelectionMode::RightWord: MoveToWord(mode == SelectionMode::RightWord, std::min(oldPosition, length)); break;
    case SelectionMode::Home:
    case SelectionMode::End: {
        if (FAILED(m_metrics.Read(m_builder.Layout()))) break;
        const UINT32 line = m_metrics.LineOfPosition(m_caretPosition);
        const DWRITE_LINE_METRICS& lineMetrics = m_metrics.Lines()[line];
        const UINT32 lineStart = m_metrics.LineStart(line);
        m_caretPosition = lineStart;
        m_caretPositionOffset = 0;
        if (mode == SelectionMode::End) {
            // The line break counts in the line's length but must stay behind the caret. For
            // "ab\r\n", 4 - 2 leaves 2 visible characters, so the caret goes to the trailing edge
            // of the one at 1, logically 2. A line holding only its break keeps the caret at its
            // start.
            const UINT32 visible = lineMetrics.length - std::min(lineMetrics.length, lineMetrics.newlineLength);
            if (visible > 0) {
                // The trailing edge of the line's last character.
                m_caretPosition = lineStart + visible - 1;
                AlignCaretToNearestCluster(true);
            }
        }
        break;
    }
    case SelectionMode::First:
        m_caretPosition = 0;
        m_caretPositionOffset = 0;
        break;
    case SelectionMode::Last:
        m_caretPosition = length;
        m_caretPositionOffset = 0;
        break;
    case SelectionMode::AbsoluteLeading:
        m_caretPosition = std::min(advance, length);
        m_caretPositionOffset = 0;
        break;
    case SelectionMode::AbsoluteTrailing:
        m_caretPosition = std::min(advance, length);
        m_caretPositionOffset = 0;
        // At the end of the text there is no character whose trailing edge could be taken, so the
        // caret stays at the length.
        if (m_caretPosition < length) AlignCaretToNearestCluster(true);
        break;
    case SelectionMode::All:
        m_caretAnchor = 0;
        m_caretPosition = length;
        m_caretPositionOffset = 0;
        // This mode sets the anchor itself; without forcing the extension, the anchor would be
        // moved to the caret below and the selection would be empty.
        extendSelection = true;
        break;
    default: return false;
    }

    const UINT32 newPosition = m_caretPosition + m_caretPositionOffset;
    if (!extendSelection) m_caretAnchor = newPosition;
    // The anchor counts too: collapsing a selection around an unmoved caret is also a change.
    const bool changed = newPosition != oldPosition || m_caretAnchor != oldAnchor;
    if (changed) {
        if (updateCaretFormat) UpdateCaretFormat();
        D2D1_RECT_F rect = {};
        float caretX = 0.0f;
        if (SUCCEEDED(ComputeCaretRect(&rect, &caretX))) PlaceCaretAndComposition(rect, caretX);
    }
    return changed;
}

// Takes the format of the character before the caret, the one that typed text continues; at
// position 0 it reads the first character.
void TextEditor::UpdateCaretFormat()
{
    const UINT32 position = m_caretPosition + m_caretPositionOffset;
    m_builder.ReadFormat(position > 0 ? position - 1 : 0, &m_caretFormat);
}

HRESULT TextEditor::ComputeCaretRect(D2D1_RECT_F* rect, float* caretX)
{
    if (!m_builder.Layout()) return E_FAIL;
    DWRITE_HIT_TEST_METRICS metrics = {};
    float x = 0.0f;
    float y = 0.0f;
    HRESULT hr = m_hitTester.HitTestTextPosition(m_builder.Layout(), m_caretPosition, m_caretPositionOffset > 0, &x, &y,
                                                 &metrics);
    if (FAILED(hr)) return hr;
    const DWRITE_TEXT_RANGE selection = GetSelectionRange();
    // With a selection, the top is taken from the zero-length range at the caret position instead.
    // If that hit test fails or finds nothing, the y from the first one stays.
    if (selection.length > 0 &&
        SUCCEEDED(m_hitTester.HitTestTextRange(m_builder.Layout(), m_caretPosition, 0, 0.0f, 0.0f, &m_rects)) &&
        !m_rects.empty()) {
        y = m_rects[0].top;
    }

    DWORD caretWidth = 0;
    // The user's caret width setting, or 2 when it cannot be read.
    if (!SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &caretWidth, 0)) caretWidth = 2;
    const float width = static_cast<float>(caretWidth);
    // The rectangle is moved by the box's corner, while `caretX` stays relative to the layout.
    // With x 10, width 2, box left 100 and scale 1, left is 10 - 1 + 100 - 0.5 = 108.5 and right
    // is 108.5 + 2 + 0.5 = 111.
    rect->left = x - width / 2.0f + m_boxLeft - 0.5f;
    rect->right = rect->left + width * m_scale + 0.5f;
    rect->top = y + m_boxTop;
    rect->bottom = rect->top + metrics.height;
    *caretX = x;
    return S_OK;
}

HRESULT TextEditor::GetCaretRect(D2D1_RECT_F* rect)
{
    if (!rect) return E_POINTER;
    ScopedLock hold(m_lock);
    float caretX = 0.0f;
    return ComputeCaretRect(rect, &caretX);
}

HRESULT TextEditor::GetSelectionRects(std::vector<DWRITE_HIT_TEST_METRICS>* rects)
{
    if (!rects) return E_POINTER;
    ScopedLock hold(m_lock);
    rects->clear();
    const DWRITE_TEXT_RANGE selection = GetSelectionRange();
    if (selection.length == 0 || !m_builder.Layout()) return S_OK;
    // The origin is 0, so these rectangles are relative to the layout; Draw asks for its own with
    // the box's corner added. An empty selection gives an empty list and S_OK.
    return m_hitTester.HitTestTextRange(m_builder.Layout(), selection.startPosition, selection.length, 0.0f, 0.0f,
                                        rects);
}

void TextEditor::PlaceCaretAndComposition(const D2D1_RECT_F& rect, float caretX)
{
    if (!OnWindowThread(m_window)) return;
    // A scale of zero or less would spoil the divisions below, so it counts as 1.
    const float scale = m_scale > 0.0f ? m_scale : 1.0f;

    // Null when the window has no input context; one that was obtained has to be released again.
    // With caretX 10, box left 100, offset 40 and scale 2, the composition point is at x 75.
    if (HIMC context = ImmGetContext(m_window)) {
        COMPOSITIONFORM composition = {};
        composition.dwStyle = CFS_POINT;
        composition.ptCurrentPos.x = static_cast<LONG>((caretX + m_boxLeft + m_offsetX) / scale);
        composition.ptCurrentPos.y = static_cast<LONG>((rect.bottom + m_offsetY) / scale);
        ImmSetCompositionWindow(context, &composition);
        ImmReleaseContext(m_window, context);
    }

    // The system caret is shared by the windows of a message queue, so it is taken only while this
    // window has the focus.
    if (GetFocus() == m_window) {
        const LONG left = static_cast<LONG>(std::floor(rect.left + 0.5f));
        const LONG top = static_cast<LONG>(std::floor(rect.top + 0.5f));
        const LONG right = static_cast<LONG>(std::floor(rect.right + 0.5f));
        const LONG bottom = static_cast<LONG>(std::floor(rect.bottom + 0.5f));
        // CreateCaret replaces the previous caret, which lets the size follow the line height. The
        // new caret is hidden and is not shown here; the visible one is painted by Draw.
        if (CreateCaret(m_window, nullptr, right - left, bottom - top)) SetCaretPos(left, top);
    }
}

void TextEditor::MoveCaretToPoint(float x, float y, bool extendSelection)
{
    if (!m_builder.Layout()) return;
    BOOL isTrailing = FALSE;
    BOOL isInside = FALSE;
    DWRITE_HIT_TEST_METRICS metrics = {};
    // The hit test works in layout coordinates, hence the box's corner is subtracted. A point
    // outside the text still yields the nearest character.
    if (FAILED(m_hitTester.HitTestPoint(m_builder.Layout(), x - m_boxLeft, y - m_boxTop, &isTrailing, &isInside,
                                        &metrics)))
        return;
    SetSelection(isTrailing ? SelectionMode::AbsoluteTrailing : SelectionMode::AbsoluteLeading, metrics.textPosition,
                 extendSelection);
}

void TextEditor::OnMouseButton(UINT message, float x, float y)
{
    if (message != WM_LBUTTONDOWN) return;
    ScopedLock hold(m_lock);
    m_selecting = true;
    // Shift keeps the anchor, so a click extends the selection from where it began; a plain click
    // starts a new one.
    MoveCaretToPoint(x, y, KeyIsDown(VK_SHIFT));
}

void TextEditor::OnMouseMove(float x, float y)
{
    ScopedLock hold(m_lock);
    if (m_selecting) MoveCaretToPoint(x, y, true);
}

// --- Editing -----------------------------------------------------------------------------

HRESULT TextEditor::DeleteSelection()
{
    // The range is taken before the removal, because the caret still holds its old position
    // afterwards and must be put at the start of the gap. No selection is a success, so callers
    // can call this unconditionally. They hold the lock.
    const DWRITE_TEXT_RANGE selection = GetSelectionRange();
    if (selection.length == 0) return S_OK;
    const HRESULT hr = m_builder.Remove(selection.startPosition, selection.length);
    if (FAILED(hr)) return hr;
    SetSelection(SelectionMode::AbsoluteLeading, selection.startPosition, false);
    return S_OK;
}

HRESULT TextEditor::OnChar(UINT32 character)
{
    // Backspace and Enter also arrive as characters 8 and 13, and Ctrl with a letter as 1 to 26;
    // OnKeyDown handles those keys, so they must not be typed into the text. Tab is the one
    // control character let through.
    if (character < 32 && character != L'\t') return S_OK;
    if (character > 0x10FFFF) return E_INVALIDARG;
    ScopedLock hold(m_lock);
    HRESULT hr = DeleteSelection();
    if (FAILED(hr)) return hr;
    wchar_t units[2] = {static_cast<wchar_t>(character), 0};
    UINT32 count = 1;
    if (character > 0xFFFF) {
        // Splits a code point above 0xFFFF into a surrogate pair; 0xD7C0 is 0xD800 less the 0x40
        // that 0x10000 leaves after the shift. For 0x1F600 the halves are 0x7D + 0xD7C0 = 0xD83D
        // and 0x200 | 0xDC00 = 0xDE00.
        units[0] = static_cast<wchar_t>((character >> 10) + 0xD7C0);
        units[1] = static_cast<wchar_t>((character & 0x3FF) | 0xDC00);
        count = 2;
    }
    hr = m_builder.Insert(m_caretPosition + m_caretPositionOffset, units, count);
    if (FAILED(hr)) return hr;
    // The caret format is not read again, so typing leaves the format held for the caret alone.
    SetSelection(SelectionMode::Right, count, false, false);
    return S_OK;
}

HRESULT TextEditor::Backspace()
{
    const DWRITE_TEXT_RANGE selection = GetSelectionRange();
    if (selection.length > 0) return DeleteSelection();
    const UINT32 position = std::min(m_caretPosition + m_caretPositionOffset, TextLength());
    if (position == 0) return S_OK;
    // Removes one code unit, or two for a surrogate pair or CR LF, not a whole cluster: after a
    // letter with a combining accent only the accent goes. DeleteForward, in contrast, takes the
    // cluster.
    UINT32 count = 1;
    if (position >= 2) {
        const wchar_t before = m_builder.Text()[position - 2];
        const wchar_t last = m_builder.Text()[position - 1];
        if ((IsHighSurrogate(before) && IsLowSurrogate(last)) || (before == L'\r' && last == L'\n')) count = 2;
    }
    // The caret moves first, so that its position, now without an offset, is the start of the part
    // to remove.
    SetSelection(SelectionMode::LeftChar, count, false);
    return m_builder.Remove(m_caretPosition, count);
}

HRESULT TextEditor::DeleteForward()
{
    const DWRITE_TEXT_RANGE selection = GetSelectionRange();
    if (selection.length > 0) return DeleteSelection();
    const UINT32 length = TextLength();
    const UINT32 position = std::min(m_caretPosition + m_caretPositionOffset, length);
    if (position >= length) return S_OK;
    DWRITE_HIT_TEST_METRICS metrics = {};
    float x = 0.0f;
    float y = 0.0f;
    HRESULT hr = m_hitTester.HitTestTextPosition(m_builder.Layout(), position, FALSE, &x, &y, &metrics);
    if (FAILED(hr)) return hr;
    // The whole cluster at the caret; a pair of code units is never split.
    UINT32 start = std::min(metrics.textPosition, position);
    // Ends with the cluster but at least one character past the caret, so a key press always has
    // something to remove.
    UINT32 end = std::max(std::min(metrics.textPosition + metrics.length, length), position + 1);
    // CR and LF may be separate clusters: in "a\r\nb" with the caret at 1 the end is first 2, then
    // 3, and both go together.
    if (end < length && ((IsHighSurrogate(m_builder.Text()[end - 1]) && IsLowSurrogate(m_builder.Text()[end])) ||
                         (m_builder.Text()[end - 1] == L'\r' && m_builder.Text()[end] == L'\n')))
        ++end;
    hr = m_builder.Remove(start, end - start);
    if (FAILED(hr)) return hr;
    SetSelection(SelectionMode::AbsoluteLeading, start, false);
    return S_OK;
}

HRESULT TextEditor::InsertLineBreak()
{
    HRESULT hr = DeleteSelection();
    if (FAILED(hr)) return hr;
    // Read after the selection is gone, since deleting it moves the caret. The break is two code
    // units, so the caret lands 2 further on.
    const UINT32 position = std::min(m_caretPosition + m_caretPositionOffset, TextLength());
    hr = m_builder.Insert(position, L"\r\n", 2);
    if (FAILED(hr)) return hr;
    SetSelection(SelectionMode::AbsoluteLeading, position + 2, false);
    return S_OK;
}

HRESULT TextEditor::CopyToClipboard()
{
    const DWRITE_TEXT_RANGE selection = GetSelectionRange();
    if (selection.length == 0) return S_OK;
    if (!OpenClipboard(m_window)) return FailureFromLastError();
    HRESULT hr = S_OK;
    if (!EmptyClipboard()) hr = FailureFromLastError();
    // One more character for the terminating zero: 3 selected characters need 8 bytes. The cast
    // comes before the addition, so the sum is made in the wider type.
    const SIZE_T bytes = (static_cast<SIZE_T>(selection.length) + 1) * sizeof(wchar_t);
    // SetClipboardData needs movable memory, and the block must be unlocked again before it is
    // handed over.
    HGLOBAL memory = SUCCEEDED(hr) ? GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, bytes) : nullptr;
    if (SUCCEEDED(hr) && !memory) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) {
        if (auto* characters = static_cast<wchar_t*>(GlobalLock(memory))) {
            std::memcpy(characters, m_builder.Text().c_str() + selection.startPosition,
                        selection.length * sizeof(wchar_t));
            characters[selection.length] = L'\0';
            GlobalUnlock(memory);
            // The clipboard owns the memory once the hand-over succeeds.
            if (!SetClipboardData(CF_UNICODETEXT, memory)) hr = FailureFromLastError();
        } else {
            hr = FailureFromLastError();
        }
        // Freed only when the hand-over did not happen; after a success the block belongs to the
        // system, and freeing it would damage the clipboard.
        if (FAILED(hr)) GlobalFree(memory);
    }
    // Reached on every path after the clipboard was opened; leaving it open would lock other
    // programs out.
    CloseClipboard();
    return hr;
}

HRESULT TextEditor::PasteFromClipboard()
{
    HRESULT hr = DeleteSelection();
    if (FAILED(hr)) return hr;
    std::wstring pasted;
    if (!OpenClipboard(m_window)) return FailureFromLastError();
    // The handle stays the clipboard's property: it is locked and copied but not freed, and the
    // copy must be complete before the clipboard is closed.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* characters = static_cast<const wchar_t*>(GlobalLock(data))) {
            // At most the data's size, up to its first zero: an unterminated block is not overrun.
            const size_t capacity = GlobalSize(data) / sizeof(wchar_t);
            // Caught here rather than further up, so that the unlock and the close below still run
            // when the copy cannot be allocated.
            try {
                pasted.assign(characters, wcsnlen(characters, capacity));
            } catch (...) {
                hr = FromException();
            }
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    if (FAILED(hr) || pasted.empty()) return hr;
    if (pasted.size() > 0x7FFFFFFF) return E_INVALIDARG;
    const UINT32 count = static_cast<UINT32>(pasted.size());
    hr = m_builder.Insert(m_caretPosition + m_caretPositionOffset, pasted.c_str(), count);
    if (FAILED(hr)) return hr;
    // The insert leaves the caret in front of the new text; with the caret at 2 and 3 characters
    // pasted, it goes to 5.
    SetSelection(SelectionMode::RightChar, count, false);
    return S_OK;
}

HRESULT TextEditor::Cut()
{
    // The selection goes only once it is safe on the clipboard: a failed copy loses nothing.
    const HRESULT hr = CopyToClipboard();
    return FAILED(hr) ? hr : DeleteSelection();
}

HRESULT TextEditor::OnCommand(UINT command)
{
    ScopedLock hold(m_lock);
    switch (command) {
    case kTextEditorCopy: return CopyToClipboard();
    case kTextEditorPaste: return PasteFromClipboard();
    case kTextEditorCut: return Cut();
    // Unknown commands are ignored and count as success.
    default: return S_OK;
    }
}

HRESULT TextEditor::OnKeyDown(UINT virtualKey)
{
    ScopedLock hold(m_lock);
    if (!m_builder.Layout()) return E_FAIL;
    const bool shift = KeyIsDown(VK_SHIFT);
    const bool control = KeyIsDown(VK_CONTROL);
    switch (virtualKey) {
    case VK_BACK: return Backspace();
    case VK_RETURN: return InsertLineBreak();
    // For the movement keys Shift extends the selection and Ctrl picks the larger step. The 1
    // passed along has no effect, as these modes do not use it.
    case VK_END: SetSelection(control ? SelectionMode::Last : SelectionMode::End, 1, shift); break;
    case VK_HOME: SetSelection(control ? SelectionMode::First : SelectionMode::Home, 1, shift); break;
    case VK_LEFT: SetSelection(control ? SelectionMode::LeftWord : SelectionMode::Left, 1, shift); break;
    case VK_RIGHT: SetSelection(control ? SelectionMode::RightWord : SelectionMode::Right, 1, shift); break;
    case VK_UP: SetSelection(SelectionMode::Up, 1, shift); break;
    case VK_DOWN: SetSelection(SelectionMode::Down, 1, shift); break;
    case VK_INSERT:
        // Shift is tested first, so with both keys held Insert pastes.
        if (shift) return PasteFromClipboard();
        if (control) return CopyToClipboard();
        break;
    case VK_DELETE: return DeleteForward();
    // Letter keys have the code of their capital letter whatever the state of Shift or Caps Lock.
    case 'A':
        if (control) SetSelection(SelectionMode::All, 0, true);
        break;
    case 'C':
        if (control) return CopyToClipboard();
        break;
    case 'V':
        if (control) return PasteFromClipboard();
        break;
    case 'X':
        if (control) return Cut();
        break;
    default: break;
    }
    return S_OK;
}

// --- Drawing -----------------------------------------------------------------------------

HRESULT TextEditor::Draw()
{
    // Paints from back to front: page, selection, caret, text, then a tint over selected inline
    // objects. The caller has to have begun drawing on the target. Being hidden, or having no
    // target yet, is not an error.
    ScopedLock hold(m_lock);
    if (!m_visible || !m_renderTarget || !m_builder.Layout()) return S_OK;
    RenderTarget* target = m_renderTarget.Get();

    const D2D1_RECT_F page = D2D1::RectF(m_boxLeft, m_boxTop, m_boxLeft + m_boxWidth, m_boxTop + m_boxHeight);
    target->FillRectangle(page, m_pageEffect.Get());
    // Has to be matched by the pop at the end, so nothing in between may return early.
    target->PushClipRect(page, D2D1_ANTIALIAS_MODE_ALIASED);

    const DWRITE_TEXT_RANGE selection = GetSelectionRange();
    // Kept in a list of its own: ComputeCaretRect below refills `m_rects`, and these rectangles
    // are needed again after the text is drawn.
    const bool hasSelectionRects =
        selection.length > 0 &&
        SUCCEEDED(m_hitTester.HitTestTextRange(m_builder.Layout(), selection.startPosition, selection.length, m_boxLeft,
                                               m_boxTop, &m_selectionRects));
    if (hasSelectionRects) {
        // Hard edges keep neighbouring rectangles from showing a blended seam where they meet.
        target->SetAntialiasing(false);
        for (const DWRITE_HIT_TEST_METRICS& r : m_selectionRects)
            target->FillRectangle(D2D1::RectF(r.left, r.top, r.left + r.width, r.top + r.height),
                                  m_textSelectionEffect.Get());
        target->SetAntialiasing(true);
    }

    D2D1_RECT_F caret = {};
    float caretX = 0.0f;
    if (SUCCEEDED(ComputeCaretRect(&caret, &caretX))) {
        target->SetAntialiasing(false);
        target->FillRectangle(caret, m_caretEffect.Get());
        target->SetAntialiasing(true);
    }

    // The result is held back until the clip is popped.
    const HRESULT hr = target->DrawTextLayout(m_builder.Layout(), m_boxLeft, m_boxTop);

    if (hasSelectionRects) {
        target->SetAntialiasing(false);
        for (const DWRITE_HIT_TEST_METRICS& r : m_selectionRects) {
            // An inline object covers the selection colour painted beneath it, so its selection is
            // shown by a translucent rectangle on top.
            if (!r.isText)
                target->FillRectangle(D2D1::RectF(r.left, r.top, r.left + r.width, r.top + r.height),
                                      m_imageSelectionEffect.Get());
        }
        target->SetAntialiasing(true);
    }
    target->PopClipRect();
    return hr;
}
