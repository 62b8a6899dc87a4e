/*
 * Checks the Direct2D, DirectWrite and imaging factories shared by the process, and the loaders
 * that turn image files and resources into Direct2D bitmaps. Threads started by the tests ask for
 * factories under different COM states, record results and raw addresses, and are joined before
 * the main thread judges them. The loader tests write small pictures to temporary files, load them
 * for a bitmap-backed render target, and then compare sizes, drawn pixels or error codes. An
 * imaging factory needs a thread that has initialised COM itself, so interface pointers are
 * released before that thread calls CoUninitialize.
 */
#include <framework/ComPtr.h>
#include <shell/GraphicsFactories.h>
#include "GraphicsTestSupport.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using testsupport::TemporaryFilePath;

namespace
{
// A w x h picture whose left half is opaque red and right half opaque blue.
HRESULT WriteTwoColourPng(const std::wstring& path, UINT width, UINT height)
{
    // Pixels are 32-bit values with alpha in the top byte, row after row without padding, so pixel
    // (x, y) stands at y * width + x. The halves part at width / 2 rounded down: 400 columns give
    // red 0 to 199 and blue 200 to 399.
    std::vector<UINT32> pixels(static_cast<size_t>(width) * height);
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = x < width / 2 ? 0xFFFF0000 : 0xFF0000FF;
    return WritePng(path, width, height, pixels);
}

using BitmapTarget = WicPixelTarget;

class GraphicsFactories : public testing::Test
{
protected:
    // GoogleTest calls this once before the first test of the suite, on the thread that runs the
    // test bodies, which can therefore ask for the imaging factory directly. Threads started by a
    // test do not inherit the apartment and must choose their own.
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
};
} // namespace

TEST_F(GraphicsFactories, EachFactoryIsMadeOnceWhenEightThreadsAskAtOnce)
{
    // Counts the threads that have arrived. Together with the spin below it lets the eight of them
    // go on at nearly the same instant, so the first requests for the factories really compete.
    std::atomic<int> ready{0};
    // Bare addresses, compared and never dereferenced: the references that the threads held are
    // gone by the time the main thread looks at them.
    std::vector<void*> d2d(8), dwrite(8), wic(8);
    // Three results per thread, at t * 3 to t * 3 + 2, so thread 2 writes slots 6, 7 and 8. No two
    // threads share a slot, which is why no lock is needed. The starting value makes a slot that
    // was never written fail its S_OK check.
    std::vector<HRESULT> results(8 * 3, E_UNEXPECTED);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Each thread chooses its own apartment at its entry, as the imaging factory asks.
            const HRESULT com = CoInitializeEx(nullptr, t % 2 ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED);
            // Counted even when CoInitializeEx failed. A thread that left without counting would
            // keep the others spinning forever.
            ++ready;
            while (ready.load() < 8) {}
            {
                // The inner block ends the life of these pointers before CoUninitialize, since COM
                // objects must not be released after their thread has left COM.
                ComPtr<ID2D1Factory> a;
                ComPtr<IDWriteFactory> b;
                ComPtr<IWICImagingFactory> c;
                results[t * 3] = GetD2DFactory(a.Out());
                results[t * 3 + 1] = GetDWriteFactory(b.Out());
                // When COM could not be initialised, that error takes the place of the factory's
                // result, so the S_OK check below shows the real cause.
                results[t * 3 + 2] = SUCCEEDED(com) ? GetWicFactory(c.Out()) : com;
                d2d[t] = a.Get();
                dwrite[t] = b.Get();
                wic[t] = c.Get();
            }
            // Only a successful CoInitializeEx may be balanced by CoUninitialize; an extra call
            // would undo somebody else's initialisation.
            if (SUCCEEDED(com)) CoUninitialize();
        });
    }
    // Joining also makes the threads' writes to the vectors visible here, so the checks can read
    // them without further locking.
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(S_OK, results[t * 3]);
        EXPECT_EQ(S_OK, results[t * 3 + 1]);
        EXPECT_EQ(S_OK, results[t * 3 + 2]);
        EXPECT_NE(nullptr, d2d[t]);
        // Comparing with slot 0 is enough to prove a single factory. For the imaging factory the
        // equality also spans both kinds of apartment, as even threads are single-threaded and odd
        // ones multithreaded.
        EXPECT_EQ(d2d[0], d2d[t]);
        EXPECT_EQ(dwrite[0], dwrite[t]);
        EXPECT_EQ(wic[0], wic[t]);
    }
    // By now the eight threads have released their references and ended. Getting the same address
    // again shows that the Direct2D factory did not go away with its last caller.
    ComPtr<ID2D1Factory> factory;
    ASSERT_EQ(S_OK, GetD2DFactory(factory.Out()));
    EXPECT_EQ(d2d[0], factory.Get());
}

// A refusal must not initialise COM behind the caller's back, because a thread that has entered
// one apartment type cannot switch to the other without first leaving it.
TEST_F(GraphicsFactories, AThreadWithoutComIsRefusedAndKeepsItsChoiceOfApartment)
{
    BitmapTarget target;
    ASSERT_EQ(S_OK, target.Create(16, 16));
    // Held until the end of the test, so the address compared in the last check still belongs to a
    // living factory.
    ComPtr<IWICImagingFactory> mainFactory;
    ASSERT_EQ(S_OK, GetWicFactory(mainFactory.Out()));
    const std::wstring path = TemporaryFilePath(L"veltrix-loader-other-thread.png");
    ASSERT_EQ(S_OK, WriteTwoColourPng(path, 8, 8));

    // The worker fills this in and the main thread checks it after the join. Each field starts at
    // a value its check rejects, so a step that did not run shows up as a failure.
    struct Outcome
    {
        HRESULT factory = E_UNEXPECTED, fileLoader = E_UNEXPECTED, scaledLoader = E_UNEXPECTED,
                resourceLoader = E_UNEXPECTED;
        HRESULT stateAfterRefusal = E_UNEXPECTED, initialise = E_UNEXPECTED, factoryAfter = E_UNEXPECTED;
        bool bitmapUntouched = false;
        void* factoryMade = nullptr;
        APTTYPE apartment = APTTYPE_CURRENT;
    } outcome;
    std::thread([&] {
        // A made-up address that is only passed and compared. It is a plain pointer and not a
        // ComPtr, whose destructor would call Release through it.
        IWICImagingFactory* refused = reinterpret_cast<IWICImagingFactory*>(0x1234);
        outcome.factory = GetWicFactory(&refused);
        ID2D1Bitmap* const untouched = reinterpret_cast<ID2D1Bitmap*>(0x1234);
        ID2D1Bitmap* bitmap = untouched;
        outcome.fileLoader = LoadBitmapFromFile(target.Target(), path.c_str(), 0, 0, &bitmap);
        outcome.scaledLoader = LoadScaledBitmapFromFile(target.Target(), path.c_str(), &bitmap);
        outcome.resourceLoader = LoadScaledBitmapFromResource(target.Target(), 101, L"PNG", &bitmap);
        // One comparison covers the three loaders, as the same variable went through each of them
        // and is not set back in between.
        outcome.bitmapUntouched = bitmap == untouched;

        // The refusals left the thread as it was: it can still choose the single-threaded
        // apartment, and then it is served.
        APTTYPE type;
        APTTYPEQUALIFIER qualifier;
        outcome.stateAfterRefusal = CoGetApartmentType(&type, &qualifier);
        // The expected S_OK is telling: S_FALSE would mean that the thread was already in this
        // apartment, and RPC_E_CHANGED_MODE that it had been put into the multithreaded one.
        outcome.initialise = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        CoGetApartmentType(&outcome.apartment, &qualifier);
        {
            ComPtr<IWICImagingFactory> factory;
            outcome.factoryAfter = GetWicFactory(factory.Out());
            outcome.factoryMade = factory.Get();
        }
        if (SUCCEEDED(outcome.initialise)) CoUninitialize();
    }).join();
    // The worker has ended and the expectations come after this line, so the picture is removed
    // whatever they find.
    DeleteFileW(path.c_str());

    EXPECT_EQ(CO_E_NOTINITIALIZED, outcome.factory);
    EXPECT_EQ(CO_E_NOTINITIALIZED, outcome.fileLoader);
    EXPECT_EQ(CO_E_NOTINITIALIZED, outcome.scaledLoader);
    EXPECT_EQ(CO_E_NOTINITIALIZED, outcome.resourceLoader);
    EXPECT_TRUE(outcome.bitmapUntouched);
    EXPECT_EQ(CO_E_NOTINITIALIZED, outcome.stateAfterRefusal);
    EXPECT_EQ(S_OK, outcome.initialise);
    EXPECT_EQ(APTTYPE_STA, outcome.apartment);
    EXPECT_EQ(S_OK, outcome.factoryAfter);
    EXPECT_EQ(mainFactory.Get(), outcome.factoryMade);
}

TEST_F(GraphicsFactories, AThreadOnlyInTheImplicitMultithreadedApartmentIsRefused)
{
    // One thread in the multithreaded apartment makes it exist for every thread of the
    // process; a thread that never initialised COM itself is still refused.
    const HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Both events are manual-reset and start unsignalled, so a signal set before the other side
    // waits is not lost.
    const HANDLE leave = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // This thread does nothing but keep the multithreaded apartment alive between the two events.
    // Were it to leave early, the second thread would be refused for the plain reason that no
    // apartment exists.
    std::thread member([&] {
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        SetEvent(entered);
        WaitForSingleObject(leave, INFINITE);
        if (SUCCEEDED(com)) CoUninitialize();
    });
    WaitForSingleObject(entered, INFINITE);

    HRESULT refused = E_UNEXPECTED, afterJoining = E_UNEXPECTED;
    // Asks twice on one thread: first as an implicit member, then after joining by its own call.
    // Only the explicit CoInitializeEx lies between the two answers.
    std::thread([&] {
        ComPtr<IWICImagingFactory> factory;
        refused = GetWicFactory(factory.Out());
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        afterJoining = GetWicFactory(factory.Out());
        // The pointer lives in the scope of the whole thread function, so it has to be emptied by
        // hand before CoUninitialize.
        factory.Reset();
        if (SUCCEEDED(com)) CoUninitialize();
    }).join();
    // Signalled after the second thread has been joined, so the apartment existed during both of
    // its requests.
    SetEvent(leave);
    member.join();
    CloseHandle(entered);
    CloseHandle(leave);

    EXPECT_EQ(CO_E_NOTINITIALIZED, refused);
    EXPECT_EQ(S_OK, afterJoining);
}

// The first pointer still holds its reference while ReleaseWicFactory runs, so the call has to
// succeed with a caller's reference outstanding. The two addresses are deliberately not compared,
// because the test asks only for a usable factory.
TEST_F(GraphicsFactories, ReleasedImagingFactoryIsMadeAgain)
{
    ComPtr<IWICImagingFactory> first;
    ASSERT_EQ(S_OK, GetWicFactory(first.Out()));
    EXPECT_EQ(S_OK, ReleaseWicFactory());
    ComPtr<IWICImagingFactory> second;
    ASSERT_EQ(S_OK, GetWicFactory(second.Out()));
    EXPECT_NE(nullptr, second.Get());
}

TEST_F(GraphicsFactories, LoadsAFileAtItsSizeAndScaled)
{
    const std::wstring path = TemporaryFilePath(L"veltrix-loader-400x300.png");
    ASSERT_EQ(S_OK, WriteTwoColourPng(path, 400, 300));
    BitmapTarget target;
    ASSERT_EQ(S_OK, target.Create(400, 300));

    struct Case
    {
        UINT width, height, expectedWidth, expectedHeight;
    };
    // A zero side is derived from the other one and the picture's 4:3 shape: width 100 gives 300 *
    // 100 / 400 = 75, and height 150 gives 400 * 150 / 300 = 200. Two zeros keep 400 x 300. Two
    // given sides are taken as they are, so 50 x 60 does not keep the shape.
    const Case cases[] = {{0, 0, 400, 300}, {100, 0, 100, 75}, {0, 150, 200, 150}, {50, 60, 50, 60}};
    for (const Case& c : cases) {
        ComPtr<ID2D1Bitmap> bitmap;
        ASSERT_EQ(S_OK, LoadBitmapFromFile(target.Target(), path.c_str(), c.width, c.height, bitmap.Out()));
        const D2D1_SIZE_U size = bitmap->GetPixelSize();
        EXPECT_EQ(c.expectedWidth, size.width) << c.width << "x" << c.height;
        EXPECT_EQ(c.expectedHeight, size.height) << c.width << "x" << c.height;
    }

    ComPtr<ID2D1Bitmap> full;
    ASSERT_EQ(S_OK, LoadScaledBitmapFromFile(target.Target(), path.c_str(), full.Out()));
    EXPECT_EQ(400u, full->GetPixelSize().width); // 96 DPI: DIPs are pixels
    target.Target()->BeginDraw();
    target.Target()->Clear(D2D1::ColorF(0, 0));
    target.Target()->DrawBitmap(full.Get());
    // The drawing calls return no result of their own; an error in any of them since BeginDraw is
    // reported here, so this must be checked before the pixels are trusted.
    ASSERT_EQ(S_OK, target.Target()->EndDraw());
    EXPECT_EQ(0xFFFF0000u, target.Pixel(10, 10));
    // The colours meet at x = 200. The samples at 190 and 210 stand ten pixels to either side,
    // where smoothing at the edge cannot reach them.
    EXPECT_EQ(0xFFFF0000u, target.Pixel(190, 290));
    EXPECT_EQ(0xFF0000FFu, target.Pixel(210, 10));
    EXPECT_EQ(0xFF0000FFu, target.Pixel(399, 299));
    DeleteFileW(path.c_str());
}

// A caller may keep an older bitmap in the variable it passes, so a failed load must neither clear
// nor overwrite it.
TEST_F(GraphicsFactories, BrokenInputsLeaveTheOutPointerAsItWas)
{
    BitmapTarget target;
    ASSERT_EQ(S_OK, target.Create(16, 16));
    ID2D1Bitmap* const untouched = reinterpret_cast<ID2D1Bitmap*>(0x1234);

    ID2D1Bitmap* bitmap = untouched;
    const std::wstring missing = TemporaryFilePath(L"veltrix-no-such-file.png");
    // This is the HRESULT form of ERROR_FILE_NOT_FOUND. The cast is needed because the literal is
    // unsigned while HRESULT is signed.
    EXPECT_EQ(static_cast<HRESULT>(0x80070002), LoadBitmapFromFile(target.Target(), missing.c_str(), 0, 0, &bitmap));
    EXPECT_EQ(untouched, bitmap);

    const std::wstring text = TemporaryFilePath(L"veltrix-not-an-image.png");
    const char body[] = "this is not an image, just some text";
    // sizeof counts the terminating zero too, so the file holds the text and one zero byte.
    ASSERT_TRUE(testsupport::WriteBytes(text, std::string(body, sizeof(body))));
    // The code is WINCODEC_ERR_COMPONENTNOTFOUND: no decoder recognises the content, whatever the
    // .png ending of the name promises.
    EXPECT_EQ(static_cast<HRESULT>(0x88982F50), LoadScaledBitmapFromFile(target.Target(), text.c_str(), &bitmap));
    EXPECT_EQ(untouched, bitmap);
    DeleteFileW(text.c_str());

    // The first call names an identifier that is absent. The second uses 101, which exists under
    // the type "PNG", so the lookup has to match type and identifier together.
    EXPECT_EQ(E_FAIL, LoadScaledBitmapFromResource(target.Target(), 999, L"PNG", &bitmap));
    EXPECT_EQ(E_FAIL, LoadScaledBitmapFromResource(target.Target(), 101, L"JPG", &bitmap));
    EXPECT_EQ(untouched, bitmap);
}

TEST_F(GraphicsFactories, LoadsAPngResourceOfTheProgram)
{
    BitmapTarget target;
    ASSERT_EQ(S_OK, target.Create(16, 16));
    ComPtr<ID2D1Bitmap> bitmap;
    ASSERT_EQ(S_OK, LoadScaledBitmapFromResource(target.Target(), 101, L"PNG", bitmap.Out()));
    EXPECT_EQ(6u, bitmap->GetPixelSize().width);
    EXPECT_EQ(4u, bitmap->GetPixelSize().height);
    target.Target()->BeginDraw();
    target.Target()->Clear(D2D1::ColorF(0, 0));
    // Without a destination rectangle the 6 x 4 picture lands at the top left corner. Pixel (3, 2)
    // is therefore inside it, while (10, 10) keeps the transparent clear colour.
    target.Target()->DrawBitmap(bitmap.Get());
    ASSERT_EQ(S_OK, target.Target()->EndDraw());
    EXPECT_EQ(0xFF00FF00u, target.Pixel(3, 2));
    EXPECT_EQ(0x00000000u, target.Pixel(10, 10));
}

TEST_F(GraphicsFactories, EveryFontFamilyTheProgramNamesLaysOutText)
{
    ComPtr<IDWriteFactory> dwrite;
    ASSERT_EQ(S_OK, GetDWriteFactory(dwrite.Out()));
    const wchar_t* const families[] = {L"Calibri",      L"Arial",  L"Microsoft Sans Serif",
                                       L"MS Shell Dlg", L"Tahoma", L"\x5B8B\x4F53"};
    for (const wchar_t* family : families) {
        ComPtr<IDWriteTextFormat> format;
        ComPtr<IDWriteTextLayout> layout;
        ASSERT_EQ(S_OK, dwrite->CreateTextFormat(family, nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                                 DWRITE_FONT_STRETCH_NORMAL, 11.0f, L"en-us", format.Out()));
        // The 8 is the number of characters in "00:00:00"; DirectWrite takes a length and does not
        // look for a terminator.
        ASSERT_EQ(S_OK, dwrite->CreateTextLayout(L"00:00:00", 8, format.Get(), 500.0f, 100.0f, layout.Out()));
        DWRITE_TEXT_METRICS metrics = {};
        ASSERT_EQ(S_OK, layout->GetMetrics(&metrics)) << static_cast<const void*>(family);
        // Low floors and not exact sizes, so they hold for different faces: 30 units over eight
        // characters is less than 4 per character at a font size of 11.
        EXPECT_GT(metrics.width, 30.0f);
        EXPECT_GT(metrics.height, 8.0f);
    }
}

// The controls' resource threads make their text formats with the system font collection at
// the same moment. Each format must hold the collection: one that is short of a reference is
// freed by the release of the other formats while the last one still uses it.
TEST_F(GraphicsFactories, TextFormatsMadeOnEightThreadsAtOnceEachHoldTheSystemFontCollection)
{
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<ComPtr<IDWriteTextFormat>> formats(kThreads);
    std::vector<HRESULT> results(kThreads, E_UNEXPECTED);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ComPtr<IDWriteFactory> dwrite;
            results[t] = GetDWriteFactory(dwrite.Out());
            // Counted before the result is looked at, so one failed factory cannot leave the other
            // threads spinning.
            ++ready;
            while (ready.load() < kThreads) {}
            if (SUCCEEDED(results[t]))
                results[t] =
                    dwrite->CreateTextFormat(L"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                             DWRITE_FONT_STRETCH_NORMAL, 11.0f, L"en-us", formats[t].Out());
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) ASSERT_EQ(S_OK, results[t]) << t;

    ComPtr<IDWriteFontCollection> collection;
    ASSERT_EQ(S_OK, formats[0]->GetFontCollection(collection.Out()));
    for (int t = 1; t < kThreads; ++t) {
        ComPtr<IDWriteFontCollection> other;
        ASSERT_EQ(S_OK, formats[t]->GetFontCollection(other.Out()));
        EXPECT_EQ(collection.Get(), other.Get()) << t;
    }
    // Eight formats and this test hold it (the factory may hold more).
    const ULONG held = collection->AddRef() - 1;
    // Gives back the reference taken just above. AddRef returns the count including the new
    // reference, hence the minus one there.
    collection->Release();
    EXPECT_GE(held, static_cast<ULONG>(kThreads + 1));
    // The test's own reference has to go as well, otherwise it would keep the collection alive and
    // hide a format that lacks its own.
    collection.Reset();

    // All but the last go; the last one still lays out text.
    for (int t = 0; t + 1 < kThreads; ++t) formats[t].Reset();
    ComPtr<IDWriteFactory> dwrite;
    ComPtr<IDWriteTextLayout> layout;
    ASSERT_EQ(S_OK, GetDWriteFactory(dwrite.Out()));
    ASSERT_EQ(S_OK,
              dwrite->CreateTextLayout(L"00:00:00", 8, formats[kThreads - 1].Get(), 500.0f, 100.0f, layout.Out()));
    DWRITE_TEXT_METRICS metrics = {};
    ASSERT_EQ(S_OK, layout->GetMetrics(&metrics));
    EXPECT_GT(metrics.width, 30.0f);
}
