// The camera layer's objects on their own: format blocks read by their type and size, the
// formats' frame rates, the frame callback object and the capture device's debugger lines.

#include "CaptureDeviceImpl.h"
#include "SampleGrabberCB.h"
#include "FormatInfo.h"
#include <camera/VideoFormat.h>

#include <framework/ComPtr.h>
#include <framework/ProcessObject.h>
#include <framework/SharedObject.h>
#include <filterbase/MediaType.h>

#include <gtest/gtest.h>

#include <dvdmedia.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// A video type whose format block is a VIDEOINFOHEADER or VIDEOINFOHEADER2 of
// width x height, cut to `length` bytes when that is given.
AM_MEDIA_TYPE* MakeType(const GUID& subtype, const GUID& formatType, LONG width, LONG height, ULONG length = 0)
{
    auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    std::memset(type, 0, sizeof(*type));
    type->majortype = MEDIATYPE_Video;
    type->subtype = subtype;
    type->formattype = formatType;
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = 32;
    if (formatType == FORMAT_VideoInfo2) {
        VIDEOINFOHEADER2 info = {};
        info.AvgTimePerFrame = 400000;
        info.dwPictAspectRatioX = 4;
        info.dwPictAspectRatioY = 3;
        info.bmiHeader = header;
        type->cbFormat = length ? length : sizeof(info);
        type->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(info)));
        std::memcpy(type->pbFormat, &info, sizeof(info));
    } else {
        VIDEOINFOHEADER info = {};
        info.AvgTimePerFrame = 400000;
        info.bmiHeader = header;
        type->cbFormat = length ? length : sizeof(info);
        type->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(info)));
        std::memcpy(type->pbFormat, &info, sizeof(info));
    }
    return type;
}

TaskMemory<LONGLONG> Intervals(std::initializer_list<LONGLONG> values)
{
    TaskMemory<LONGLONG> intervals(static_cast<LONGLONG*>(CoTaskMemAlloc(sizeof(LONGLONG) * values.size())));
    size_t i = 0;
    for (LONGLONG value : values) intervals.Get()[i++] = value;
    return intervals;
}

ComPtr<IFormatInfo> MakeFormat(AM_MEDIA_TYPE* type, std::initializer_list<LONGLONG> intervals)
{
    ComPtr<IFormatInfo> format;
    EXPECT_EQ(S_OK, SharedObject<FormatInfoImpl>::Create(format.Out(), DescribeMediaType(*type), type,
                                                         Intervals(intervals), static_cast<int>(intervals.size())));
    return format;
}

} // namespace

TEST(VideoFormat, HeadersAreReadAtTheOffsetOfTheirFormatType)
{
    struct Case
    {
        GUID formatType;
        ULONG length; // 0: the whole structure
        bool readable;
    };
    const Case cases[] = {
        {FORMAT_VideoInfo, 0, true},
        {FORMAT_VideoInfo2, 0, true},
        {FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER) - 1, false},
        {FORMAT_VideoInfo2, sizeof(VIDEOINFOHEADER2) - 1, false},
        // A VIDEOINFOHEADER2 block long enough for a VIDEOINFOHEADER is still not one.
        {FORMAT_VideoInfo2, sizeof(VIDEOINFOHEADER), false},
        {FORMAT_WaveFormatEx, 0, false},
    };
    for (const Case& entry : cases) {
        const GUID formatType = entry.formatType == FORMAT_WaveFormatEx ? FORMAT_VideoInfo : entry.formatType;
        AM_MEDIA_TYPE* type = MakeType(MEDIASUBTYPE_RGB32, formatType, 640, 480, entry.length);
        type->formattype = entry.formatType;
        const BITMAPINFOHEADER* header = VideoBitmapHeader(*type);
        VIDEOINFOHEADER storage;
        const VIDEOINFOHEADER* info = AsVideoInfoHeader(*type, storage);
        if (entry.readable) {
            ASSERT_NE(nullptr, header);
            EXPECT_EQ(640, header->biWidth);
            EXPECT_EQ(480, header->biHeight);
            ASSERT_NE(nullptr, info);
            EXPECT_EQ(640, info->bmiHeader.biWidth);
            EXPECT_EQ(400000, info->AvgTimePerFrame);
            EXPECT_EQ(400000, *VideoAvgTimePerFrame(*type));
        } else {
            EXPECT_EQ(nullptr, header);
            EXPECT_EQ(nullptr, info);
            EXPECT_EQ(nullptr, VideoAvgTimePerFrame(*type));
        }
        filterbase::DeleteMediaType(type);
    }
}

TEST(VideoFormat, DescriptionsNameTheSubtypeAndTheRealSize)
{
    struct Case
    {
        GUID subtype;
        GUID formatType;
        const wchar_t* text;
    };
    const Case cases[] = {
        {MEDIASUBTYPE_MJPG, FORMAT_VideoInfo, L"MJPG,1920 x 1080"},
        {MEDIASUBTYPE_MJPG, FORMAT_VideoInfo2, L"MJPG,1920 x 1080"},
        {MEDIASUBTYPE_YUY2, FORMAT_VideoInfo, L"YUY2,1920 x 1080"},
        {MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, L"RGB24,1920 x 1080"},
        {MEDIASUBTYPE_RGB32, FORMAT_VideoInfo2, L"RGB32,1920 x 1080"},
        {MEDIASUBTYPE_NV12, FORMAT_VideoInfo, L",1920 x 1080"},
    };
    for (const Case& entry : cases) {
        AM_MEDIA_TYPE* type = MakeType(entry.subtype, entry.formatType, 1920, 1080);
        EXPECT_EQ(entry.text, DescribeMediaType(*type));
        filterbase::DeleteMediaType(type);
    }
    // A block too short to hold its header gives no size; audio subtypes have no comma.
    AM_MEDIA_TYPE* shortBlock = MakeType(MEDIASUBTYPE_MJPG, FORMAT_VideoInfo2, 1920, 1080, 100);
    EXPECT_EQ(L"MJPG,", DescribeMediaType(*shortBlock));
    filterbase::DeleteMediaType(shortBlock);
    AM_MEDIA_TYPE audio = {};
    audio.majortype = MEDIATYPE_Audio;
    audio.subtype = MEDIASUBTYPE_PCM;
    EXPECT_EQ(L"PCM", DescribeMediaType(audio));
    audio.subtype = MEDIASUBTYPE_IEEE_FLOAT;
    EXPECT_EQ(L"IEEE_FLOAT", DescribeMediaType(audio));
}

TEST(FormatInfo, FrameRatesOfEachIntervalAndZeroForAnIntervalOfZero)
{
    ComPtr<IFormatInfo> format =
        MakeFormat(MakeType(MEDIASUBTYPE_MJPG, FORMAT_VideoInfo, 640, 480), {333333, 666666, 0, 400000});
    const int expected[] = {30, 15, 0, 25};
    for (int i = 0; i < 4; ++i) {
        int fps = -1;
        ASSERT_EQ(S_OK, format->GetFrameRate(i, &fps));
        EXPECT_EQ(expected[i], fps) << i;
    }
}

TEST(FormatInfo, SelectRateWritesTheFrameIntervalOfEitherHeader)
{
    for (const GUID& formatType : {FORMAT_VideoInfo, FORMAT_VideoInfo2}) {
        ComPtr<IFormatInfo> format = MakeFormat(MakeType(MEDIASUBTYPE_MJPG, formatType, 640, 480), {333333, 666666});
        ASSERT_EQ(S_OK, format->SelectRate(1));
        AM_MEDIA_TYPE* type = nullptr;
        ASSERT_EQ(S_OK, format->GetMediaType(&type));
        EXPECT_EQ(666666, *VideoAvgTimePerFrame(*type));
        // The header after the interval is untouched.
        EXPECT_EQ(640, VideoBitmapHeader(*type)->biWidth);
        filterbase::DeleteMediaType(type);
    }
    // A block too short for its header takes the index but nothing is written into it.
    ComPtr<IFormatInfo> truncated =
        MakeFormat(MakeType(MEDIASUBTYPE_MJPG, FORMAT_VideoInfo2, 640, 480, sizeof(VIDEOINFOHEADER)), {333333, 666666});
    EXPECT_EQ(S_OK, truncated->SelectRate(1));
    AM_MEDIA_TYPE* type = nullptr;
    ASSERT_EQ(S_OK, truncated->GetMediaType(&type));
    EXPECT_EQ(400000, reinterpret_cast<VIDEOINFOHEADER2*>(type->pbFormat)->AvgTimePerFrame);
    filterbase::DeleteMediaType(type);
}

namespace
{

class SampleRecorder : public IOrvelCamCallback
{
public:
    using InterfaceList = Interfaces<IOrvelCamCallback>;

    HRESULT STDMETHODCALLTYPE OnVideoFormat(GUID, const VIDEOINFOHEADER*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnAudioFormat(const WAVEFORMATEX*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, GUID majorType, GUID subtype, double time) override
    {
        calls.push_back({buffer, length, majorType, subtype, time});
        return result;
    }

    struct Call
    {
        BYTE* buffer;
        long length;
        GUID majorType;
        GUID subtype;
        double time;
    };
    std::vector<Call> calls;
    HRESULT result = S_OK;
};

} // namespace

TEST(SampleGrabberCallback, PassesFramesWithTheRecordedTypeAndTheClockTime)
{
    CoInitialize(nullptr);
    ProcessObject<CSampleGrabberCB> grabber;
    // The filters' references are counted for the owner's check; the last frees nothing.
    EXPECT_EQ(1u, grabber.AddRef());
    EXPECT_EQ(0u, grabber.Release());
    EXPECT_EQ(0, grabber.OutstandingReferences());
    EXPECT_EQ(E_POINTER, grabber.SetOwnerCallback(nullptr));
    ComPtr<IOrvelCamCallback> callback;
    ASSERT_EQ(S_OK, SharedObject<SampleRecorder>::Create(callback.Out()));
    auto* recorder = static_cast<SampleRecorder*>(callback.Get());
    ASSERT_EQ(S_OK, grabber.SetOwnerCallback(callback.Get()));

    // A VIDEOINFOHEADER2 block gives its size from its own header.
    AM_MEDIA_TYPE* type = MakeType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo2, 1280, 720);
    EXPECT_EQ(S_OK, grabber.SetMediaType(*type));
    EXPECT_EQ(1280, grabber.GrabberFormat().width);
    EXPECT_EQ(720, grabber.GrabberFormat().height);
    filterbase::DeleteMediaType(type);

    BYTE frame[16] = {};
    recorder->result = S_FALSE;
    EXPECT_EQ(S_FALSE, grabber.BufferCB(0.0, frame, sizeof(frame)));
    Sleep(2);
    EXPECT_EQ(S_FALSE, grabber.BufferCB(0.0, frame, sizeof(frame)));
    // A null buffer goes back to the filter without reaching the engine.
    EXPECT_EQ(E_POINTER, grabber.BufferCB(0.0, nullptr, 16));
    ASSERT_EQ(2u, recorder->calls.size());
    EXPECT_EQ(frame, recorder->calls[0].buffer);
    EXPECT_EQ(16, recorder->calls[0].length);
    EXPECT_EQ(MEDIATYPE_Video, recorder->calls[0].majorType);
    EXPECT_EQ(MEDIASUBTYPE_RGB32, recorder->calls[0].subtype);
    EXPECT_GT(recorder->calls[0].time, 0.0);
    EXPECT_GT(recorder->calls[1].time, recorder->calls[0].time);

    // A type whose block holds no header leaves the size at 0 x 0.
    AM_MEDIA_TYPE* bare = MakeType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, 1280, 720, 40);
    EXPECT_EQ(S_OK, grabber.SetMediaType(*bare));
    EXPECT_EQ(0, grabber.GrabberFormat().width);
    EXPECT_EQ(0, grabber.GrabberFormat().height);
    filterbase::DeleteMediaType(bare);

    {
        const ComPtr<ISampleGrabberCB> self(&grabber);
        ComPtr<IOrvelCamCallback> other;
        EXPECT_EQ(E_NOINTERFACE, self.As(other));
        EXPECT_FALSE(other);
    }
    EXPECT_EQ(0, grabber.OutstandingReferences());

    // Shutdown lets go of the engine's callback, once.
    grabber.Shutdown();
    grabber.Shutdown();
    EXPECT_EQ(0u, callback.Detach()->Release());
}

TEST(CaptureDevice, FailureLinesCarryTheResultInSignedDecimalAfterErrorTexts)
{
    struct Case
    {
        const char* method;
        const char* text;
        HRESULT hr;
        const char* line;
    };
    const Case cases[] = {
        {"CCpatureDevice::InitCapFilters", "Cannot instantiate graph builder", E_FAIL,
         " *** CCpatureDevice::InitCapFilters Cannot instantiate graph builder \n"},
        {"CCpatureDevice::InitCapFilters", "Cannot create video capture filter.Error = ", E_FAIL,
         " *** CCpatureDevice::InitCapFilters Cannot create video capture filter.Error =  -2147467259 \n"},
        {"CCpatureDevice::BuildPreviewGraph", "Can't Add grabber , Error=", E_OUTOFMEMORY,
         " *** CCpatureDevice::BuildPreviewGraph Can't Add grabber , Error= -2147024882 \n"},
        {"CCpatureDevice::StartPreview", " Cannot run preview graph,Error:", E_NOINTERFACE,
         " *** CCpatureDevice::StartPreview  Cannot run preview graph,Error: -2147467262 \n"},
        {"CCpatureDevice::BuildPreviewGraph", "This graph cannot preview!, Error=", S_FALSE,
         " *** CCpatureDevice::BuildPreviewGraph This graph cannot preview!, Error= 1 \n"},
    };
    for (const Case& entry : cases) {
        char line[512];
        const int length = FormatCaptureFailure(line, sizeof(line), entry.method, entry.text, entry.hr);
        EXPECT_STREQ(entry.line, line);
        EXPECT_EQ(static_cast<int>(std::strlen(entry.line)), length);
    }
    // A line longer than the buffer is cut, never overrun.
    char small[16];
    std::memset(small, 'x', sizeof(small));
    EXPECT_EQ(15, FormatCaptureFailure(small, sizeof(small), "CCpatureDevice::StopPreview", "text", S_OK));
    EXPECT_EQ('\0', small[15]);
}
