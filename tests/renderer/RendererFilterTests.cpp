// COvVideoRenderer in process: media type checks, the bitmap header it keeps, the frames it
// hands to the callback, its control interface and its COM identity.

#include <renderer/OvVideoRenderer.h>
#include "RendererTestSupport.h"
#include "TestPushSource.h"

#include <filterbase/DirectShowIds.h>
#include <filterbase/MediaType.h>

#include <dvdmedia.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

using filterbase::MediaType;
using renderertest::ComScope;
using renderertest::FrameRecorder;
using testfilters::MakeVideoType;

namespace
{

// A renderer made by its creation function, held through its IBaseFilter.
class RendererUnderTest
{
public:
    RendererUnderTest()
    {
        HRESULT hr = E_FAIL;
        filterbase::UnknownBase* object = COvVideoRenderer::CreateInstance(nullptr, &hr);
        EXPECT_HRESULT_SUCCEEDED(hr);
        EXPECT_NE(object, nullptr);
        if (!object) return;
        m_filter = static_cast<COvVideoRenderer*>(object);
        object->NonDelegatingQueryInterface(IID_IBaseFilter, m_base.Out());
        m_base.As(m_control);
    }

    COvVideoRenderer* operator->() const { return m_filter; }
    const ComPtr<IBaseFilter>& Base() const { return m_base; }
    IVideoRendererControl* Control() const { return m_control.Get(); }
    void Release()
    {
        m_control.Reset();
        m_base.Reset();
        m_filter = nullptr;
    }

private:
    COvVideoRenderer* m_filter = nullptr;
    ComPtr<IBaseFilter> m_base;
    ComPtr<IVideoRendererControl> m_control;
};

// Samples from the platform's memory allocator.
class SamplePool
{
public:
    explicit SamplePool(LONG bytes)
    {
        HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                      m_allocator.Out());
        EXPECT_HRESULT_SUCCEEDED(hr);
        if (FAILED(hr)) return;
        ALLOCATOR_PROPERTIES request = {1, bytes, 1, 0};
        ALLOCATOR_PROPERTIES actual = {};
        EXPECT_HRESULT_SUCCEEDED(m_allocator->SetProperties(&request, &actual));
        EXPECT_HRESULT_SUCCEEDED(m_allocator->Commit());
    }
    ~SamplePool()
    {
        if (m_allocator) m_allocator->Decommit();
    }

    ComPtr<IMediaSample> Take(LONG actualLength)
    {
        ComPtr<IMediaSample> sample;
        EXPECT_HRESULT_SUCCEEDED(m_allocator->GetBuffer(sample.Out(), nullptr, nullptr, 0));
        if (sample) {
            EXPECT_HRESULT_SUCCEEDED(sample->SetActualDataLength(actualLength));
        }
        return sample;
    }

private:
    ComPtr<IMemAllocator> m_allocator;
};

MediaType Rgb32(LONG width, LONG height, const GUID& formatType = FORMAT_VideoInfo)
{
    return MakeVideoType(MEDIASUBTYPE_RGB32, formatType, width, height);
}

class RendererFilterTest : public ::testing::Test
{
protected:
    ComScope m_com;
    RendererUnderTest m_renderer;
};

// ---------------------------------------------------------------------------------------
// CheckMediaType

struct OfferCase
{
    const char* name;
    GUID major;
    GUID subtype;
    GUID formatType;
    HRESULT expected;
};

void PrintTo(const OfferCase& value, std::ostream* out)
{
    *out << value.name;
}

class CheckMediaTypeTest : public RendererFilterTest, public ::testing::WithParamInterface<OfferCase>
{
};

TEST_P(CheckMediaTypeTest, AcceptsOnlyRgb32VideoWithVideoInfoFormats)
{
    const OfferCase& offer = GetParam();
    MediaType type = MakeVideoType(offer.subtype, offer.formatType, 320, 240);
    type.majortype = offer.major;
    type.subtype = offer.subtype;
    type.formattype = offer.formatType;
    EXPECT_EQ(m_renderer->CheckMediaType(&type), offer.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Offers, CheckMediaTypeTest,
    ::testing::Values(OfferCase{"Rgb32VideoInfo", MEDIATYPE_Video, MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, S_OK},
                      OfferCase{"Rgb32VideoInfo2", MEDIATYPE_Video, MEDIASUBTYPE_RGB32, FORMAT_VideoInfo2, S_OK},
                      OfferCase{"Rgb32MpegVideo", MEDIATYPE_Video, MEDIASUBTYPE_RGB32, FORMAT_MPEGVideo, E_FAIL},
                      OfferCase{"Rgb32WaveFormat", MEDIATYPE_Video, MEDIASUBTYPE_RGB32, FORMAT_WaveFormatEx, E_FAIL},
                      OfferCase{"Rgb32NoFormatType", MEDIATYPE_Video, MEDIASUBTYPE_RGB32, GUID_NULL, E_FAIL},
                      OfferCase{"Yuy2", MEDIATYPE_Video, MEDIASUBTYPE_YUY2, FORMAT_VideoInfo, E_FAIL},
                      OfferCase{"Nv12", MEDIATYPE_Video, MEDIASUBTYPE_NV12, FORMAT_VideoInfo, E_FAIL},
                      OfferCase{"Rgb24", MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, E_FAIL},
                      OfferCase{"Mjpg", MEDIATYPE_Video, MEDIASUBTYPE_MJPG, FORMAT_VideoInfo2, E_FAIL},
                      OfferCase{"AnySubtype", MEDIATYPE_Video, GUID_NULL, FORMAT_VideoInfo, E_FAIL},
                      OfferCase{"Rgb32AsStream", MEDIATYPE_Stream, MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, E_FAIL}),
    [](const ::testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

TEST_F(RendererFilterTest, CheckMediaTypeOfNullIsEPointer)
{
    EXPECT_EQ(m_renderer->CheckMediaType(nullptr), E_POINTER);
}

TEST_F(RendererFilterTest, CheckMediaTypeDoesNotLookAtTheFormatBlock)
{
    MediaType type = Rgb32(320, 240);
    type.SetFormat(nullptr, 0);
    EXPECT_EQ(m_renderer->CheckMediaType(&type), S_OK);
}

// ---------------------------------------------------------------------------------------
// SetMediaType and the frame length it yields

// The frame length the renderer hands over for its current type (0: sample dropped).
LONG HandedLength(RendererUnderTest& renderer, LONG sampleBytes)
{
    FrameRecorder recorder;
    renderer.Control()->SetCallback(&recorder);
    SamplePool pool(sampleBytes);
    ComPtr<IMediaSample> sample = pool.Take(sampleBytes);
    const HRESULT hr = renderer->DoRenderSample(sample.Get());
    renderer.Control()->SetCallback(nullptr);
    const auto frames = recorder.Frames();
    if (frames.empty()) {
        EXPECT_EQ(hr, S_FALSE);
        return 0;
    }
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(frames.size(), 1u);
    return frames.front().length;
}

TEST_F(RendererFilterTest, VideoInfoHeaderIsReadAt48Bytes)
{
    MediaType type = Rgb32(640, 480);
    ASSERT_EQ(m_renderer->SetMediaType(&type), S_OK);
    EXPECT_EQ(HandedLength(m_renderer, 640 * 480 * 4), 640 * 480 * 4);
}

TEST_F(RendererFilterTest, VideoInfo2HeaderIsReadAt72Bytes)
{
    MediaType type = Rgb32(640, 480, FORMAT_VideoInfo2);
    // Bytes 48 to 88 of the block look like a 16 x 16 header: reading there would hand
    // over 1024 bytes.
    auto* info = reinterpret_cast<VIDEOINFOHEADER2*>(type.pbFormat);
    info->dwInterlaceFlags = sizeof(BITMAPINFOHEADER);
    info->dwCopyProtectFlags = 16;
    info->dwPictAspectRatioX = 16;
    ASSERT_EQ(m_renderer->SetMediaType(&type), S_OK);
    EXPECT_EQ(HandedLength(m_renderer, 640 * 480 * 4), 640 * 480 * 4);
}

struct RefusedFormatCase
{
    const char* name;
    GUID formatType;
    ULONG formatLength; // the block is cut to this length (0: no block at all)
    DWORD headerSize;
};

void PrintTo(const RefusedFormatCase& value, std::ostream* out)
{
    *out << value.name;
}

class RefusedFormatTest : public RendererFilterTest, public ::testing::WithParamInterface<RefusedFormatCase>
{
};

TEST_P(RefusedFormatTest, IsInvalidArgAndKeepsThePreviousHeader)
{
    const RefusedFormatCase& refused = GetParam();
    MediaType good = Rgb32(320, 240);
    ASSERT_EQ(m_renderer->SetMediaType(&good), S_OK);

    const GUID sourceFormat = refused.formatType == FORMAT_VideoInfo2 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo;
    MediaType bad = Rgb32(640, 480, sourceFormat);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(bad.pbFormat + (sourceFormat == FORMAT_VideoInfo2
                                                                           ? offsetof(VIDEOINFOHEADER2, bmiHeader)
                                                                           : offsetof(VIDEOINFOHEADER, bmiHeader)));
    header->biSize = refused.headerSize;
    bad.formattype = refused.formatType;
    if (refused.formatLength == 0) {
        bad.SetFormat(nullptr, 0);
    } else {
        bad.cbFormat = refused.formatLength;
    }
    EXPECT_EQ(m_renderer->SetMediaType(&bad), E_INVALIDARG);

    // The refused type is the one kept; the frames still follow the last good header.
    AM_MEDIA_TYPE kept = {};
    ASSERT_EQ(m_renderer.Control()->GetConnectedMediaType(&kept), S_OK);
    EXPECT_EQ(kept.formattype, refused.formatType);
    EXPECT_EQ(kept.cbFormat, bad.FormatLength());
    filterbase::FreeMediaType(kept);
    EXPECT_EQ(HandedLength(m_renderer, 640 * 480 * 4), 320 * 240 * 4);
}

INSTANTIATE_TEST_SUITE_P(Formats, RefusedFormatTest,
                         ::testing::Values(RefusedFormatCase{"VideoInfoOneByteShort", FORMAT_VideoInfo, 87, 40},
                                           RefusedFormatCase{"VideoInfoHeaderOnlyHalf", FORMAT_VideoInfo, 60, 40},
                                           RefusedFormatCase{"VideoInfo2OneByteShort", FORMAT_VideoInfo2, 111, 40},
                                           RefusedFormatCase{"VideoInfo2AsLongAsVideoInfo", FORMAT_VideoInfo2, 88, 40},
                                           RefusedFormatCase{"VideoInfoWithoutBlock", FORMAT_VideoInfo, 0, 40},
                                           RefusedFormatCase{"VideoInfo2WithoutBlock", FORMAT_VideoInfo2, 0, 40},
                                           RefusedFormatCase{"HeaderSize44", FORMAT_VideoInfo, 88, 44},
                                           RefusedFormatCase{"HeaderSize0", FORMAT_VideoInfo2, 112, 0},
                                           RefusedFormatCase{"MpegVideoFormat", FORMAT_MPEGVideo, 88, 40}),
                         [](const ::testing::TestParamInfo<RefusedFormatCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(RendererFilterTest, SetMediaTypeOfNullIsEPointer)
{
    EXPECT_EQ(m_renderer->SetMediaType(nullptr), E_POINTER);
}

TEST_F(RendererFilterTest, FormatBlockOfExactLengthIsTaken)
{
    MediaType type = Rgb32(64, 48);
    ASSERT_EQ(type.cbFormat, 88u);
    EXPECT_EQ(m_renderer->SetMediaType(&type), S_OK);
    MediaType type2 = Rgb32(64, 48, FORMAT_VideoInfo2);
    ASSERT_EQ(type2.cbFormat, 112u);
    EXPECT_EQ(m_renderer->SetMediaType(&type2), S_OK);
}

// ---------------------------------------------------------------------------------------
// DoRenderSample

struct FrameCase
{
    const char* name;
    LONG width;
    LONG height;
    LONG sampleLength;
    LONG handed; // 0: dropped
};

void PrintTo(const FrameCase& value, std::ostream* out)
{
    *out << value.name;
}

class FrameLengthTest : public RendererFilterTest, public ::testing::WithParamInterface<FrameCase>
{
};

TEST_P(FrameLengthTest, HandsOverWholeFramesOnly)
{
    const FrameCase& frame = GetParam();
    MediaType type = Rgb32(frame.width, frame.height);
    ASSERT_EQ(m_renderer->SetMediaType(&type), S_OK);

    FrameRecorder recorder;
    ASSERT_EQ(m_renderer.Control()->SetCallback(&recorder), S_OK);
    SamplePool pool(frame.sampleLength);
    ComPtr<IMediaSample> sample = pool.Take(frame.sampleLength);
    BYTE* pixels = nullptr;
    ASSERT_HRESULT_SUCCEEDED(sample->GetPointer(&pixels));
    for (LONG i = 0; i < frame.sampleLength; ++i) pixels[i] = static_cast<BYTE>(i * 7);

    const HRESULT hr = m_renderer->DoRenderSample(sample.Get());
    const auto frames = recorder.Frames();
    if (frame.handed == 0) {
        EXPECT_EQ(hr, S_FALSE);
        EXPECT_TRUE(frames.empty());
    } else {
        EXPECT_EQ(hr, S_OK);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].length, frame.handed);
        EXPECT_EQ(frames[0].sampleTime, 0.0);
        // The sample's own buffer, as it is.
        EXPECT_EQ(recorder.LastBuffer(), pixels);
        EXPECT_EQ(std::memcmp(frames[0].bytes.data(), pixels, static_cast<size_t>(frame.handed)), 0);
    }
    m_renderer.Control()->SetCallback(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameLengthTest,
    ::testing::Values(FrameCase{"FullHd", 1920, 1080, 8294400, 8294400},
                      FrameCase{"FullHdTopDown", 1920, -1080, 8294400, 8294400},
                      FrameCase{"FullHdOneByteShort", 1920, 1080, 8294399, 0},
                      FrameCase{"FullHdOneRowShort", 1920, 1080, 8294400 - 7680, 0},
                      FrameCase{"LongerSampleGivesFrameLength", 64, 48, 64 * 48 * 4 + 100, 64 * 48 * 4},
                      FrameCase{"SizeOverflowsLong", 0x20000000, 2, 4096, 0},
                      FrameCase{"SizeOverflowsUnsigned", 0x40000000, 0x40000000, 4096, 0},
                      FrameCase{"MostNegativeHeight", 2, -2147483647 - 1, 4096, 0},
                      FrameCase{"NegativeWidth", -64, 48, 64 * 48 * 4, 0}, FrameCase{"ZeroWidth", 0, 48, 4096, 0}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST_F(RendererFilterTest, WithoutCallbackEverySampleIsRenderedAsOk)
{
    MediaType type = Rgb32(64, 48);
    ASSERT_EQ(m_renderer->SetMediaType(&type), S_OK);
    SamplePool pool(64 * 48 * 4);
    // Even a short one: nothing reads it.
    EXPECT_EQ(m_renderer->DoRenderSample(pool.Take(64 * 48 * 4).Get()), S_OK);
    EXPECT_EQ(m_renderer->DoRenderSample(pool.Take(10).Get()), S_OK);
}

TEST_F(RendererFilterTest, CallbackResultIsReturned)
{
    MediaType type = Rgb32(64, 48);
    ASSERT_EQ(m_renderer->SetMediaType(&type), S_OK);
    FrameRecorder recorder;
    recorder.SetResult(E_ABORT);
    m_renderer.Control()->SetCallback(&recorder);
    SamplePool pool(64 * 48 * 4);
    EXPECT_EQ(m_renderer->DoRenderSample(pool.Take(64 * 48 * 4).Get()), E_ABORT);
    EXPECT_EQ(recorder.Count(), 1u);
    m_renderer.Control()->SetCallback(nullptr);
}

TEST_F(RendererFilterTest, NullSampleIsEPointer)
{
    EXPECT_EQ(m_renderer->DoRenderSample(nullptr), E_POINTER);
}

// ---------------------------------------------------------------------------------------
// IVideoRendererControl

TEST_F(RendererFilterTest, SetCallbackKeepsOneReferenceAndReleasesTheOldOne)
{
    FrameRecorder first;
    FrameRecorder second;
    IVideoRendererControl* control = m_renderer.Control();

    ASSERT_EQ(control->SetCallback(&first), S_OK);
    EXPECT_EQ(first.OutstandingReferences(), 1);
    ASSERT_EQ(control->SetCallback(&second), S_OK);
    EXPECT_EQ(first.OutstandingReferences(), 0);
    EXPECT_EQ(second.OutstandingReferences(), 1);
    ASSERT_EQ(control->SetCallback(nullptr), S_OK);
    EXPECT_EQ(second.OutstandingReferences(), 0);

    // Null switches delivery off.
    MediaType type = Rgb32(64, 48);
    ASSERT_EQ(m_renderer->SetMediaType(&type), S_OK);
    SamplePool pool(64 * 48 * 4);
    EXPECT_EQ(m_renderer->DoRenderSample(pool.Take(64 * 48 * 4).Get()), S_OK);
    EXPECT_EQ(second.Count(), 0u);

    // The filter lets go of its callback when it goes.
    ASSERT_EQ(control->SetCallback(&first), S_OK);
    EXPECT_EQ(first.OutstandingReferences(), 1);
    m_renderer.Release();
    EXPECT_EQ(first.OutstandingReferences(), 0);
}

TEST_F(RendererFilterTest, SetWindowRefusesNonWindowsAndKeepsTheOldOne)
{
    renderertest::PreviewWindow window;
    ASSERT_TRUE(window.IsCreated());
    ASSERT_FALSE(window.IsShown());
    IVideoRendererControl* control = m_renderer.Control();

    EXPECT_EQ(control->SetWindow(window.Handle()), S_OK);
    EXPECT_EQ(control->SetWindow(reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7FFF1234))), E_INVALIDARG);
    EXPECT_EQ(control->SetWindow(nullptr), E_INVALIDARG);

    // Streaming shows the window that was kept.
    EXPECT_EQ(m_renderer->StartStreaming(), S_OK);
    EXPECT_TRUE(window.WaitUntilShown());
}

TEST_F(RendererFilterTest, StartStreamingWithoutWindowSucceeds)
{
    EXPECT_EQ(m_renderer->StartStreaming(), S_OK);
}

TEST_F(RendererFilterTest, ReservedSlots)
{
    EXPECT_EQ(m_renderer.Control()->Reserved1(5), E_NOTIMPL);
    EXPECT_EQ(m_renderer.Control()->Reserved2(), S_OK);
}

TEST_F(RendererFilterTest, GetConnectedMediaTypeIsADeepCopy)
{
    MediaType type = Rgb32(320, 240, FORMAT_VideoInfo2);
    ASSERT_EQ(m_renderer->SetMediaType(&type), S_OK);

    AM_MEDIA_TYPE copy = {};
    ASSERT_EQ(m_renderer.Control()->GetConnectedMediaType(&copy), S_OK);
    EXPECT_TRUE(type.Equals(copy));
    ASSERT_NE(copy.pbFormat, nullptr);
    EXPECT_NE(copy.pbFormat, type.pbFormat);

    // A second call into the same structure replaces the caller's block.
    MediaType other = Rgb32(64, 48);
    ASSERT_EQ(m_renderer->SetMediaType(&other), S_OK);
    ASSERT_EQ(m_renderer.Control()->GetConnectedMediaType(&copy), S_OK);
    EXPECT_TRUE(other.Equals(copy));
    filterbase::FreeMediaType(copy);

    EXPECT_EQ(m_renderer.Control()->GetConnectedMediaType(nullptr), E_POINTER);
}

TEST_F(RendererFilterTest, GetConnectedMediaTypeBeforeAnyTypeIsEmpty)
{
    AM_MEDIA_TYPE copy = {};
    ASSERT_EQ(m_renderer.Control()->GetConnectedMediaType(&copy), S_OK);
    EXPECT_EQ(copy.majortype, GUID_NULL);
    EXPECT_EQ(copy.pbFormat, nullptr);
    EXPECT_EQ(copy.cbFormat, 0u);
}

// ---------------------------------------------------------------------------------------
// COM identity and the filter's interfaces

TEST(RendererAggregationTest, EmbeddedInterfacePassesItsUnknownCallsToTheOwner)
{
    ComScope com;
    // An outer object aggregating the renderer: counts its own references.
    testsupport::OuterUnknown outer;
    HRESULT hr = E_FAIL;
    filterbase::UnknownBase* inner = COvVideoRenderer::CreateInstance(&outer, &hr);
    ASSERT_HRESULT_SUCCEEDED(hr);
    ASSERT_NE(inner, nullptr);
    inner->NonDelegatingAddRef();
    outer.SetInner(inner->NonDelegatingUnknown());

    ComPtr<IVideoRendererControl> control;
    ASSERT_EQ(ComPtr<IUnknown>(&outer).As(control), S_OK);
    ASSERT_TRUE(control);
    EXPECT_EQ(outer.OutstandingReferences(), 2);

    ComPtr<IUnknown> identity;
    ASSERT_EQ(control.As(identity), S_OK);
    EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&outer));
    identity.Reset();

    control->AddRef();
    EXPECT_EQ(outer.OutstandingReferences(), 3);
    control->Release();
    EXPECT_EQ(outer.OutstandingReferences(), 2);

    // The filter's own interfaces delegate the same way.
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(control.As(filter), S_OK);
    EXPECT_EQ(outer.OutstandingReferences(), 3);
    filter.Reset();
    control.Reset();
    EXPECT_EQ(outer.OutstandingReferences(), 1);

    outer.SetInner(nullptr);
    inner->NonDelegatingRelease();
}

TEST_F(RendererFilterTest, AnswersTheFilterInterfacesWithOneIdentity)
{
    const ComPtr<IBaseFilter>& base = m_renderer.Base();
    const IID answered[] = {IID_IBaseFilter,   IID_IMediaFilter,    IID_IPersist,
                            IID_IQualProp,     IID_IQualityControl, IID_IAMFilterMiscFlags,
                            IID_IMediaSeeking, IID_IMediaPosition,  IID_IVideoRendererControl};
    ComPtr<IUnknown> identity;
    ASSERT_EQ(base.As(identity), S_OK);
    for (const IID& iid : answered) {
        // The interface is a value of the table: a query by its IID.
        ComPtr<IUnknown> answer;
        ASSERT_EQ(base->QueryInterface(iid, answer.Out()), S_OK);
        ComPtr<IUnknown> again;
        ASSERT_EQ(answer.As(again), S_OK);
        EXPECT_EQ(again.Get(), identity.Get());
    }
    ComPtr<IMemInputPin> none;
    EXPECT_EQ(base.As(none), E_NOINTERFACE);
    EXPECT_EQ(none.Get(), nullptr);

    ComPtr<IAMFilterMiscFlags> flags;
    ASSERT_HRESULT_SUCCEEDED(base.As(flags));
    EXPECT_EQ(flags->GetMiscFlags(), static_cast<ULONG>(AM_FILTER_MISC_FLAGS_IS_RENDERER));

    CLSID clsid = {};
    ASSERT_EQ(base->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_OvVideoRenderer);

    FILTER_INFO info = {};
    ASSERT_EQ(base->QueryFilterInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"ORVL Video Render For Veltrix Pro");
    EXPECT_EQ(info.pGraph, nullptr);
}

TEST_F(RendererFilterTest, HasOneInputPinNamedInput)
{
    const ComPtr<IBaseFilter>& base = m_renderer.Base();
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(base->EnumPins(pins.Out()), S_OK);
    IPin* found[2] = {};
    ULONG fetched = 0;
    EXPECT_EQ(pins->Next(2, found, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    ComPtr<IPin> pin;
    pin.Attach(found[0]);

    PIN_INFO info = {};
    ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"Input");
    EXPECT_EQ(info.dir, PINDIR_INPUT);
    EXPECT_EQ(info.pFilter, base.Get());
    if (info.pFilter) info.pFilter->Release();

    LPWSTR id = nullptr;
    ASSERT_EQ(pin->QueryId(&id), S_OK);
    EXPECT_STREQ(id, L"Input");
    CoTaskMemFree(id);

    ComPtr<IPin> byName;
    ASSERT_EQ(base->FindPin(L"Input", byName.Out()), S_OK);
    EXPECT_EQ(byName.Get(), pin.Get());
    EXPECT_EQ(base->FindPin(L"In", byName.Out()), VFW_E_NOT_FOUND);

    ComPtr<IMemInputPin> memInput;
    EXPECT_EQ(pin.As(memInput), S_OK);
    ComPtr<IMemAllocator> allocator;
    EXPECT_EQ(memInput->GetAllocator(allocator.Out()), S_OK);
    EXPECT_NE(allocator.Get(), nullptr);

    // No preferred types: the upstream pin proposes.
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(pin->EnumMediaTypes(types.Out()), S_OK);
    AM_MEDIA_TYPE* type = nullptr;
    EXPECT_EQ(types->Next(1, &type, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    MediaType rgb = Rgb32(64, 48);
    MediaType yuy2 = MakeVideoType(MEDIASUBTYPE_YUY2, FORMAT_VideoInfo, 64, 48);
    EXPECT_EQ(pin->QueryAccept(&rgb), S_OK);
    EXPECT_EQ(pin->QueryAccept(&yuy2), S_FALSE);

    ComPtr<IPin> peer;
    EXPECT_EQ(pin->ConnectedTo(peer.Out()), VFW_E_NOT_CONNECTED);
    AM_MEDIA_TYPE connected = {};
    EXPECT_EQ(pin->ConnectionMediaType(&connected), VFW_E_NOT_CONNECTED);
    ComPtr<IQualProp> quality;
    EXPECT_EQ(base.As(quality), S_OK);
    int drawn = -1;
    EXPECT_EQ(quality->get_FramesDrawn(&drawn), S_OK);
    EXPECT_EQ(drawn, 0);
}

TEST_F(RendererFilterTest, PinEnumeratorSkipsOnlyWithinThePins)
{
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(m_renderer.Base()->EnumPins(pins.Out()), S_OK);
    // Past the end: nothing moves.
    EXPECT_EQ(pins->Skip(2), S_FALSE);
    ComPtr<IPin> pin;
    EXPECT_EQ(pins->Next(1, pin.Out(), nullptr), S_OK);
    EXPECT_TRUE(pin);

    ASSERT_EQ(pins->Reset(), S_OK);
    EXPECT_EQ(pins->Skip(1), S_OK);
    EXPECT_EQ(pins->Skip(1), S_FALSE);
    EXPECT_EQ(pins->Next(1, pin.Out(), nullptr), S_FALSE);
    EXPECT_FALSE(pin);
    EXPECT_EQ(pins->Skip(0), S_OK);
}

TEST_F(RendererFilterTest, UnconnectedRendererCompletesItsPauseAtOnce)
{
    const ComPtr<IBaseFilter>& base = m_renderer.Base();
    FILTER_STATE state = State_Running;
    ASSERT_EQ(base->Pause(), S_OK);
    EXPECT_EQ(base->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Paused);
    ASSERT_EQ(base->Run(0), S_OK);
    EXPECT_EQ(base->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Running);
    ASSERT_EQ(base->Stop(), S_OK);
    EXPECT_EQ(base->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    EXPECT_EQ(base->GetState(0, nullptr), E_POINTER);
}

} // namespace
