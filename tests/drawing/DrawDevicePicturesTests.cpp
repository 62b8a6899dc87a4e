// Picture files of a drawing surface on real WIC and Direct2D: what the writers put in the
// files (read back: container, size, pixels), snapshot names and tips from a set clock,
// opened and imported pictures, and the copies and cuts of a selection with their
// notifications as the window's queue receives them.

#include "OperationTestSupport.h"
#include "SurfaceTestSupport.h"
#include "TestFiles.h"

#include <framework/Utilities.h>
#include <shell/DesignUnits.h>
#include <shell/GraphicsFactories.h>
#include <shell/Localization.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

using namespace SurfaceTests;
using testsupport::FileExists;
using testsupport::ReadBytes;
using testsupport::TestFolder;
using testsupport::WriteBytes;

// The surface's picture state, for these tests.
struct DrawDevicePicturesTestPeer
{
    // Swaps the time source behind snapshot and temporary file names, so that the tests can expect
    // exact names.
    static void SetClock(DrawDevice& s, DrawDevice::LocalTimeSource clock) { s.m_localTime = clock; }
    // Writes the four fields directly, so none of the surface's own tool switching runs and
    // nothing is posted. State 2 is also what the tests find after an import, a copy or a first
    // cut, and 0 is what they find once the operation is dropped.
    static void SetTools(DrawDevice& s, DrawTool tool, DrawTool previous, DrawTool operationTool, INT32 state)
    {
        s.m_tool = tool;
        s.m_previousTool = previous;
        s.m_operationTool = operationTool;
        s.m_operationState = state;
    }
    static void SetFillColor(DrawDevice& s, D2D1_COLOR_F colour) { s.m_fillColor = colour; }
    static DrawTool Tool(const DrawDevice& s) { return s.m_tool; }
    static DrawTool OperationTool(const DrawDevice& s) { return s.m_operationTool; }
    static INT32 OperationState(const DrawDevice& s) { return s.m_operationState; }
    static INT32 CutCount(const DrawDevice& s) { return s.m_cutCount; }
    static void SetPoints(DrawDevice& s, std::vector<D2D1_POINT_2F> points) { s.m_points = std::move(points); }
    static const std::vector<D2D1_POINT_2F>& Points(const DrawDevice& s) { return s.m_points; }
    static void SetSelectionRect(DrawDevice& s, D2D1_RECT_F rect) { s.m_selectionRect = rect; }
    static void SetCurrent(DrawDevice& s, IDrawGeometryOperation* operation) { s.m_pCurrentOperation = operation; }
    static IDrawGeometryOperation* Current(const DrawDevice& s) { return s.m_pCurrentOperation.Get(); }
    // Direct2D ties a bitmap to the target that made it. Tests therefore need both targets to
    // build the two bitmaps of a selection.
    static ID2D1RenderTarget* SoftwareTarget(const DrawDevice& s) { return s.m_pWicDRT.Get(); }
    static ID2D1RenderTarget* WindowSideTarget(const DrawDevice& s) { return s.m_pHwndCRT.Get(); }
    static void SetSelectionBitmaps(DrawDevice& s, ID2D1Bitmap* shown, ID2D1Bitmap* drawing)
    {
        s.m_pSelectionBitmap = shown;
        s.m_pSelectionWicBitmap = drawing;
    }
    static ID2D1Bitmap* Picture(const DrawDevice& s) { return s.m_pPictureBitmap.Get(); }
    static const BYTE* KeptFrame(const DrawDevice& s) { return s.m_frameBuffer.get(); }
    static const std::wstring& ImportPath(const DrawDevice& s) { return s.m_importPath; }
    static void SetImportPath(DrawDevice& s, const std::wstring& path) { s.m_importPath = path; }
    static UINT LayerCount(const DrawDevice& s) { return s.m_drawingLayer.GetCount(); }
    // Gives DrawToolNone when the layer is empty or its last entry is not a geometry operation.
    // The empty test comes first because back() on an empty list is undefined.
    static DrawTool LastCommittedType(const DrawDevice& s)
    {
        DrawTool type = DrawToolNone;
        ComPtr<IDrawGeometryOperation> operation;
        if (!s.m_drawingLayer.GetOperations().empty() &&
            SUCCEEDED(s.m_drawingLayer.GetOperations().back().As(operation)))
            operation->GetType(&type);
        return type;
    }
    // Only stores the base size. The placement test calls Resize and waits for the layout before
    // it relies on the new working width.
    static void SetWorkingBase(DrawDevice& s, UINT32 width, UINT32 height)
    {
        s.m_baseWorkingWidth = width;
        s.m_baseWorkingHeight = height;
    }
};

namespace
{
using Peer = DrawDevicePicturesTestPeer;
using PostedNotification = std::pair<int, LPARAM>; // code, value

// The window is one sixth of the 1920 x 1080 working area in each direction, so screen position
// (150, 85) is (900, 510) in a full-size picture.
constexpr UINT kWidth = 320;
constexpr UINT kHeight = 180;
// All three colours are opaque, so their premultiplied and straight values are the same and one
// constant serves for making bitmaps and for checking files.
constexpr UINT32 kRed = 0xFFFF0000;
constexpr UINT32 kBlue = 0xFF0000FF;
constexpr UINT32 kGreen = 0xFF00FF00;
constexpr HRESULT kNotAnImage = static_cast<HRESULT>(0x88982F50);

// 3 March 2021, 14:05:09.250.
void WINAPI FixedClock(LPSYSTEMTIME time)
{
    *time = SYSTEMTIME{2021, 3, 3, 3, 14, 5, 9, 250};
}

// What a written file holds, as a decoder reads it back.
struct ReadBack
{
    // Check this before using the pixels. The size is read before the conversion, so a width other
    // than 0 does not prove that pixels were read.
    HRESULT hr = E_FAIL;
    GUID container = GUID_NULL;
    UINT width = 0;
    UINT height = 0;
    std::vector<UINT32> pixels; // 0xAARRGGBB, not premultiplied

    // Rows lie top to bottom without padding and the index is not checked. In a 40 x 20 picture,
    // (39, 19) is 19 * 40 + 39 = 799, the last of 800 pixels.
    UINT32 At(UINT x, UINT y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Runs the WIC steps as a chain in which the first failure skips the rest and ends up in hr. The
// decoder and frame are released on return, so a test can write the same path again after reading
// it.
ReadBack ReadImage(const std::wstring& path)
{
    ReadBack result;
    ComPtr<IWICImagingFactory> wic;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    HRESULT hr = GetWicFactory(wic.Out());
    if (SUCCEEDED(hr))
        hr = wic->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad,
                                            decoder.Out());
    // The container comes from the decoder and not from the file name, which is how a file named
    // .jpeg2 can be shown to hold a BMP.
    if (SUCCEEDED(hr)) hr = decoder->GetContainerFormat(&result.container);
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, frame.Out());
    if (SUCCEEDED(hr)) hr = frame->GetSize(&result.width, &result.height);
    if (SUCCEEDED(hr)) hr = wic->CreateFormatConverter(converter.Out());
    // One common format for every container: four bytes in the order blue, green, red, alpha,
    // which a little-endian UINT32 reads as 0xAARRGGBB.
    if (SUCCEEDED(hr))
        hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
    if (SUCCEEDED(hr)) {
        result.pixels.resize(static_cast<size_t>(result.width) * result.height);
        // The null rectangle means the whole picture. The stride and the buffer size are in bytes:
        // 1920 x 1080 gives a stride of 7680 and a buffer of 8294400.
        hr = converter->CopyPixels(nullptr, result.width * 4, static_cast<UINT>(result.pixels.size() * 4),
                                   reinterpret_cast<BYTE*>(result.pixels.data()));
    }
    result.hr = hr;
    return result;
}

// Each channel within the tolerance (a JPEG is not exact).
bool Near(UINT32 actual, UINT32 expected, int tolerance = 12)
{
    // Goes through blue, green, red and alpha in turn. Because alpha counts too, a transparent
    // pixel never matches one of the opaque constants.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        // The limit itself passes: with the default tolerance a difference of 12 is accepted and
        // one of 13 is not.
        if (std::abs(a - e) > tolerance) return false;
    }
    return true;
}

// The files in a folder (names only).
std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    // The star is appended directly, so the folder must end in a backslash; without it the search
    // would match names beside the folder instead of inside it.
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    // A folder that cannot be searched gives the same empty list as an empty one.
    if (find == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already delivered the first entry, so it is handled before the next one
    // is asked for.
    do {
        // Skips subfolders along with the "." and ".." entries, so the list can be compared
        // directly with the expected file names.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

// A bitmap of one premultiplied colour of the given size, made on the target.
ComPtr<ID2D1Bitmap> SolidOn(ID2D1RenderTarget* target, UINT width, UINT height, UINT32 argb)
{
    // The value is used as it stands for premultiplied data, so a translucent colour would have to
    // be premultiplied by the caller.
    std::vector<UINT32> pixels(static_cast<size_t>(width) * height, argb);
    ComPtr<ID2D1Bitmap> bitmap;
    target->CreateBitmap(
        D2D1::SizeU(width, height), pixels.data(), width * 4,
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED)),
        bitmap.Out());
    return bitmap;
}

// Gives each test a fresh surface on a real window with a green page, a fixed clock and an empty
// notification queue. Tests then put the surface into a state through the peer, call one public
// command, and check the files, the state and the posted notifications.
class PicturesFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here ends SetUp, and the test body is then not run, so tests can rely on
        // the window and the device resources.
        ASSERT_NE(nullptr, window.Handle());
        ASSERT_EQ(S_OK, surface.CreateDeviceResources(window.Handle()));
        surface.Resize(TRUE);
        // ColorF makes this opaque, so the page is exactly kGreen wherever a test expects to see
        // it beside or behind the drawing.
        const D2D1_COLOR_F page = D2D1::ColorF(0x00FF00);
        surface.ResetTool(true, &page, false);
        // Waiting comes before the queue is emptied below. Otherwise a notification from the
        // layout started here could arrive later and upset the exact lists the tests compare.
        ASSERT_TRUE(WaitForLayoutIdle());
        // From here on snapshots are named 2021-03-03-140509, and temporary pictures get the
        // milliseconds as well: 2021-03-03-140509250.
        Peer::SetClock(surface, FixedClock);
        // Throws away what the set-up itself posted.
        TakeNotifications();
    }
    // The surface and the window still exist here, as googletest destroys the fixture only after
    // TearDown, so pending layout work can finish while both are there.
    void TearDown() override { EXPECT_TRUE(WaitForLayoutIdle()); }

    // The engine notifications posted to the window since the last call.
    std::vector<PostedNotification> TakeNotifications()
    {
        std::vector<PostedNotification> taken;
        MSG message;
        // Takes only WM_COMMAND messages of this window and leaves others queued. Commands that
        // are not engine notifications are removed too, but not reported.
        while (PeekMessageW(&message, window.Handle(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
            if (LOWORD(message.wParam) == kEngineNotificationCommand) {
                // The notification code travels in the high word of wParam and its value in
                // lParam, in the order in which they were posted.
                taken.emplace_back(HIWORD(message.wParam), message.lParam);
                // The unique_ptr frees the posted tip at the end of this step, so a copy goes into
                // takenTips. For a tip, tests compare only the code in the returned pair and look
                // up the content in takenTips, which grows from call to call.
                if (HIWORD(message.wParam) == kShowTipNotification)
                    if (const std::unique_ptr<TipInfo> tip = TakePostedTip(message.lParam)) takenTips.push_back(*tip);
            }
        return taken;
    }
    // The tips' posted copies, taken by TakeNotifications as a receiver takes them.
    std::vector<TipInfo> takenTips;

    // A finished operation configured as a tool configures it, on the window-side target.
    ComPtr<IDrawGeometryOperation> Operation(DrawTool type, D2D1_POINT_2F from, D2D1_POINT_2F to)
    {
        // Two points describe the operation, the start and the end of the drag, in working pixels
        // and not necessarily sorted.
        return OperationTests::MakeOperation(type, {from, to}, Peer::WindowSideTarget(surface));
    }

    // A selection of the box with the two bitmaps the selection tool makes.
    void Select(D2D1_POINT_2F from, D2D1_POINT_2F to, UINT32 argb)
    {
        // The corners may come in any order: {50, 60} to {10, 40} gives 40 x 20. Without the
        // absolute value the conversion to UINT would be given a negative number.
        const UINT width = static_cast<UINT>(std::fabs(to.x - from.x));
        const UINT height = static_cast<UINT>(std::fabs(to.y - from.y));
        Peer::SetPoints(surface, {from, to});
        // The rectangle keeps the order of the drag, so its left may exceed its right. The surface
        // has to sort it, which the selection export test relies on.
        Peer::SetSelectionRect(surface, D2D1::RectF(from.x, from.y, to.x, to.y));
        // Both bitmaps have the same content but belong to different targets. The temporaries
        // release theirs at the end of the statement, so the surface's pointers must hold
        // references of their own.
        Peer::SetSelectionBitmaps(surface, SolidOn(Peer::WindowSideTarget(surface), width, height, argb).Get(),
                                  SolidOn(Peer::SoftwareTarget(surface), width, height, argb).Get());
    }

    // Members are destroyed in reverse order. COM is declared first so that it outlasts the
    // surface and everything else that holds COM objects, and the platform comes before the
    // surface that is constructed with it.
    ComScope com;
    TestWindow window{kWidth, kHeight};
    StandInPlatform platform;
    DrawDevice surface{platform};
    TestFolder folder{L"veltrix-pictures"};
};

using DrawDevicePicturesTest = PicturesFixture;

// One export case. The file name is also the single name expected in the folder afterwards, and
// the case name becomes part of the test name, so it can hold only letters, digits and
// underscores.
struct ContainerCase
{
    const char* name;
    const wchar_t* file;
    const GUID* container;
};

// The cases fix three rules: the extension is matched without regard to case, it is matched as a
// whole (.jpeg2 is not .jpeg), and an unknown or absent extension gives a BMP.
const ContainerCase kContainerCases[] = {
    {"upper_case_png", L"drawing.PNG", &GUID_ContainerFormatPng},
    {"jpeg", L"drawing.jpeg", &GUID_ContainerFormatJpeg},
    {"tiff", L"drawing.tif", &GUID_ContainerFormatTiff},
    {"gif", L"drawing.gif", &GUID_ContainerFormatGif},
    {"unknown_extension", L"drawing.jpeg2", &GUID_ContainerFormatBmp},
    {"no_extension", L"drawing", &GUID_ContainerFormatBmp},
};

// A class of its own, so that the plain tests can use the same fixture without a parameter.
class DrawDeviceExportContainerTest : public PicturesFixture, public testing::WithParamInterface<ContainerCase>
{
};
} // namespace

TEST_P(DrawDeviceExportContainerTest, WholeDrawingInTheContainerOfTheExtension)
{
    const ContainerCase& c = GetParam();
    // The committed rectangle is 200 x 100 with its centre at (200, 150), the pixel checked below.
    ASSERT_EQ(S_OK, surface.CommitOperation(Operation(DrawToolRectangle, {100, 100}, {300, 200}).Get(), true));
    const std::wstring path = folder / c.file;
    ASSERT_EQ(S_OK, surface.SaveImageAs(path));

    const ReadBack image = ReadImage(path);
    ASSERT_EQ(S_OK, image.hr);
    EXPECT_TRUE(IsEqualGUID(*c.container, image.container));
    // The whole drawing is exported at the size of the working area, not at the 320 x 180 of the
    // window.
    EXPECT_EQ(1920u, image.width);
    EXPECT_EQ(1080u, image.height);
    EXPECT_TRUE(Near(image.At(200, 150), kRed)) << std::hex << image.At(200, 150) << ": the rectangle's fill";
    EXPECT_EQ(std::vector<std::wstring>{c.file}, FilesIn(folder.Path())) << "no partial file left";
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawDeviceExportContainerTest, testing::ValuesIn(kContainerCases),
                         [](const testing::TestParamInfo<ContainerCase>& info) { return info.param.name; });

TEST_F(DrawDevicePicturesTest, PngExportKeepsTheDrawingOnTransparency)
{
    ASSERT_EQ(S_OK, surface.CommitOperation(Operation(DrawToolRectangle, {100, 100}, {300, 200}).Get(), true));
    const std::wstring path = folder / L"drawing.png";
    ASSERT_EQ(S_OK, surface.SaveImageAs(path));
    const ReadBack image = ReadImage(path);
    ASSERT_EQ(S_OK, image.hr);
    // PNG is lossless, so the colour is compared exactly here and not with Near.
    EXPECT_EQ(kRed, image.At(200, 150));
    // Only alpha is tested, because the colour of a fully transparent pixel has no meaning. The
    // green page must not be painted into the export.
    EXPECT_EQ(0u, image.At(20, 20) >> 24) << "outside the drawing";
}

TEST_F(DrawDevicePicturesTest, FailedExportLeavesTheExistingFileIntact)
{
    const std::wstring path = folder / L"kept.wmp";
    // The content is known, so the test notices if a failing export truncates or replaces the
    // file.
    ASSERT_TRUE(WriteBytes(path, "an earlier export"));
    EXPECT_EQ(static_cast<HRESULT>(0x88982F50), surface.SaveImageAs(path)) << "no encoder for the container";
    EXPECT_EQ("an earlier export", ReadBytes(path));
    // Listing the folder also catches a partial file left under another name.
    EXPECT_EQ(std::vector<std::wstring>{L"kept.wmp"}, FilesIn(folder.Path()));

    // Accepts any failure code, since only the failure itself matters here.
    EXPECT_TRUE(FAILED(surface.SaveImageAs(folder / L"missing\\drawing.png"))) << "a folder that does not exist";
}

TEST_F(DrawDevicePicturesTest, SelectionExportsItsOwnBox)
{
    // The selection is both the active tool and the kind of the current operation, which makes the
    // export take the selection's box and not the whole drawing.
    Peer::SetTools(surface, DrawToolSelection, DrawToolSelection, DrawToolSelection, 2);
    Select({50, 60}, {10, 40}, kBlue); // drawn up and to the left: 40 x 20
    const std::wstring exported = folder / L"selection.png";
    const std::wstring temporary = folder / L"temporary.png";
    ASSERT_EQ(S_OK, surface.SaveImageAs(exported));
    // The user's export and the temporary picture take different calls but must give the same
    // result, so both files go through the same checks.
    ASSERT_EQ(S_OK, surface.SaveBitmapToFile(temporary));
    for (const std::wstring& path : {exported, temporary}) {
        const ReadBack image = ReadImage(path);
        ASSERT_EQ(S_OK, image.hr);
        EXPECT_TRUE(IsEqualGUID(GUID_ContainerFormatPng, image.container));
        EXPECT_EQ(40u, image.width);
        EXPECT_EQ(20u, image.height);
        EXPECT_EQ(kBlue, image.At(0, 0));
        // Together with (0, 0) this is the opposite corner of the 40 x 20 picture, so a shifted or
        // partly filled copy would show up.
        EXPECT_EQ(kBlue, image.At(39, 19));
    }

    // Without a selection the temporary picture has nothing to hold.
    Peer::SetSelectionRect(surface, D2D1::RectF(10, 10, 10, 10));
    // Only the rectangle was emptied; the points and both bitmaps are still set. The empty
    // rectangle alone must make the call fail, and before a file is created.
    EXPECT_EQ(E_FAIL, surface.SaveBitmapToFile(folder / L"none.png"));
    EXPECT_FALSE(FileExists(folder / L"none.png"));
}

TEST_F(DrawDevicePicturesTest, OperationInProgressExportsItsSortedBox)
{
    // A rectangle drawn from its bottom-right corner to its top-left one; the box is drawn
    // again with the surface's own colours.
    Peer::SetFillColor(surface, D2D1::ColorF(0x00FF00));
    ComPtr<IDrawGeometryOperation> rectangle = Operation(DrawToolRectangle, {300, 200}, {100, 100});
    Peer::SetCurrent(surface, rectangle.Get());
    // The tool fields must agree with the operation set above, as the surface is put into the
    // state after a finished drag without any mouse input.
    Peer::SetTools(surface, DrawToolRectangle, DrawToolRectangle, DrawToolRectangle, 2);
    Peer::SetPoints(surface, {{300, 200}, {100, 100}});
    const std::wstring path = folder / L"rectangle.png";
    ASSERT_EQ(S_OK, surface.SaveImageAs(path));
    ReadBack image = ReadImage(path);
    ASSERT_EQ(S_OK, image.hr);
    // The box is sorted first: 300 - 100 = 200 wide and 200 - 100 = 100 high, although the drag
    // ran backwards.
    EXPECT_EQ(200u, image.width);
    EXPECT_EQ(100u, image.height);
    EXPECT_EQ(kGreen, image.At(100, 50)) << "the fill at the box's centre";

    // A box partly outside the working area keeps its size; the outside stays transparent.
    rectangle = Operation(DrawToolRectangle, {-50, -40}, {50, 60});
    Peer::SetCurrent(surface, rectangle.Get());
    // The surface keeps its own points beside the operation, so both have to be replaced to
    // describe the same drag.
    Peer::SetPoints(surface, {{-50, -40}, {50, 60}});
    ASSERT_EQ(S_OK, surface.SaveImageAs(path));
    image = ReadImage(path);
    ASSERT_EQ(S_OK, image.hr);
    EXPECT_EQ(100u, image.width);
    EXPECT_EQ(100u, image.height);
    // Picture pixel (20, 20) is working position (-50 + 20, -40 + 20) = (-30, -20), outside the
    // area. The area begins at picture position (50, 40).
    EXPECT_EQ(0u, image.At(20, 20) >> 24) << "left of and above the working area";
    // This pixel is working position (25, 35). The colour also shows that the content is not
    // shifted when the box starts at negative coordinates.
    EXPECT_EQ(kGreen, image.At(75, 75)) << "inside it";
}

TEST_F(DrawDevicePicturesTest, ExportOfAPlacedPictureOrACopyInProgressWritesItsPicture)
{
    OperationTests::TemporaryPicture picture(100, 100, kBlue);
    // A placed picture: the import command selects the picture tool first. 100 x 100 at a
    // working width of 1920 stays 100 x 100.
    surface.SetTool(DrawToolPicture);
    // Places the picture only because the picture tool is active; with another tool the import
    // leaves no current operation.
    ASSERT_EQ(S_OK, surface.ImportPicture(picture.Path()));
    ASSERT_NE(nullptr, Peer::Current(surface));
    const std::wstring placed = folder / L"placed.png";
    ASSERT_EQ(S_OK, surface.SaveImageAs(placed));
    ReadBack image = ReadImage(placed);
    ASSERT_EQ(S_OK, image.hr);
    EXPECT_EQ(100u, image.width);
    EXPECT_EQ(100u, image.height);
    EXPECT_EQ(kBlue, image.At(50, 50));
    // Close to the bottom-left corner, so a picture that is shifted or too small inside its box is
    // noticed, without relying on the outermost pixels.
    EXPECT_EQ(kBlue, image.At(2, 97));

    // A copy of a selection handed over from another surface, with its crop file, moved away
    // from the points the surface kept.
    ComPtr<IDrawGeometryOperation> copy = Operation(DrawToolCreate, {400, 300}, {500, 400});
    // The copy shows the picture from this file, so the path must be set before the export.
    copy->SetFilePath(picture.Path().c_str());
    Peer::SetCurrent(surface, copy.Get());
    Peer::SetTools(surface, DrawToolNone, DrawToolNone, DrawToolCreate, 2);
    // These points differ from the copy's own box at {400, 300}. Both boxes are 100 x 100, so the
    // size alone would not tell which one was used; the blue pixels below do.
    Peer::SetPoints(surface, {{10, 10}, {110, 110}});
    const std::wstring copied = folder / L"copied.png";
    ASSERT_EQ(S_OK, surface.SaveImageAs(copied));
    image = ReadImage(copied);
    ASSERT_EQ(S_OK, image.hr);
    EXPECT_EQ(100u, image.width);
    EXPECT_EQ(kBlue, image.At(50, 50));
    EXPECT_EQ(kBlue, image.At(97, 2));
}

TEST_F(DrawDevicePicturesTest, TheShapeJustDrawnIsInTheSnapshotAndTheRecordingUntilItIsUndone)
{
    // The window is 320 x 180 DIPs over 1920 x 1080 working pixels: 6 working pixels a DIP.
    Peer::SetFillColor(surface, D2D1::ColorF(0xFF0000));
    surface.SetTool(DrawToolRectangle);
    // Mouse positions are in DIPs. The drag from (100, 50) to (200, 120) covers (600, 300) to
    // (1200, 720) in working pixels.
    surface.OnLeftButtonDown(100.0f, 50.0f);
    surface.OnMouseMove(200.0f, 120.0f);
    surface.OnLeftButtonUp(200.0f, 120.0f);
    ASSERT_NE(nullptr, Peer::Current(surface)) << "in progress, with its handles";
    // Releasing the button does not commit the shape. It stays the current operation, so the
    // pictures below must include it although the layer is empty.
    ASSERT_EQ(0u, Peer::LayerCount(surface));
    const std::vector<PostedNotification> drawn = TakeNotifications();
    EXPECT_NE(drawn.end(), std::find(drawn.begin(), drawn.end(), PostedNotification{kUndoAvailableNotification, 1}))
        << "undo is offered for it";

    // The centre of the box: (150, 85) DIPs on the screen, (900, 510) in the pictures.
    int snapshot = 0;
    // Checks the same spot on the screen, in a new snapshot and in the composed frame. An ASSERT
    // in here leaves only the lambda, and the test goes on with the next step.
    const auto look = [&](const char* when, UINT32 expected) {
        SCOPED_TRACE(when);
        EXPECT_EQ(expected, platform.WindowPixel(150, 85)) << "the screen";
        ASSERT_EQ(S_OK, surface.TakeSnapshot(folder.Trimmed(), 2));
        // Follows the numbering of the surface: the clock stands still, so the second file ends in
        // -2 and the third in -3.
        ++snapshot;
        const std::wstring name = snapshot == 1 ? std::wstring(L"2021-03-03-140509.jpg")
                                                : L"2021-03-03-140509-" + std::to_wstring(snapshot) + L".jpg";
        const ReadBack image = ReadImage(folder / name);
        ASSERT_EQ(S_OK, image.hr);
        EXPECT_TRUE(Near(image.At(900, 510), expected)) << "the snapshot " << std::hex << image.At(900, 510);
        // x = 300 lies left of the shape, which starts at 600, so this pixel stays green in all
        // three steps.
        EXPECT_TRUE(Near(image.At(300, 510), kGreen)) << "the page beside it";
        UINT32 width = 0;
        UINT32 height = 0;
        const BYTE* composed = surface.GetComposedFrame(&width, &height);
        ASSERT_NE(nullptr, composed);
        ASSERT_EQ(1920u, width);
        UINT32 pixel = 0;
        // Four bytes a pixel and no row padding: (510 * 1920 + 900) * 4 = byte 3920400. Copying
        // the bytes avoids reading the buffer through a pointer of another type.
        memcpy(&pixel, composed + (static_cast<size_t>(510) * width + 900) * 4, 4);
        // The fourth byte is forced to 255 because only the colour of the recorded frame is
        // compared.
        EXPECT_EQ(expected, pixel | 0xFF000000u) << "the recorded frame";
    };
    // Brings the screen up to date once by hand. No such call follows Undo and Redo, so those have
    // to refresh the window themselves.
    ASSERT_EQ(S_OK, surface.Redraw());
    look("drawn", kRed);
    ASSERT_EQ(S_OK, surface.Undo());
    EXPECT_EQ(nullptr, Peer::Current(surface));
    EXPECT_EQ(0u, Peer::LayerCount(surface));
    look("undone", kGreen);
    ASSERT_EQ(S_OK, surface.Redo());
    // Redo does not bring the shape back as the current operation but puts it into the layer,
    // whose count goes from 0 to 1.
    EXPECT_EQ(1u, Peer::LayerCount(surface));
    look("redone", kRed);
}

TEST_F(DrawDevicePicturesTest, OperationWithoutExtentWritesNothing)
{
    ComPtr<IDrawGeometryOperation> dot =
        OperationTests::MakeOperation(DrawToolRectangle, {{120, 80}}, Peer::WindowSideTarget(surface));
    Peer::SetCurrent(surface, dot.Get());
    Peer::SetTools(surface, DrawToolRectangle, DrawToolRectangle, DrawToolRectangle, 2);
    // The surface's points span 80 x 20, but the operation itself was made from a single point.
    // The export must go by the operation and fail.
    Peer::SetPoints(surface, {{120, 80}, {200, 100}});
    EXPECT_EQ(E_FAIL, surface.SaveImageAs(folder / L"dot.png"));
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

TEST_F(DrawDevicePicturesTest, SnapshotNamesTipsAndKeepsEarlierSnapshots)
{
    // Comes before the snapshot because the tip's picture path lies below the application
    // directory, which is compared further down.
    CaptureAppDirectory();
    ASSERT_EQ(S_OK, surface.TakeSnapshot(folder.Trimmed(), 2));
    ASSERT_TRUE(FileExists(folder / L"2021-03-03-140509.jpg"));
    const TipInfo tip = surface.GetTip();
    // The expected text is looked up the same way as the surface's, so the test does not depend on
    // the language in use.
    EXPECT_EQ(GetLocalizedString(L"Save Image") + L"\n2021-03-03-140509.jpg", tip.text);
    EXPECT_EQ(GetAppDirectory() + L"Resources\\button_snapshoot.png", tip.imagePath);
    EXPECT_EQ(217, tip.id);
    const std::vector<PostedNotification> posted = TakeNotifications();
    // The exact count matters: a snapshot posts its tip and nothing else.
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(kShowTipNotification, posted[0].first);
    // The surface posts a copy of its tip that the receiver takes.
    ASSERT_EQ(1u, takenTips.size());
    EXPECT_EQ(tip.text, takenTips[0].text);
    EXPECT_EQ(tip.imagePath, takenTips[0].imagePath);
    EXPECT_EQ(217, takenTips[0].id);

    // In drawing mode: the page colour at the frame size, as a JPEG.
    const ReadBack first = ReadImage(folder / L"2021-03-03-140509.jpg");
    ASSERT_EQ(S_OK, first.hr);
    EXPECT_TRUE(IsEqualGUID(GUID_ContainerFormatJpeg, first.container));
    // No camera frame has arrived and no frame size was set, so the snapshot has the size of the
    // working area.
    EXPECT_EQ(1920u, first.width);
    EXPECT_EQ(1080u, first.height);
    EXPECT_TRUE(Near(first.At(960, 540), kGreen)) << std::hex << first.At(960, 540);

    // The same second again: beside the first, and the tip names the file written.
    const std::string firstBytes = ReadBytes(folder / L"2021-03-03-140509.jpg");
    ASSERT_EQ(S_OK, surface.TakeSnapshot(folder.Trimmed(), 2));
    // Comparing the bytes proves that the first file was not written again, which its mere
    // presence would not.
    EXPECT_EQ(firstBytes, ReadBytes(folder / L"2021-03-03-140509.jpg"));
    EXPECT_TRUE(FileExists(folder / L"2021-03-03-140509-2.jpg"));
    EXPECT_EQ(GetLocalizedString(L"Save Image") + L"\n2021-03-03-140509-2.jpg", surface.GetTip().text);
}

TEST_F(DrawDevicePicturesTest, LiveSnapshotBeforeAnyFrameWritesNothing)
{
    // With no frame and no opened picture there is nothing to take. Both modes still report
    // success, but write no file and post no tip.
    EXPECT_EQ(S_OK, surface.TakeSnapshot(folder.Trimmed(), 0));
    EXPECT_EQ(S_OK, surface.TakeSnapshot(folder.Trimmed(), 1));
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
    EXPECT_TRUE(TakeNotifications().empty());
}

TEST_F(DrawDevicePicturesTest, SnapshotTakesTheKeptFrameByItsOwnSize)
{
    surface.SetFrameSize(kWidth, kHeight);
    // Blue frame pixels whose fourth byte (padding) is 0, rows bottom-up.
    std::vector<UINT32> frame = MakeFrame(kWidth, kHeight, 0x000000FF);
    // The first rows in memory are the bottom ones.
    for (UINT i = 0; i < kWidth * 10; ++i) frame[i] = 0x00FF0000;
    // The negative stride of -1280 marks the rows as bottom-up. The ten red rows that come first
    // in memory are therefore rows 170 to 179 of the picture.
    ASSERT_EQ(S_OK, surface.DrawFrame(reinterpret_cast<const BYTE*>(frame.data()), -static_cast<LONG>(kWidth * 4),
                                      static_cast<UINT32>(frame.size() * 4), 0));
    ASSERT_EQ(S_OK, surface.TakeSnapshot(folder.Trimmed(), 0));
    ReadBack image = ReadImage(folder / L"2021-03-03-140509.jpg");
    ASSERT_EQ(S_OK, image.hr);
    EXPECT_EQ(kWidth, image.width);
    EXPECT_EQ(kHeight, image.height);
    // The zero fourth byte must not be taken for alpha, or the blue would be lost on the way to
    // the JPEG.
    EXPECT_TRUE(Near(image.At(160, 40), kBlue)) << std::hex << image.At(160, 40);
    // Row 176 lies inside the red strip, away from its edge at 170, so JPEG blur at the border
    // does not matter.
    EXPECT_TRUE(Near(image.At(160, kHeight - 4), kRed)) << std::hex << image.At(160, kHeight - 4);

    // A larger frame size before the next frame: the kept frame is still read by its own size.
    surface.SetFrameSize(640, 360);
    // The kept frame holds 320 * 180 * 4 = 230400 bytes, while 640 x 360 would need 921600. Using
    // the new size would read past the buffer, so the frame is drawn at its own size in the
    // top-left corner.
    ASSERT_EQ(S_OK, surface.TakeSnapshot(folder.Trimmed(), 2));
    image = ReadImage(folder / L"2021-03-03-140509-2.jpg");
    ASSERT_EQ(S_OK, image.hr);
    EXPECT_EQ(640u, image.width);
    EXPECT_EQ(360u, image.height);
    EXPECT_TRUE(Near(image.At(160, 40), kBlue)) << std::hex << image.At(160, 40);
    EXPECT_TRUE(Near(image.At(500, 300), kGreen)) << "the page beyond the kept frame";
}

TEST_F(DrawDevicePicturesTest, SnapshotWhileFrozenTakesThePictureOnTheScreen)
{
    surface.SetFrameSize(kWidth, kHeight);
    // Sends one frame of a single colour with rows top-down. The vector is gone when the lambda
    // returns, so later snapshots depend on what the surface has copied.
    const auto send = [&](UINT32 argb) {
        const std::vector<UINT32> frame = MakeFrame(kWidth, kHeight, argb);
        ASSERT_EQ(S_OK, surface.DrawFrame(reinterpret_cast<const BYTE*>(frame.data()), kWidth * 4,
                                          static_cast<UINT32>(frame.size() * 4), 0));
    };
    send(kRed);
    surface.SetFreeze(true);
    send(kBlue); // intake goes on behind the frozen picture
    ASSERT_EQ(S_OK, surface.Redraw());
    ASSERT_EQ(kRed, platform.WindowPixel(160, 90));
    // The newest frame is blue, but the snapshot must match the frozen red picture that the user
    // sees.
    ASSERT_EQ(S_OK, surface.TakeSnapshot(folder.Trimmed(), 0));
    ReadBack image = ReadImage(folder / L"2021-03-03-140509.jpg");
    ASSERT_EQ(S_OK, image.hr);
    EXPECT_TRUE(Near(image.At(160, 90), kRed)) << std::hex << image.At(160, 90);

    // Running again, the snapshot follows the live picture.
    surface.SetFreeze(false);
    // A new frame is sent after the release, so the expected green can come neither from the
    // frozen red nor from the blue that arrived meanwhile.
    send(kGreen);
    ASSERT_EQ(S_OK, surface.TakeSnapshot(folder.Trimmed(), 0));
    image = ReadImage(folder / L"2021-03-03-140509-2.jpg");
    ASSERT_EQ(S_OK, image.hr);
    EXPECT_TRUE(Near(image.At(160, 90), kGreen)) << std::hex << image.At(160, 90);

    // A second freeze keeps its own picture.
    surface.SetFreeze(true);
    send(kBlue);
    // The picture on the screen at the second freeze was green. Red would mean that the first
    // frozen picture was kept, blue that the freeze was ignored.
    ASSERT_EQ(S_OK, surface.TakeSnapshot(folder.Trimmed(), 0));
    image = ReadImage(folder / L"2021-03-03-140509-3.jpg");
    ASSERT_EQ(S_OK, image.hr);
    EXPECT_TRUE(Near(image.At(160, 90), kGreen)) << std::hex << image.At(160, 90);
    surface.SetFreeze(false);
}

TEST_F(DrawDevicePicturesTest, OpenedPictureReplacesTheFrame)
{
    OperationTests::TemporaryPicture picture(64, 48, kBlue);
    surface.SetFrameSize(kWidth, kHeight);
    std::vector<UINT32> frame = MakeFrame(kWidth, kHeight, kRed);
    ASSERT_EQ(S_OK, surface.DrawFrame(reinterpret_cast<const BYTE*>(frame.data()), kWidth * 4,
                                      static_cast<UINT32>(frame.size() * 4), 0));
    ASSERT_EQ(S_OK, surface.OpenPicture(picture.Path()));
    EXPECT_NE(nullptr, Peer::Picture(surface));
    // The camera frame is dropped on opening, so a later snapshot cannot pick it up instead of the
    // picture.
    EXPECT_EQ(nullptr, Peer::KeptFrame(surface));
    // The working width stays 1920 and the height follows the picture: 1920 * 48 / 64 = 1440.
    EXPECT_EQ(1440u, surface.GetWorkingHeight()) << "laid out for 64 x 48";

    ASSERT_EQ(S_OK, surface.TakeSnapshot(folder.Trimmed(), 1));
    const ReadBack image = ReadImage(folder / L"2021-03-03-140509.jpg");
    ASSERT_EQ(S_OK, image.hr);
    // In this mode the snapshot has the picture's own size, not that of the frame or the working
    // area.
    EXPECT_EQ(64u, image.width);
    EXPECT_EQ(48u, image.height);
    EXPECT_TRUE(Near(image.At(32, 24), kBlue)) << std::hex << image.At(32, 24);
}

TEST_F(DrawDevicePicturesTest, AnOpenedPictureIsShownAndTakenUprightThroughTheView)
{
    // 64 x 48, its top half red and its bottom half blue, opened after bottom-up camera frames.
    testsupport::TemporaryFile file{L"vpic", L".png"};
    std::vector<UINT32> pixels(64 * 48, kBlue);
    // The first 24 of 48 rows, so an upside-down result swaps two clearly different colours.
    std::fill(pixels.begin(), pixels.begin() + 64 * 24, kRed);
    ASSERT_EQ(S_OK, WritePng(file.Path(), 64, 48, pixels));
    surface.SetFrameSize(kWidth, kHeight);
    // This vertical mirroring is meant for the camera frames. It stays set while the picture is
    // open and must not turn the picture over.
    surface.SetMirror(FALSE, TRUE);
    const std::vector<UINT32> frame = MakeFrame(kWidth, kHeight, kGreen);
    ASSERT_EQ(S_OK, surface.DrawFrame(reinterpret_cast<const BYTE*>(frame.data()), kWidth * 4,
                                      static_cast<UINT32>(frame.size() * 4), 0));
    ASSERT_EQ(S_OK, surface.OpenPicture(file.Path()));
    surface.SetVideoActive(FALSE);
    // The picture changes the proportions from 16:9 to 4:3, so the new layout must be finished
    // before screen positions are checked.
    ASSERT_TRUE(WaitForLayoutIdle());

    // The picture fills the 320 x 180 window's middle 240 x 180: (160, 20) is in its top half.
    int snapshot = 0;
    // The picture is shown at 180 / 48 = 3.75 times its size. Screen rows 20 and 160 thus fall on
    // picture rows 5 and 42, the ones checked in the snapshot.
    const auto look = [&](const char* when, UINT32 top, UINT32 bottom) {
        SCOPED_TRACE(when);
        ASSERT_EQ(S_OK, surface.Redraw());
        EXPECT_EQ(top, platform.WindowPixel(160, 20)) << "the screen";
        EXPECT_EQ(bottom, platform.WindowPixel(160, 160)) << "the screen";
        ASSERT_EQ(S_OK, surface.TakeSnapshot(folder.Trimmed(), 1));
        ++snapshot;
        const std::wstring name = snapshot == 1 ? std::wstring(L"2021-03-03-140509.jpg")
                                                : L"2021-03-03-140509-" + std::to_wstring(snapshot) + L".jpg";
        const ReadBack image = ReadImage(folder / name);
        ASSERT_EQ(S_OK, image.hr);
        EXPECT_TRUE(Near(image.At(32, 5), top)) << "the snapshot " << std::hex << image.At(32, 5);
        EXPECT_TRUE(Near(image.At(32, 42), bottom)) << "the snapshot " << std::hex << image.At(32, 42);
    };
    look("opened", kRed, kBlue);
    // Unlike the mirroring above, this is a setting of the view, so both the screen and the
    // snapshot have to follow it.
    surface.SetFlipVertical(TRUE);
    look("flipped top to bottom", kBlue, kRed);
    surface.SetFlipVertical(FALSE);
}

TEST_F(DrawDevicePicturesTest, BrokenPictureChangesNothingAndGivesTheToolBack)
{
    const std::wstring broken = folder / L"broken.png";
    ASSERT_TRUE(WriteBytes(broken, "not a picture at all"));
    // Stands for an import that worked before; the failed one must not overwrite it.
    Peer::SetImportPath(surface, L"earlier.png");

    EXPECT_EQ(kNotAnImage, surface.OpenPicture(broken));
    EXPECT_EQ(nullptr, Peer::Picture(surface));
    EXPECT_EQ(1080u, surface.GetWorkingHeight());

    // The picture tool is active with the pencil as the previous tool, so the failure has a tool
    // to go back to.
    Peer::SetTools(surface, DrawToolPicture, DrawToolPencil, DrawToolNone, 0);
    EXPECT_EQ(kNotAnImage, surface.ImportPicture(broken));
    EXPECT_EQ(DrawToolPencil, Peer::Tool(surface));
    EXPECT_EQ(nullptr, Peer::Current(surface));
    EXPECT_EQ(DrawToolNone, Peer::OperationTool(surface));
    EXPECT_EQ(L"earlier.png", Peer::ImportPath(surface));
    EXPECT_TRUE(TakeNotifications().empty());
}

namespace
{
// A picture size, a working area, and the top-left and bottom-right corners expected for the
// placed picture.
struct PlacementCase
{
    const char* name;
    UINT pictureWidth, pictureHeight;
    UINT32 workingWidth, workingHeight;
    D2D1_POINT_2F p, q;
};

// A picture is scaled by working width / 1920, shrunk further if it does not fit, and centred. At
// 1280, 100 becomes 66.67, cut to 66, which leaves (1280 - 66) / 2 = 607 on the left. One pixel
// would become 0.67 and is held at 1, hence the half positions. A picture of 4000 x 100 shrinks by
// 0.48 to 1920 x 48, so it starts at (1080 - 48) / 2 = 516.
const PlacementCase kPlacementCases[] = {
    {"large_picture_fits_the_area", 3840, 2160, 1920, 1080, {0, 0}, {1920, 1080}},
    {"small_picture_keeps_its_size", 100, 100, 1920, 1080, {910, 490}, {1010, 590}},
    {"scaled_by_the_working_width", 100, 100, 1280, 720, {607, 327}, {673, 393}},
    {"one_pixel_stays_one_pixel", 1, 1, 1280, 720, {639.5f, 359.5f}, {640.5f, 360.5f}},
    {"wide_picture_fits_by_width", 4000, 100, 1920, 1080, {0, 516}, {1920, 564}},
};

class DrawDeviceImportPlacementTest : public PicturesFixture, public testing::WithParamInterface<PlacementCase>
{
};
} // namespace

TEST_P(DrawDeviceImportPlacementTest, CentredAndNeverEnlarged)
{
    const PlacementCase& c = GetParam();
    Peer::SetWorkingBase(surface, c.workingWidth, c.workingHeight);
    surface.Resize(TRUE);
    ASSERT_TRUE(WaitForLayoutIdle());
    // Makes sure that the new base has taken effect; otherwise the expected corners below would
    // belong to another area.
    ASSERT_EQ(c.workingWidth, surface.GetWorkingWidth());
    // Drops what the resize posted, so the list at the end holds only the import's notifications.
    TakeNotifications();

    OperationTests::TemporaryPicture picture(c.pictureWidth, c.pictureHeight, kBlue);
    Peer::SetTools(surface, DrawToolPicture, DrawToolPencil, DrawToolNone, 0);
    ASSERT_EQ(S_OK, surface.ImportPicture(picture.Path()));

    std::vector<D2D1_POINT_2F> points;
    ASSERT_NE(nullptr, Peer::Current(surface));
    Peer::Current(surface)->GetPoints(&points);
    ASSERT_EQ(2u, points.size());
    EXPECT_FLOAT_EQ(c.p.x, points[0].x);
    EXPECT_FLOAT_EQ(c.p.y, points[0].y);
    EXPECT_FLOAT_EQ(c.q.x, points[1].x);
    EXPECT_FLOAT_EQ(c.q.y, points[1].y);
    std::wstring file;
    Peer::Current(surface)->GetFilePath(&file);
    EXPECT_EQ(picture.Path(), file);
    EXPECT_EQ(picture.Path(), Peer::ImportPath(surface));
    // The active tool goes back to the previous one, while the operation in progress remains a
    // picture.
    EXPECT_EQ(DrawToolPencil, Peer::Tool(surface));
    EXPECT_EQ(DrawToolPicture, Peer::OperationTool(surface));
    EXPECT_EQ(2, Peer::OperationState(surface));
    // Compares order and number as well as content. The extra parentheses keep the macro from
    // splitting the list at its commas.
    EXPECT_EQ((std::vector<PostedNotification>{
                  {kRedoAvailableNotification, 0}, {kCutAvailableNotification, 1}, {kCreateAvailableNotification, 1}}),
              TakeNotifications());
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawDeviceImportPlacementTest, testing::ValuesIn(kPlacementCases),
                         [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

TEST_F(DrawDevicePicturesTest, ImportWithAnotherToolOnlyLoadsThePicture)
{
    OperationTests::TemporaryPicture picture(100, 100, kBlue);
    Peer::SetTools(surface, DrawToolPencil, DrawToolNone, DrawToolNone, 0);
    // Loading succeeds, but the picture is not placed and the pencil stays active.
    EXPECT_EQ(S_OK, surface.ImportPicture(picture.Path()));
    EXPECT_EQ(nullptr, Peer::Current(surface));
    EXPECT_EQ(DrawToolPencil, Peer::Tool(surface));
}

TEST_F(DrawDevicePicturesTest, CopyOfASelectionIsPlacedBesideItWithItsTemporaryPicture)
{
    // Sends the surface's temporary files into the test's own folder for as long as this object
    // lives, so the path can be checked exactly.
    testsupport::TemporaryFolderOverride temporary(folder.Path());
    ASSERT_EQ(S_OK, surface.CommitOperation(Operation(DrawToolRectangle, {0, 0}, {50, 50}).Get(), true));
    TakeNotifications();
    // Create is the command just chosen and the selection is the tool to return to; the operation
    // in progress is still the selection.
    Peer::SetTools(surface, DrawToolCreate, DrawToolSelection, DrawToolSelection, 2);
    Select({100, 100}, {300, 200}, kBlue);
    ASSERT_EQ(S_OK, surface.CreateFromSelection());

    IDrawGeometryOperation* copy = Peer::Current(surface);
    ASSERT_NE(nullptr, copy);
    DrawTool type = DrawToolNone;
    copy->GetType(&type);
    EXPECT_EQ(DrawToolCreate, type);
    const float offset = DipsToPixels(20.0f);
    std::vector<D2D1_POINT_2F> points;
    copy->GetPoints(&points);
    ASSERT_EQ(2u, points.size());
    // Both corners move by the same offset, so the copy keeps the size of the selection. One
    // coordinate of each corner is enough to see it.
    EXPECT_FLOAT_EQ(100 + offset, points[0].x);
    EXPECT_FLOAT_EQ(200 + offset, points[1].y);
    // A copy raises this count too, not only a cut.
    EXPECT_EQ(1, Peer::CutCount(surface));
    EXPECT_EQ(DrawToolSelection, Peer::Tool(surface));
    EXPECT_EQ(2, Peer::OperationState(surface));
    EXPECT_EQ((std::vector<PostedNotification>{{kRedoAvailableNotification, 0}, {kUndoAvailableNotification, 1}}),
              TakeNotifications());

    // The temporary picture: "QuenvarSoftware" below the temporary folder, named to the
    // millisecond, holding the selection's drawing.
    std::wstring file;
    copy->GetFilePath(&file);
    EXPECT_EQ(folder / L"QuenvarSoftware\\2021-03-03-140509250.png", file);
    const ReadBack image = ReadImage(file);
    ASSERT_EQ(S_OK, image.hr);
    EXPECT_EQ(200u, image.width);
    EXPECT_EQ(100u, image.height);
    EXPECT_EQ(kBlue, image.At(100, 50));
}

TEST_F(DrawDevicePicturesTest, CopyOfAHandedOverPictureUsesItsOwnFile)
{
    OperationTests::TemporaryPicture picture(100, 100, kBlue);
    // A different path on purpose: if the copy took the surface's last import instead of the
    // operation's own file, the comparison below would fail.
    Peer::SetImportPath(surface, L"this surface's last import.png");
    ComPtr<IDrawGeometryOperation> handedOver = Operation(DrawToolPicture, {10, 10}, {110, 110});
    handedOver->SetFilePath(picture.Path().c_str());
    Peer::SetCurrent(surface, handedOver.Get());
    Peer::SetPoints(surface, {{10, 10}, {110, 110}});
    Peer::SetTools(surface, DrawToolCreate, DrawToolPencil, DrawToolPicture, 2);
    ASSERT_EQ(S_OK, surface.CreateFromSelection());

    IDrawGeometryOperation* copy = Peer::Current(surface);
    // The test still holds the old operation, so its address cannot be reused and a different
    // pointer really means a new object.
    ASSERT_NE(handedOver.Get(), copy);
    std::wstring file;
    copy->GetFilePath(&file);
    EXPECT_EQ(picture.Path(), file);
    std::vector<D2D1_POINT_2F> points;
    copy->GetPoints(&points);
    ASSERT_EQ(2u, points.size());
    EXPECT_FLOAT_EQ(10 + DipsToPixels(20.0f), points[0].x);
    EXPECT_EQ(DrawToolPencil, Peer::Tool(surface));
}

TEST_F(DrawDevicePicturesTest, CutCommitsOnceThenOnlyDrops)
{
    testsupport::TemporaryFolderOverride temporary(folder.Path());
    Peer::SetTools(surface, DrawToolCut, DrawToolSelection, DrawToolSelection, 2);
    Select({100, 100}, {300, 200}, kBlue);
    ASSERT_EQ(S_OK, surface.CutSelection());
    EXPECT_EQ(1u, Peer::LayerCount(surface));
    // A cut leaves two things: the committed cut in the layer and, as the current operation, a
    // movable copy of what was cut out.
    EXPECT_EQ(DrawToolCut, Peer::LastCommittedType(surface));
    ASSERT_NE(nullptr, Peer::Current(surface));
    DrawTool type = DrawToolNone;
    Peer::Current(surface)->GetType(&type);
    EXPECT_EQ(DrawToolCreate, type);
    std::vector<D2D1_POINT_2F> points;
    Peer::Current(surface)->GetPoints(&points);
    ASSERT_EQ(2u, points.size());
    EXPECT_FLOAT_EQ(100 + DipsToPixels(20.0f), points[0].y);
    EXPECT_EQ(1, Peer::CutCount(surface));
    EXPECT_EQ(DrawToolSelection, Peer::Tool(surface));
    EXPECT_EQ(2, Peer::OperationState(surface));
    // The trailing backslash is needed, because FilesIn appends its pattern directly to the folder
    // name.
    EXPECT_EQ(1u, FilesIn(folder / L"QuenvarSoftware\\").size());
    const std::vector<PostedNotification> first = TakeNotifications();
    // Only the presence of the undo notification is required, while the redo notification must be
    // the last one.
    EXPECT_NE(first.end(), std::find(first.begin(), first.end(), PostedNotification{kUndoAvailableNotification, 1}));
    EXPECT_EQ((PostedNotification{kRedoAvailableNotification, 0}), first.back());

    // The same selection again: the copy goes, nothing more is cut.
    Peer::SetTools(surface, DrawToolCut, DrawToolSelection, DrawToolSelection, 2);
    // The tool fields were set again because the first cut gave the tool back. The cut count was
    // left as it was, at 1, and the layer must not grow a second time.
    ASSERT_EQ(S_OK, surface.CutSelection());
    EXPECT_EQ(1u, Peer::LayerCount(surface));
    EXPECT_EQ(nullptr, Peer::Current(surface));
    EXPECT_EQ(0, Peer::OperationState(surface));
    EXPECT_EQ((std::vector<PostedNotification>{
                  {kCutAvailableNotification, 0}, {kCreateAvailableNotification, 0}, {kRedoAvailableNotification, 0}}),
              TakeNotifications());
}

TEST_F(DrawDevicePicturesTest, CutOfAShapeDropsItUncommitted)
{
    ComPtr<IDrawGeometryOperation> ellipse = Operation(DrawToolEllipse, {10, 10}, {110, 110});
    Peer::SetCurrent(surface, ellipse.Get());
    // The operation in progress is a shape and not a selection, so there are no pixels to cut out
    // of the drawing.
    Peer::SetTools(surface, DrawToolCut, DrawToolPencil, DrawToolEllipse, 2);
    ASSERT_EQ(S_OK, surface.CutSelection());
    EXPECT_EQ(nullptr, Peer::Current(surface));
    EXPECT_EQ(0u, Peer::LayerCount(surface));
    EXPECT_EQ(DrawToolPencil, Peer::Tool(surface));
    // The order differs from dropping a selection's copy: here the redo notification comes first
    // and not last.
    EXPECT_EQ((std::vector<PostedNotification>{
                  {kRedoAvailableNotification, 0}, {kCutAvailableNotification, 0}, {kCreateAvailableNotification, 0}}),
              TakeNotifications());

    // Any other tool state only gives the tool back.
    Peer::SetTools(surface, DrawToolCut, DrawToolArrow, DrawToolLine, 2);
    // The previous cut left no current operation, so there is nothing to drop. The call still
    // succeeds and restores the arrow.
    ASSERT_EQ(S_OK, surface.CutSelection());
    EXPECT_EQ(DrawToolArrow, Peer::Tool(surface));
    Peer::SetTools(surface, DrawToolCreate, DrawToolArrow, DrawToolLine, 2);
    ASSERT_EQ(S_OK, surface.CreateFromSelection());
    EXPECT_EQ(DrawToolArrow, Peer::Tool(surface));
    // Covers both calls above: giving the tool back posts nothing.
    EXPECT_TRUE(TakeNotifications().empty());
}
