// The drawing layer on real Direct2D WIC-bitmap targets: its two targets, the list of
// operations and its replay, the high-water mark and the undo floor, scaled rendering
// into other targets and its locking.

#include <drawing/DrawingLayer.h>
#include "OperationTestSupport.h"
#include <framework/SharedObject.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace OperationTests;

namespace
{
// An operation whose drawing always fails; it counts its drawings.
class RefusingOperation : public IDrawGeometryOperation, public IImageOperation
{
public:
    using InterfaceList = Interfaces<IImageOperation, IDrawGeometryOperation>;
    int draws = 0;

    HRESULT STDMETHODCALLTYPE Draw(ID2D1RenderTarget*, const D2D1_RECT_F&, BOOL) override
    {
        ++draws;
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE DiscardBrushes() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddPoint(ID2D1RenderTarget*, D2D1_POINT_2F) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F&) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F&) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStrokeWidth(float) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetScale(float, ID2D1RenderTarget*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RescalePoints(ID2D1RenderTarget*, float, float, float) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUseSecondPicture(ID2D1RenderTarget*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetType(DrawTool) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetType(DrawTool*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBitmap(ID2D1Bitmap*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFilePath(PCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBitmapAndPath(ID2D1Bitmap*, PCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LoadPictures(ID2D1RenderTarget*, ID2D1RenderTarget*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFilePath(std::wstring*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBitmap(ID2D1Bitmap**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveBy(ID2D1RenderTarget*, float, float) override { return E_NOTIMPL; }
    int STDMETHODCALLTYPE HitTest(ID2D1RenderTarget*, D2D1_POINT_2F, BOOL) override { return 0; }
    HRESULT STDMETHODCALLTYPE GetPoints(std::vector<D2D1_POINT_2F>*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetText(PCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InsertChar(UINT, UINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSecondPoints(std::vector<D2D1_POINT_2F>*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSelected(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUseCroppedPicture(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTextFormat(TextFormatInfo) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DiscardDeviceResources() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Finish(ID2D1RenderTarget*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBounds(std::vector<D2D1_POINT_2F>*) override { return E_NOTIMPL; }
};

class DrawingLayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, layer.Resize(window.Target(), 400.0f, 300.0f, second.Target(), 1.0f, 1.0f, 1.0f, false));
    }

    ComPtr<IDrawGeometryOperation> Box(D2D1_POINT_2F a, D2D1_POINT_2F b, UINT32 fillRgb = 0xFF0000)
    {
        ComPtr<IDrawGeometryOperation> box =
            MakeOperation(DrawToolRectangle, {a, b}, window.Target(), 2.0f, fillRgb, fillRgb);
        box->SetSelected(FALSE);
        box->Finish(window.Target());
        return box;
    }

    // The layer bitmap's pixel, shown on the window-side target.
    UINT32 LayerPixel(UINT x, UINT y)
    {
        ComPtr<ID2D1Bitmap> bitmap;
        EXPECT_EQ(S_OK, layer.GetBitmap(bitmap.Out()));
        if (!bitmap) return 0xDEADBEEF;
        window.Show(bitmap.Get());
        return window.Pixel(x, y);
    }

    PixelTarget window{400, 300};
    PixelTarget second{400, 300};
    DrawingLayer layer;
};
} // namespace

TEST(DrawingLayerStart, MissingTargetsAreRefusedAndThereIsNoBitmapBeforeAResize)
{
    PixelTarget window(100, 100);
    DrawingLayer layer;
    ComPtr<ID2D1Bitmap> bitmap;
    EXPECT_EQ(E_FAIL, layer.GetBitmap(bitmap.Out()));
    EXPECT_EQ(E_INVALIDARG, layer.Resize(nullptr, 100.0f, 100.0f, window.Target(), 1.0f, 1.0f, 1.0f, false));
    EXPECT_EQ(E_INVALIDARG, layer.Resize(window.Target(), 100.0f, 100.0f, nullptr, 1.0f, 1.0f, 1.0f, false));
    EXPECT_EQ(E_FAIL, layer.GetBitmap(bitmap.Out()));
    EXPECT_EQ(0u, layer.GetCount());
    EXPECT_EQ(0u, layer.GetUndoFloor());
}

TEST(DrawingLayerStart, FailedGetBitmapReleasesTheLayerLock)
{
    PixelTarget window(100, 100);
    DrawingLayer layer;
    ComPtr<ID2D1Bitmap> bitmap;
    ASSERT_EQ(E_FAIL, layer.GetBitmap(bitmap.Out()));

    ComPtr<IDrawGeometryOperation> box = MakeOperation(DrawToolRectangle, {P(1, 1), P(5, 5)}, window.Target());
    std::packaged_task<HRESULT()> push([&] { return layer.Push(box.Get()); });
    std::future<HRESULT> pushed = push.get_future();
    std::thread other(std::move(push));
    const bool done = pushed.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!done)
        other.detach();
    else
        other.join();
    ASSERT_TRUE(done) << "another thread can take the layer lock";
    EXPECT_EQ(S_OK, pushed.get());
}

TEST_F(DrawingLayerTest, ResizeWithAMissingTargetChangesNothing)
{
    ASSERT_EQ(S_OK, layer.Push(Box(P(100, 100), P(200, 200)).Get()));
    EXPECT_EQ(E_INVALIDARG, layer.Resize(nullptr, 10.0f, 10.0f, second.Target(), 1.0f, 0.5f, 0.5f, false));
    EXPECT_EQ(kOpaqueRed, LayerPixel(150, 150)) << "targets and operations as they were";
}

TEST_F(DrawingLayerTest, PushDrawsTheOperationOntoTheLayerAndAppendsIt)
{
    EXPECT_EQ(kClear, LayerPixel(150, 150));
    ComPtr<IDrawGeometryOperation> box = Box(P(100, 100), P(200, 200));
    ASSERT_EQ(S_OK, layer.Push(box.Get()));
    EXPECT_EQ(1u, layer.GetCount());
    EXPECT_EQ(IdentityOf(box.Get()).Get(), layer.GetOperations().back().Get()) << "kept by its identity";
    EXPECT_EQ(kOpaqueRed, LayerPixel(150, 150));
    EXPECT_EQ(kClear, LayerPixel(250, 150));

    EXPECT_EQ(E_INVALIDARG, layer.Push(nullptr));
    ComPtr<ID2D1SolidColorBrush> brush;
    ASSERT_EQ(S_OK, window.Target()->CreateSolidColorBrush(D2D1::ColorF(0), brush.Out()));
    EXPECT_EQ(E_INVALIDARG, layer.Push(brush.Get())) << "not an operation";
    EXPECT_EQ(1u, layer.GetCount());
}

TEST_F(DrawingLayerTest, PushSucceedsWhateverTheDrawingReturned)
{
    ComPtr<IImageOperation> refusing;
    ASSERT_EQ(S_OK, SharedObject<RefusingOperation>::Create(refusing.Out()));
    EXPECT_EQ(S_OK, layer.Push(refusing.Get()));
    EXPECT_EQ(1u, layer.GetCount());
    auto* fake = static_cast<RefusingOperation*>(refusing.Get());
    EXPECT_EQ(1, fake->draws);
    layer.RedrawAll();
    EXPECT_EQ(2, fake->draws) << "replayed with the rest";
}

TEST_F(DrawingLayerTest, ReplayInListOrderReproducesWhatWasErasedAndPopHandsOutTheLast)
{
    ASSERT_EQ(S_OK, layer.Push(Box(P(100, 100), P(200, 200)).Get()));
    ComPtr<IDrawGeometryOperation> eraser =
        MakeOperation(DrawToolEraser, {P(150, 150), P(150, 150)}, window.Target(), 20.0f);
    eraser->Finish(window.Target());
    ASSERT_EQ(S_OK, layer.Push(eraser.Get()));
    EXPECT_EQ(kClear, LayerPixel(150, 150)) << "the eraser cleared its square";
    EXPECT_EQ(kOpaqueRed, LayerPixel(110, 110));

    ASSERT_EQ(S_OK, layer.RedrawAll());
    EXPECT_EQ(kClear, LayerPixel(150, 150)) << "replayed in order";

    ComPtr<IImageOperation> popped;
    ASSERT_EQ(S_OK, layer.Pop(popped.Out()));
    EXPECT_EQ(IdentityOf(eraser.Get()).Get(), popped.Get());
    EXPECT_EQ(kOpaqueRed, LayerPixel(150, 150)) << "what it cleared is back";

    ASSERT_EQ(S_OK, layer.Pop(popped.Out()));
    EXPECT_EQ(kClear, LayerPixel(110, 110));
    EXPECT_EQ(E_FAIL, layer.Pop(popped.Out()));
    EXPECT_EQ(0u, layer.GetCount());
}

TEST_F(DrawingLayerTest, FloorIsTheHighWaterMarkMinusTwentyAndNeverMovesBack)
{
    ComPtr<IDrawGeometryOperation> box = Box(P(10, 10), P(20, 20));
    for (int i = 0; i < 20; ++i) ASSERT_EQ(S_OK, layer.Push(Box(P(10, 10), P(20, 20)).Get()));
    EXPECT_EQ(0u, layer.GetUndoFloor()) << "20 steps, not 21";
    EXPECT_TRUE(layer.IsUndoAvailable());
    for (int i = 0; i < 5; ++i) ASSERT_EQ(S_OK, layer.Push(Box(P(10, 10), P(20, 20)).Get()));
    EXPECT_EQ(25u, layer.GetHighWaterMark());
    EXPECT_EQ(5u, layer.GetUndoFloor());

    ComPtr<IImageOperation> popped;
    for (int i = 0; i < 10; ++i) ASSERT_EQ(S_OK, layer.Pop(popped.Out()));
    EXPECT_EQ(15u, layer.GetCount());
    for (int i = 0; i < 10; ++i) ASSERT_EQ(S_OK, layer.Push(Box(P(10, 10), P(20, 20)).Get()));
    EXPECT_EQ(5u, layer.GetUndoFloor()) << "the count only reached the old mark";
    ASSERT_EQ(S_OK, layer.Push(box.Get()));
    EXPECT_EQ(6u, layer.GetUndoFloor());

    for (int i = 0; i < 20; ++i) ASSERT_EQ(S_OK, layer.Pop(popped.Out()));
    EXPECT_EQ(6u, layer.GetCount());
    EXPECT_FALSE(layer.IsUndoAvailable()) << "at the floor";
}

TEST_F(DrawingLayerTest, ResizeRebuildsTheTargetsAndKeepsOperationsInTheirPlace)
{
    ASSERT_EQ(S_OK, layer.Resize(window.Target(), 200.0f, 150.0f, second.Target(), 1.0f, 2.0f, 2.0f, false));
    ASSERT_EQ(S_OK, layer.Push(Box(P(50, 50), P(100, 100)).Get()));
    ComPtr<ID2D1Bitmap> small;
    ASSERT_EQ(S_OK, layer.GetBitmap(small.Out()));
    EXPECT_EQ(200.0f, small->GetSize().width);

    // Twice the working size: old / new = 0.5 on each axis.
    ASSERT_EQ(S_OK, layer.Resize(window.Target(), 400.0f, 300.0f, second.Target(), 2.0f, 0.5f, 0.5f, false));
    ComPtr<ID2D1Bitmap> large;
    ASSERT_EQ(S_OK, layer.GetBitmap(large.Out()));
    EXPECT_EQ(400.0f, large->GetSize().width);
    EXPECT_EQ(300.0f, large->GetSize().height);
    EXPECT_EQ(kOpaqueRed, LayerPixel(150, 150));
    EXPECT_EQ(kOpaqueRed, LayerPixel(195, 195));
    EXPECT_EQ(kClear, LayerPixel(90, 90));
}

TEST_F(DrawingLayerTest, FailedResizeLeavesNoTargetsUntilTheNextOneRedrawsEverything)
{
    ASSERT_EQ(S_OK, layer.Push(Box(P(100, 100), P(200, 200)).Get()));
    EXPECT_TRUE(FAILED(layer.Resize(window.Target(), 20000.0f, 300.0f, second.Target(), 1.0f, 1.0f, 1.0f, false)));
    ComPtr<ID2D1Bitmap> bitmap;
    EXPECT_EQ(E_FAIL, layer.GetBitmap(bitmap.Out()));
    EXPECT_EQ(S_OK, layer.Push(Box(P(250, 100), P(350, 200), 0x0000FF).Get())) << "the list still changes";
    EXPECT_EQ(S_OK, layer.RedrawAll());
    EXPECT_EQ(2u, layer.GetCount());

    ASSERT_EQ(S_OK, layer.Resize(window.Target(), 400.0f, 300.0f, second.Target(), 1.0f, 1.0f, 1.0f, false));
    EXPECT_EQ(kOpaqueRed, LayerPixel(150, 150));
    EXPECT_EQ(kOpaqueBlue, LayerPixel(300, 150));
}

TEST_F(DrawingLayerTest, DrawToRendersScaledAboutTheOriginAfterTheTargetsTransform)
{
    ASSERT_EQ(S_OK, layer.Push(Box(P(100, 100), P(200, 200)).Get()));
    ComPtr<ID2D1BitmapRenderTarget> other;
    ASSERT_EQ(S_OK, window.Target()->CreateCompatibleRenderTarget(D2D1::SizeF(400.0f, 300.0f), other.Out()));
    other->SetTransform(D2D1::Matrix3x2F::Translation(10.0f, 0.0f));

    ComPtr<ID2D1Bitmap> rendered;
    ASSERT_EQ(S_OK, layer.DrawTo(other.Get(), rendered.Out(), 0.5f));
    window.Show(rendered.Get());
    // (x + 10, y) x 0.5: the box covers (55, 50) to (105, 100).
    EXPECT_EQ(kOpaqueRed, window.Pixel(80, 75));
    EXPECT_EQ(kOpaqueRed, window.Pixel(103, 98));
    EXPECT_EQ(kClear, window.Pixel(52, 75));
    EXPECT_EQ(kClear, window.Pixel(150, 150));

    D2D1_MATRIX_3X2_F after;
    other->GetTransform(&after);
    EXPECT_EQ(10.0f, after._31);
    EXPECT_EQ(1.0f, after._11) << "the transform is restored";
    EXPECT_EQ(kOpaqueRed, LayerPixel(150, 150)) << "the layer's own bitmap is untouched";
}

// A kept rendering (the snapshot's, the composed frame's) is drawn once per change: a push
// adds only the new operation over it, any other change or another scale draws it whole.
TEST_F(DrawingLayerTest, AKeptRenderingDrawsOnlyWhatWasPushedSinceAndAllAfterAnyOtherChange)
{
    ComPtr<IImageOperation> counting;
    ASSERT_EQ(S_OK, SharedObject<RefusingOperation>::Create(counting.Out()));
    auto* fake = static_cast<RefusingOperation*>(counting.Get());
    ASSERT_EQ(S_OK, layer.Push(counting.Get()));
    ASSERT_EQ(S_OK, layer.Push(Box(P(100, 100), P(200, 200)).Get()));
    ComPtr<ID2D1BitmapRenderTarget> kept;
    ASSERT_EQ(S_OK, window.Target()->CreateCompatibleRenderTarget(D2D1::SizeF(400.0f, 300.0f), kept.Out()));
    KeptLayerRendering rendering;
    const auto render = [&](float scale) {
        ComPtr<ID2D1Bitmap> bitmap;
        EXPECT_EQ(S_OK, layer.DrawKept(kept.Get(), rendering, bitmap.Out(), scale));
        window.Show(bitmap.Get());
    };
    const int pushed = fake->draws; // its draw onto the layer

    render(1.0f);
    EXPECT_EQ(pushed + 1, fake->draws) << "the first rendering draws everything";
    EXPECT_EQ(kOpaqueRed, window.Pixel(150, 150));
    render(1.0f);
    EXPECT_EQ(pushed + 1, fake->draws) << "nothing changed: nothing drawn";
    EXPECT_EQ(kOpaqueRed, window.Pixel(150, 150));

    // One more box: drawn over the kept rendering, the earlier operations are not drawn again.
    ASSERT_EQ(S_OK, layer.Push(Box(P(250, 100), P(300, 150), 0x00FF00).Get()));
    render(1.0f);
    EXPECT_EQ(pushed + 1, fake->draws) << "only the pushed one is drawn";
    EXPECT_EQ(kOpaqueRed, window.Pixel(150, 150));
    EXPECT_NE(kClear, window.Pixel(275, 125));

    // An undo: drawn whole again, without what was taken off.
    ComPtr<IImageOperation> popped;
    ASSERT_EQ(S_OK, layer.Pop(popped.Out()));
    const int afterPop = fake->draws; // its replay onto the layer
    render(1.0f);
    EXPECT_EQ(afterPop + 1, fake->draws);
    EXPECT_EQ(kClear, window.Pixel(275, 125)) << "the undone box is gone";
    EXPECT_EQ(kOpaqueRed, window.Pixel(150, 150));

    // Another scale: drawn whole at it.
    render(0.5f);
    EXPECT_EQ(afterPop + 2, fake->draws);
    EXPECT_EQ(kOpaqueRed, window.Pixel(75, 75));
    EXPECT_EQ(kClear, window.Pixel(150, 150));
    EXPECT_EQ(kOpaqueRed, LayerPixel(150, 150)) << "the layer's own bitmap is untouched";
}

TEST_F(DrawingLayerTest, PicturesFollowTheTargetTheyAreDrawnInto)
{
    TemporaryPicture picture(16, 16, 0xFF00FF00);
    ComPtr<IDrawGeometryOperation> placed = MakeOperation(DrawToolPicture, {}, window.Target());
    placed->SetFilePath(picture.Path().c_str());
    placed->SetSelected(FALSE);
    placed->AddPoint(window.Target(), P(100, 100));
    placed->AddPoint(window.Target(), P(200, 200));
    placed->Finish(window.Target());
    ASSERT_EQ(S_OK, layer.Push(placed.Get()));
    EXPECT_EQ(kOpaqueGreen, LayerPixel(150, 150));

    ComPtr<ID2D1BitmapRenderTarget> other;
    ASSERT_EQ(S_OK, second.Target()->CreateCompatibleRenderTarget(other.Out()));
    ComPtr<ID2D1Bitmap> rendered;
    ASSERT_EQ(S_OK, layer.DrawTo(other.Get(), rendered.Out(), 1.0f));
    second.Show(rendered.Get());
    EXPECT_EQ(kOpaqueGreen, second.Pixel(150, 150)) << "its software-side picture";

    // Back on the layer, the window-side picture draws again.
    ASSERT_EQ(S_OK, layer.RedrawAll());
    EXPECT_EQ(kOpaqueGreen, LayerPixel(150, 150));

    // A resize that reloads pictures keeps it too.
    ASSERT_EQ(S_OK, layer.Resize(window.Target(), 400.0f, 300.0f, second.Target(), 1.0f, 1.0f, 1.0f, true));
    EXPECT_EQ(kOpaqueGreen, LayerPixel(150, 150));
}

TEST_F(DrawingLayerTest, CopiedSelectionDrawsItsSecondPictureElsewhereAndItsCropOnTheLayer)
{
    ComPtr<ID2D1Bitmap> crop = SolidBitmap(window.Target(), kOpaqueBlue);
    ComPtr<ID2D1Bitmap> copy = SolidBitmap(second.Target(), kOpaqueGreen);
    ASSERT_TRUE(crop && copy);
    ComPtr<IDrawGeometryOperation> created = MakeOperation(DrawToolCreate, {}, window.Target());
    created->SetBitmap(crop.Get());
    created->SetBitmapAndPath(copy.Get(), L"C:\\crop.png");
    created->SetUseCroppedPicture(TRUE);
    created->AddPoint(window.Target(), P(100, 100));
    created->AddPoint(window.Target(), P(200, 200));
    ASSERT_EQ(S_OK, layer.Push(created.Get()));
    EXPECT_EQ(kOpaqueBlue, LayerPixel(150, 150));

    ComPtr<ID2D1BitmapRenderTarget> other;
    ASSERT_EQ(S_OK, second.Target()->CreateCompatibleRenderTarget(other.Out()));
    ComPtr<ID2D1Bitmap> rendered;
    ASSERT_EQ(S_OK, layer.DrawTo(other.Get(), rendered.Out(), 1.0f));
    second.Show(rendered.Get());
    EXPECT_EQ(kOpaqueGreen, second.Pixel(150, 150));

    ASSERT_EQ(S_OK, layer.RedrawAll());
    EXPECT_EQ(kOpaqueBlue, LayerPixel(150, 150)) << "the crop again on the layer";
}
