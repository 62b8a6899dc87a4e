#pragma once
// The in-place editor of the text tool: an editable DirectWrite layout of the process-wide
// edited text, with caret, selection, keyboard editing, clipboard, mouse selection and
// placement of the input method's composition window. Every editor edits the same text;
// each keeps a layout of its own, rebuilt from that text after every change.
//
// The owning surface calls in under its surface lock; every call also takes the editor's
// own lock (after the surface lock), so a change never overlaps a drawing. The text itself
// is guarded by one process-wide leaf lock, held only while it is read or changed.

#include <framework/ComBase.h>
#include <framework/ComPtr.h>
#include <framework/Lock.h>
#include <drawing/DrawingEffect.h>
#include <drawing/RenderTarget.h>
#include <drawing/TextFormatInfo.h>
#include <drawing/TextHitTest.h>
#include <drawing/TextLayoutBuilder.h>
#include <drawing/TextMetrics.h>

#include <d2d1.h>
#include <dwrite.h>
#include <windows.h>

#include <string>
#include <vector>

// Caret movements of TextEditor::SetSelection.
enum class SelectionMode : int
{
    Left = 0,              // one cluster left; CR LF is one step
    Right = 1,             // one cluster right; CR LF is one step
    Up = 2,                // same x on the previous line
    Down = 3,              // same x on the next line
    LeftChar = 4,          // `advance` characters left
    RightChar = 5,         // `advance` characters right, kept within the cluster there
    LeftWord = 6,          // previous word start
    RightWord = 7,         // next word start
    Home = 8,              // start of the line
    End = 9,               // end of the line
    First = 10,            // start of the text
    Last = 11,             // end of the text
    AbsoluteLeading = 12,  // position `advance`, leading edge
    AbsoluteTrailing = 13, // position `advance`, trailing edge of its cluster
    All = 14,              // the whole text
};

// Edit-menu commands handed on by the surface.
enum TextEditorCommand : UINT
{
    kTextEditorCopy = 32771,
    kTextEditorPaste = 32772,
    kTextEditorCut = 32773,
};

class TextEditor : public ComBase<QiList<IUnknown>>
{
public:
    // The layout starts from the shared text with `textFormat` in a 1 x 1 box. The initial
    // text is not used: every editor shows the shared text. E_OUTOFMEMORY when an
    // allocation fails.
    static HRESULT Create(HWND window, PCWSTR initialText, IDWriteTextFormat* textFormat, IDWriteFactory* factory,
                          TextEditor** editor);

    // Caret to the start, box collapsed to its top-left corner, whole text selected and a
    // select-all kept for the next placement of the box.
    void Reset();

    void SetRenderTarget(RenderTarget* target);
    // The current layout, no reference added.
    IDWriteTextLayout* GetLayout() const noexcept { return m_builder.Layout(); }

    // Page, selection, caret and text, through the render target (nothing without one).
    HRESULT Draw();

    HRESULT OnKeyDown(UINT virtualKey);
    HRESULT OnCommand(UINT command);
    // WM_LBUTTONDOWN starts selecting at (x, y), in working pixels; other messages are ignored.
    void OnMouseButton(UINT message, float x, float y);
    void OnMouseMove(float x, float y);
    HRESULT OnChar(UINT32 character);

    // A copy of the shared text.
    HRESULT GetText(std::wstring* text) const;

    // Places the layout box; a pending select-all is carried out first unless `force`.
    HRESULT SetPosition(float x, float y, float width, float height, bool force);
    // Strictly inside the box. The target and the flag are not used.
    BOOL ContainsPoint(ID2D1RenderTarget* target, float x, float y, BOOL flag) const;
    // The format of the whole text (size in pixels); also the caret format.
    HRESULT SetTextFormat(const TextFormatInfo& format);
    void SetScale(float scale) noexcept { m_scale = scale; }
    void SetOffset(float x, float y) noexcept;
    // Gives the whole text a drawing effect (the surface gives it black): later edits carry
    // it on with the whole-text format, also through a text emptied and typed again.
    HRESULT SetTextDrawingEffect(IUnknown* effect);

    // Every caret movement goes through here; true when the caret or the anchor moved.
    bool SetSelection(SelectionMode mode, UINT32 advance, bool extendSelection, bool updateCaretFormat = true);

    // The selection as a range of the current layout's text (may be empty).
    DWRITE_TEXT_RANGE GetSelectionRange() const;
    UINT32 GetCaretAnchor() const noexcept { return m_caretAnchor; }
    // The caret's text position: position + offset.
    UINT32 GetCaretTextPosition() const noexcept { return m_caretPosition + m_caretPositionOffset; }
    // The caret's rectangle in working pixels (box offset applied).
    HRESULT GetCaretRect(D2D1_RECT_F* rect);
    // The selection's rectangles relative to the box's top-left.
    HRESULT GetSelectionRects(std::vector<DWRITE_HIT_TEST_METRICS>* rects);
    const TextFormatInfo& GetCaretFormat() const noexcept { return m_caretFormat; }

protected:
    explicit TextEditor(IDWriteFactory* factory) noexcept;
    ~TextEditor() override;

private:
    HRESULT Initialize(HWND window, IDWriteTextFormat* textFormat);

    // Another editor may have made the text shorter under the caret.
    void ClampCaretToText();

    // Editing steps of the key table and the clipboard.
    HRESULT DeleteSelection();
    HRESULT Backspace();
    HRESULT DeleteForward();
    HRESULT InsertLineBreak();
    HRESULT CopyToClipboard();
    HRESULT PasteFromClipboard();
    HRESULT Cut();
    void SelectWholeText();

    // Caret.
    void AlignCaretToNearestCluster(bool isTrailingHit);
    bool MoveVertically(bool up);
    void MoveToWord(bool forward, UINT32 from);
    void MoveCaretToPoint(float x, float y, bool extendSelection);
    void UpdateCaretFormat();
    HRESULT ComputeCaretRect(D2D1_RECT_F* rect, float* caretX);
    void PlaceCaretAndComposition(const D2D1_RECT_F& rect, float caretX);
    UINT32 TextLength() const noexcept { return m_builder.Length(); }

    HWND m_window = nullptr;
    ComPtr<RenderTarget> m_renderTarget;
    ComPtr<DrawingEffect> m_pageEffect;
    ComPtr<DrawingEffect> m_textSelectionEffect;
    ComPtr<DrawingEffect> m_imageSelectionEffect;
    ComPtr<DrawingEffect> m_caretEffect;
    TextLayoutBuilder m_builder; // the layout, its text and the whole-text format
    TextFormatInfo m_caretFormat = {};
    UINT32 m_caretAnchor = 0;
    UINT32 m_caretPosition = 0;
    UINT32 m_caretPositionOffset = 0;
    float m_boxLeft = 0.0f;
    float m_boxTop = 0.0f;
    float m_boxWidth = 0.0f;
    float m_boxHeight = 0.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    CriticalSection m_lock;
    bool m_selecting = false;
    bool m_visible = true;
    bool m_selectAllPending = false;
    float m_scale = 1.0f;
    // Buffers kept between calls, so that drawing a frame does not allocate.
    TextHitTester m_hitTester;
    std::vector<DWRITE_HIT_TEST_METRICS> m_rects;
    std::vector<DWRITE_HIT_TEST_METRICS> m_selectionRects;
    TextMetrics m_metrics; // lines and clusters for caret moves by line and by word
};
