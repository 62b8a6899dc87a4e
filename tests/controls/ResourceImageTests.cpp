// The images the bars and tips name, as the build installs them into the Resources folder.

#include <framework/Utilities.h>
#include <shell/GraphicsFactories.h>

#include "ControlTestSupport.h"

using namespace ControlTest;

namespace
{
TEST(ResourceImageTest, EveryNamedImageIsInstalledAtItsSizeInDips)
{
    struct Image
    {
        const wchar_t* name;
        UINT size; // square side; 0 for the 128 x 32 pictures of the 136 x 40 buttons
    };
    // The names are matched as file names, so an image renamed in the Resources folder has to be
    // renamed here as well. A size of 0 selects the wide pictures, which leave 136 - 128 = 8 and
    // 40 - 32 = 8 units of their button free.
    const Image images[] = {
        {L"button_livemode.png", 0},     {L"button_playbackmode.png", 0},
        {L"button_drawingmode.png", 0},  {L"About.png", 0},
        {L"button_undo.png", 24},        {L"button_redo.png", 24},
        {L"button_eraseall.png", 24},    {L"button_snapshoot.png", 24},
        {L"button_import.png", 24},      {L"button_export.png", 24},
        {L"button_freeze.png", 24},      {L"button_selftimer.png", 24},
        {L"button_fliph.png", 24},       {L"button_flipv.png", 24},
        {L"button_wb.png", 24},          {L"button_pencil.png", 24},
        {L"button_eraser.png", 24},      {L"button_line.png", 24},
        {L"button_arrow.png", 24},       {L"button_restangle.png", 24},
        {L"button_ellipse.png", 24},     {L"button_text.png", 24},
        {L"button_selection.png", 24},   {L"button_cut.png", 24},
        {L"button_create.png", 24},      {L"button_settings.png", 24},
        {L"button_recordstart.png", 24}, {L"button_recordstop.png", 24},
        {L"button_autofocus.png", 24},   {L"button_zoom_out.png", 24},
        {L"button_zoom_in.png", 24},     {L"button_openfile.png", 24},
        {L"button_playstart.png", 24},   {L"button_playstop.png", 24},
        {L"button_pagewhite.png", 24},   {L"button_pageblack.png", 24},
        {L"button_font.png", 24},        {L"tip_aspectratio.png", 20},
        {L"tip_width.png", 20},          {L"tip_brightness.png", 20},
        {L"tip_rotate.png", 20},         {L"tip_volume.png", 20},
        {L"tip_preview.png", 20},        {L"tip_wbmode.png", 20},
    };
    ComPtr<IWICImagingFactory> wic;
    ASSERT_EQ(S_OK, GetWicFactory(wic.Out()));
    for (const Image& image : images) {
        // The path is relative, so the test depends on the working directory: it has to be the
        // folder that contains Resources.
        const std::wstring path = std::wstring(L"Resources\\") + image.name;
        SCOPED_TRACE(WideToMultiByte(path.c_str(), CP_UTF8));
        ComPtr<IWICBitmapDecoder> decoder;
        ComPtr<IWICBitmapFrameDecode> frame;
        // A missing or undecodable image ends the whole test here, and the images after it in the
        // table are not looked at. The trace above names the path that failed.
        ASSERT_EQ(S_OK, wic->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                       WICDecodeMetadataCacheOnDemand, decoder.Out()));
        ASSERT_EQ(S_OK, decoder->GetFrame(0, frame.Out()));
        UINT width = 0;
        UINT height = 0;
        ASSERT_EQ(S_OK, frame->GetSize(&width, &height));
        // GetSize counts pixels, so a resolution stored in the PNG has no influence on the
        // comparison. A wrong size does not stop the loop, and further images with wrong sizes are
        // reported in the same run.
        EXPECT_EQ(image.size ? image.size : 128u, width);
        EXPECT_EQ(image.size ? image.size : 32u, height);
    }
}
} // namespace
