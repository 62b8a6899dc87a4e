// The process-wide edited text before any edit in the process.

#include "TextTestSupport.h"

using namespace TextTests;

TEST(SharedEditedText, StartsAsTextAndEveryEditorEditsTheSameText)
{
    TestWindow window;
    ComPtr<IDWriteTextFormat> format = MakeFormat(20.0f);
    ComPtr<TextEditor> live;
    ComPtr<TextEditor> drawing;
    // The initial text passed in is not what an editor shows: all show the shared text.
    ASSERT_EQ(S_OK, TextEditor::Create(window.Handle(), L"ignored", format.Get(), DWrite().Get(), live.Out()));
    ASSERT_EQ(S_OK, TextEditor::Create(window.Handle(), L"", format.Get(), DWrite().Get(), drawing.Out()));
    EXPECT_EQ(L"Text", TextOf(live.Get()));
    EXPECT_EQ(L"Text", TextOf(drawing.Get()));

    // Typing in one surface's editor changes the text the other shows after its next layout pass.
    ASSERT_EQ(S_OK, live->SetPosition(0, 0, 300, 100, true));
    live->SetSelection(SelectionMode::Last, 0, false);
    ASSERT_EQ(S_OK, live->OnChar(L's'));
    EXPECT_EQ(L"Texts", TextOf(drawing.Get()));
    ASSERT_EQ(S_OK, drawing->SetPosition(0, 0, 300, 100, true));
    UINT32 clusters = 0;
    drawing->GetLayout()->GetClusterMetrics(nullptr, 0, &clusters);
    EXPECT_EQ(5u, clusters);
    drawing->SetSelection(SelectionMode::All, 0, true);
    EXPECT_EQ(5u, drawing->GetSelectionRange().length);
}
