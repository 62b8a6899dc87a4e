// The live engine's recording: the start with its limits and the writer's media types, the
// recording clock, the frame-writer thread, the microphone's samples and the stop.

#include <engines/DShowPreview.h>

#include <drawing/MediaBufferLock.h>
#include <engines/AudioDevices.h>
#include <framework/ComPtr.h>
#include <framework/ModulePath.h>
#include <shell/Localization.h>
#include <shell/Log.h>

#include <mfapi.h>
#include <mferror.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{

// Compared in whole MiB: exactly 500 MiB is enough, one byte less counts as 499 and is refused.
constexpr ULONGLONG kMinimumFreeMiB = 500;
// Caps the rate of faster cameras, and serves the writer thread as the rate when none is known.
constexpr UINT32 kMaximumFrameRate = 30;
// The least spacing of two video samples, in 100 ns.
constexpr LONGLONG kFrameSpacing = 250000;
// The retry loop gives up once the width has come down to this value or below.
constexpr UINT32 kSmallestRetryWidth = 64;
// The furthest the pictures are held back behind their own clock to wait for the sound: a
// microphone that stops without a word (or whose error the reader keeps to itself) must not
// stop the pictures.
constexpr LONGLONG kLongestAudioWait = 10000000;

// The codec interface's keys, set as attributes of the output type.
const GUID kRateControlMode = {0x1C0608E9, 0x370C, 0x4710, {0x8A, 0x58, 0xCB, 0x61, 0x81, 0xC4, 0x24, 0x23}};
const GUID kQuality = {0xFCBF57A3, 0x7EA5, 0x4B0C, {0x96, 0x44, 0x69, 0xB4, 0x0C, 0x39, 0xC3, 0x91}};
const GUID kDefaultBPictureCount = {0x8D390AAC, 0xDC5C, 0x4200, {0xB5, 0x7F, 0x81, 0x4D, 0x04, 0xBA, 0xBA, 0xB2}};
const GUID kLowLatency = {0x9D3ECD55, 0x89E8, 0x490A, {0x97, 0x0A, 0x0C, 0x95, 0x48, 0xD5, 0xA5, 0x6E}};
// The colour converter DMO.
const CLSID kColorConvertDmo = {0x98230571, 0x0087, 0x4204, {0xB0, 0x20, 0x32, 0x82, 0x53, 0x8E, 0x57, 0xD3}};

// Reads a 64-bit time in one piece: exchanging 0 for 0 changes nothing and returns the value. In a
// 32-bit process a plain read could see half of another thread's update.
LONGLONG LoadTime(volatile LONGLONG* value)
{
    return InterlockedCompareExchange64(value, 0, 0);
}

void StoreTime(volatile LONGLONG* value, LONGLONG time)
{
    InterlockedExchange64(value, time);
}

// For the log, which takes narrow text. The length of -1 makes the size include the terminating
// zero, and the last resize takes it off again: "ab" needs 3 bytes and ends with a size of 2.
std::string ToAnsi(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
    out.resize(static_cast<size_t>(size - 1));
    return out;
}

// Keeps the trailing backslash, so that a file name can be appended directly. It is empty when the
// path cannot be read.
std::wstring ProgramFolder()
{
    std::wstring path;
    if (FAILED(GetModulePath(nullptr, path))) return std::wstring();
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// The localised text of a key; the key itself (the English text) when the tables lack it.
std::wstring LocalizedOrKey(const std::wstring& key)
{
    std::wstring text = GetLocalizedString(key);
    return text.empty() ? key : text;
}

// Also true for a folder, so a folder of that name makes UnusedPath go on to the next suffix.
bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A path in `folder` for `name` that names no file yet: "-2", "-3", ... before the extension.
std::wstring UnusedPath(const std::wstring& folder, std::wstring& name)
{
    std::wstring path = folder + L"\\" + name;
    // The name must contain a dot: without one, substr would be called with npos and throw.
    const size_t dot = name.find_last_of(L'.');
    const std::wstring stem = name.substr(0, dot);
    const std::wstring extension = name.substr(dot);
    for (int suffix = 2; FileExists(path) && suffix < 1000; ++suffix) {
        // The caller's name changes along with the path, because StartRecord shows it in the tip
        // and the label. With "a.mp4" and "a-2.mp4" present, both end as "a-3.mp4".
        name = stem + L"-" + std::to_wstring(suffix) + extension;
        path = folder + L"\\" + name;
    }
    return path;
}

// Copies the value in whatever type it is stored, so the packed size and rate need no unpacking. A
// key that is missing returns GetItem's error, which stops the building of the media type.
HRESULT CopyAttribute(IMFAttributes* from, IMFAttributes* to, REFGUID key)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    HRESULT hr = from->GetItem(key, &value);
    if (SUCCEEDED(hr)) hr = to->SetItem(key, value);
    PropVariantClear(&value);
    return hr;
}

} // namespace

// The recording lock, counted while held.
class DShowPreview::RecordLock
{
public:
    // The count goes up after the lock is taken and down before it is released, so it counts
    // holders and not threads that are still waiting. StopRecord logs it.
    explicit RecordLock(DShowPreview& engine) noexcept : m_engine(engine)
    {
        m_engine.m_critsecRecord.Lock();
        InterlockedIncrement(&m_engine.m_recordLockHolders);
    }
    ~RecordLock()
    {
        InterlockedDecrement(&m_engine.m_recordLockHolders);
        m_engine.m_critsecRecord.Unlock();
    }
    // A copy would lower the count and release the lock a second time.
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

private:
    DShowPreview& m_engine;
};

// No lock guards this, and the writer thread and the clock read it during a recording, so it has
// to be set while none runs.
void DShowPreview::SetRecordingEnvironment(const RecordingEnvironment& environment)
{
    m_recordingEnvironment = environment;
}

// The width goes both ways: it brings in the width to be limited and takes the result back. The
// leading :: is needed, as the plain name would find this method instead of the free function.
HRESULT DShowPreview::MaxWidthForEncodeScore(UINT32* width)
{
    if (!width) return E_POINTER;
    *width = ::MaxWidthForEncodeScore(static_cast<double>(m_videoEncodeScore), *width);
    return S_OK;
}

// The key is the English text itself, so a message without a translation is still readable.
// Without a dialog function nothing is shown.
void DShowPreview::ShowRecordMessage(const std::wstring& key)
{
    const std::wstring text = LocalizedOrKey(key);
    if (m_recordingEnvironment.messageDialog) m_recordingEnvironment.messageDialog(m_hwndOwner, text.c_str(), true);
}

// Takes back what StartRecord has set up so far. The writer goes first, so that it no longer holds
// the file open when the file is deleted. m_recording needs no reset, as it is set only at the
// very end of a successful start.
void DShowPreview::AbandonStart(const std::wstring& path)
{
    {
        RecordLock hold(*this);
        m_pWriter.Reset();
        m_audioStreamAdded = false;
    }
    m_drawDevice.SetRecordSize(0, 0);
    // The name named no file before this start.
    if (!path.empty()) DeleteFileW(path.c_str());
    NotifyOwner(kRecordingUnsupportedNotification, 0);
}

// Builds the file, the writer and its streams and switches m_recording on last, so the audio
// callback and the clock do not touch a half-built writer. No frame is written here: the next
// video frame starts the clock and the writer thread through RecordingClock.
HRESULT DShowPreview::StartRecord(const std::wstring& folder, int quality)
{
    // The stop moves the thread's handle to m_previousRecordThread, where the wait below finds it.
    if (m_recording) StopRecord();
    // The previous recording's writer thread ends at its next pass; it never runs beside this one.
    HANDLE previous = nullptr;
    {
        // The handle is taken out under the lock, but the wait happens outside it: the old thread
        // needs this same lock to finish its last pass, and waiting while holding it would never
        // end.
        RecordLock hold(*this);
        previous = m_previousRecordThread;
        m_previousRecordThread = nullptr;
    }
    if (previous) {
        WaitForSingleObject(previous, INFINITE);
        CloseHandle(previous);
    }

    const RecordingEnvironment& environment = m_recordingEnvironment;
    m_videoGate = true;
    // One decision for the file name, the video subtype, the limits and the audio format, which
    // have to fit together.
    const bool useH264 = environment.windows8OrLater();

    // "D:\Videos" gives "D:"; a path without a colon, such as a network share, is passed whole.
    const size_t colon = folder.find(L':');
    const std::wstring drive = colon == std::wstring::npos ? folder : folder.substr(0, colon + 1);
    ULONGLONG freeBytes = 0;
    // A query that fails does not stop the start; only a known shortage does.
    if (environment.freeSpace(drive.c_str(), &freeBytes) && freeBytes / (1ull << 20) < kMinimumFreeMiB) {
        ShowRecordMessage(L"There is not enough disk space. Please select a suitable disk.");
        NotifyOwner(kRecordingUnsupportedNotification, 0);
        return S_FALSE;
    }

    SYSTEMTIME now = {};
    environment.localTime(&now);
    std::wstring name = RecordFileName(now, useH264);
    const std::wstring path = UnusedPath(folder, name);

    {
        // Where no usable rate is known, m_frameRate keeps its value. That includes an interval
        // longer than a second, for which FrameRateOf gives 0.
        ScopedLock hold(m_critsecFrame);
        if (m_videoFormat && m_videoFormat->AvgTimePerFrame > 0) {
            const int rate = FrameRateOf(m_videoFormat->AvgTimePerFrame);
            if (rate > 0) m_frameRate = static_cast<UINT32>(rate);
        }
    }
    if (m_frameRate > kMaximumFrameRate) m_frameRate = kMaximumFrameRate;
    m_frameRateDenominator = 1;

    VideoOutput output = {useH264 ? MFVideoFormat_H264 : MFVideoFormat_WMV1, 0};

    ComPtr<IMFAttributes> attributes;
    HRESULT hr = MFCreateAttributes(attributes.Out(), 2);
    if (SUCCEEDED(hr)) hr = attributes->SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, TRUE);
    if (SUCCEEDED(hr)) hr = attributes->SetUINT32(MF_READWRITE_DISABLE_CONVERTERS, FALSE);
    if (SUCCEEDED(hr)) hr = attributes->SetGUID(MF_TRANSCODE_CONTAINERTYPE, MFTranscodeContainerType_MPEG4);
    // The attributes are optional for the writer, so a failure here loses the options and not the
    // recording.
    if (FAILED(hr)) attributes.Reset();

    {
        RecordLock hold(*this);
        if (m_pWriter) {
            m_pWriter.Reset();
            WriteLog("SafeRelease(&m_pWriter)");
        }
    }
    ComPtr<IMFSinkWriter> writer;
    bool hardware = true;
    hr = environment.createWriter(path.c_str(), attributes.Get(), writer.Out());
    // The second attempt passes no attributes and so does not ask for hardware transforms. The
    // limits below are told through this flag which kind of writer they deal with.
    if (FAILED(hr)) {
        WriteLog("Fail to create HW encode writer.");
        hardware = false;
        writer.Reset();
        hr = environment.createWriter(path.c_str(), nullptr, writer.Out());
    }
    if (SUCCEEDED(hr) && !writer) hr = E_FAIL;
    WriteLog("MFCreateSinkWriterFromURL hr = 0x%x", static_cast<unsigned>(hr));
    if (FAILED(hr)) {
        AbandonStart(path);
        return hr;
    }
    {
        RecordLock hold(*this);
        m_pWriter = writer;
    }

    // The size before the limits: the record size in force, the frame size when none is held.
    UINT32 frameWidth = 0;
    UINT32 frameHeight = 0;
    m_drawDevice.GetComposedFrame(&frameWidth, &frameHeight);
    m_recordWidth = frameWidth;
    m_recordHeight = frameHeight;

    // A template for the later steps: ConfigureVideoInput copies size, rate and interlace mode
    // from it, and a retry changes its size.
    ComPtr<IMFMediaType> inputType;
    hr = MFCreateMediaType(inputType.Out());
    if (SUCCEEDED(hr)) hr = inputType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    if (SUCCEEDED(hr)) hr = inputType->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
    if (SUCCEEDED(hr)) hr = MFSetAttributeSize(inputType.Get(), MF_MT_FRAME_SIZE, m_recordWidth, m_recordHeight);
    if (SUCCEEDED(hr)) hr = MFSetAttributeRatio(inputType.Get(), MF_MT_FRAME_RATE, m_frameRate, m_frameRateDenominator);
    if (SUCCEEDED(hr)) hr = inputType->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    if (SUCCEEDED(hr)) hr = inputType->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
    if (SUCCEEDED(hr)) hr = inputType->SetUINT32(MF_MT_FIXED_SIZE_SAMPLES, TRUE);

    RecordLimitsInput limitsInput;
    limitsInput.useH264 = useH264;
    limitsInput.hardwareWriter = hardware;
    limitsInput.graphicsScore = m_graphicsScore;
    limitsInput.videoEncodeScore = m_videoEncodeScore;
    limitsInput.quality = quality;
    limitsInput.frameWidth = frameWidth;
    limitsInput.frameHeight = frameHeight;
    limitsInput.recordWidth = m_recordWidth;
    limitsInput.recordHeight = m_recordHeight;
    const RecordLimits limits = ComputeRecordLimits(limitsInput);
    // Shown before the refusal is looked at, so that the messages of a refused start appear as
    // well.
    for (const std::wstring& message : limits.messages) {
        // The composed message localises its two fixed parts.
        const std::wstring prefix = L"The VideoEncodeScore is ";
        if (message.compare(0, prefix.size(), prefix) == 0) {
            const std::wstring middle = L".The supported resolution maximum width is ";
            const size_t at = message.find(middle);
            // Only the two fixed parts are looked up, since a text with numbers in it would match
            // no fixed key. The score is what stands between the end of the prefix and the start
            // of the middle part, the width what follows the middle part.
            const std::wstring text = LocalizedOrKey(prefix) + message.substr(prefix.size(), at - prefix.size()) +
                                      LocalizedOrKey(middle) + message.substr(at + middle.size());
            if (m_recordingEnvironment.messageDialog)
                m_recordingEnvironment.messageDialog(m_hwndOwner, text.c_str(), true);
        } else {
            ShowRecordMessage(message);
        }
    }
    if (limits.refused) {
        // No empty file stays behind.
        AbandonStart(path);
        return hr;
    }
    m_recordWidth = limits.width;
    m_recordHeight = limits.height;
    output.bitRate = limits.bitRate;

    if (SUCCEEDED(hr)) {
        if (m_recordWidth != 0 && m_recordHeight != 0) {
            hr = MFSetAttributeSize(inputType.Get(), MF_MT_FRAME_SIZE, m_recordWidth, m_recordHeight);
        }
        if (SUCCEEDED(hr)) hr = ConfigureVideoInput(output, inputType.Get(), &m_videoStreamIndex);
        // The retry replaces the writer and with it any stream added before, so the audio stream
        // can be added only after the video size is settled.
        if (FAILED(hr)) hr = RetryWithSmallerSize(output, inputType.Get(), path);
        // Held for the whole recording: the composed frames have the configured size.
        if (SUCCEEDED(hr)) hr = m_drawDevice.SetRecordSize(m_recordWidth, m_recordHeight);
    }

    // The previous recording's times must not reach this one: an old audio or video time would
    // shift the first samples.
    m_audioStreamAdded = false;
    InterlockedExchange(&m_audioLive, 0);
    StoreTime(&m_audioTime, 0);
    StoreTime(&m_videoTime, 0);
    AudioEnumerator* audio = GetAudioEnumerator();
    // Sound is optional. AddAudioStream reports nothing back, and if it fails the recording goes
    // on with pictures alone.
    if (SUCCEEDED(hr) && audio && audio->GetDeviceCount() > 0) AddAudioStream(useH264);

    // A sink writer takes no new streams once writing has begun, so both have to be in place by
    // now.
    if (SUCCEEDED(hr)) hr = m_pWriter ? m_pWriter->BeginWriting() : E_UNEXPECTED;
    if (FAILED(hr)) {
        AbandonStart(path);
        return hr;
    }

    m_recordPath = path;
    // Starting from 0, the owner gets its first time text when the clock reaches one second.
    m_lastRecordSecond = 0;
    {
        // Set together under the lock: once m_recording is seen, the next RecordingClock also
        // finds m_firstFrame and takes a new start time.
        RecordLock hold(*this);
        m_firstFrame = true;
        m_recording = true;
    }
    WriteLog("StartRecord. Path = %s", ToAnsi(path).c_str());
    // Title and file name are joined by a line feed; StopRecord finds the name again after the
    // last one.
    m_recordLabel = GetLocalizedString(kStartRecordingTip.titleKey) + L"\n" + name;
    SendTip(MakeTip(kStartRecordingTip, name));
    NotifyOwner(kRecordingStartedNotification, 1);
    return hr;
}

// Describes the encoded stream. Size, rate and interlace mode are copied from the input type, so
// the two ends of the encoder agree. The caller's pointer is written only on success, and the
// reference is then the caller's.
HRESULT DShowPreview::CreateOutputVideoType(const VideoOutput& output, IMFMediaType* inputType, IMFMediaType** type)
{
    ComPtr<IMFMediaType> created;
    HRESULT hr = MFCreateMediaType(created.Out());
    if (SUCCEEDED(hr)) hr = created->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    if (SUCCEEDED(hr)) hr = created->SetGUID(MF_MT_SUBTYPE, output.subtype);
    if (SUCCEEDED(hr)) hr = created->SetUINT32(MF_MT_AVG_BITRATE, output.bitRate);
    if (SUCCEEDED(hr)) hr = CopyAttribute(inputType, created.Get(), MF_MT_FRAME_SIZE);
    if (SUCCEEDED(hr)) hr = CopyAttribute(inputType, created.Get(), MF_MT_FRAME_RATE);
    if (SUCCEEDED(hr)) hr = CopyAttribute(inputType, created.Get(), MF_MT_INTERLACE_MODE);
    // The same test by which StartRecord chooses H.264, so these settings go with that output. The
    // FALSE declares that a frame may depend on others.
    if (SUCCEEDED(hr) && m_recordingEnvironment.windows8OrLater()) {
        hr = created->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, FALSE);
        if (SUCCEEDED(hr)) hr = created->SetUINT32(MF_MT_MPEG2_PROFILE, 77);
        if (SUCCEEDED(hr)) hr = created->SetUINT32(MF_MT_FIXED_SIZE_SAMPLES, TRUE);
        if (SUCCEEDED(hr)) hr = created->SetUINT32(MF_MT_VIDEO_NOMINAL_RANGE, MFNominalRange_0_255);
    }
    if (SUCCEEDED(hr)) hr = created->SetUINT32(kRateControlMode, 3);
    if (SUCCEEDED(hr)) hr = created->SetUINT32(kQuality, 76);
    // With no B pictures the encoded frames stay in the order in which they came in.
    if (SUCCEEDED(hr)) hr = created->SetUINT32(kDefaultBPictureCount, 0);
    if (SUCCEEDED(hr)) hr = created->SetUINT32(kLowLatency, 0xFFFFFFFF);
    if (SUCCEEDED(hr)) *type = created.Detach();
    return hr;
}

// Adds the encoded stream, then declares the uncompressed RGB32 pictures that WriteFrames
// delivers. The order is fixed, as SetInputMediaType needs the index that AddStream gives. A
// failure after AddStream leaves the stream in the writer, so another attempt needs a new writer.
HRESULT DShowPreview::ConfigureVideoInput(const VideoOutput& output, IMFMediaType* inputType, DWORD* streamIndex)
{
    if (!m_pWriter) return E_UNEXPECTED;
    ComPtr<IMFMediaType> outputType;
    HRESULT hr = CreateOutputVideoType(output, inputType, outputType.Out());
    if (SUCCEEDED(hr)) hr = m_pWriter->AddStream(outputType.Get(), streamIndex);
    if (SUCCEEDED(hr)) {
        // Makes the colour converter available within this process, so that the writer can get
        // from RGB32 to what the encoder takes. It has to come before SetInputMediaType, where the
        // writer looks for that conversion.
        hr = MFTRegisterLocalByCLSID(kColorConvertDmo, MFT_CATEGORY_VIDEO_PROCESSOR, L"", MFT_ENUM_FLAG_SYNCMFT, 0,
                                     nullptr, 0, nullptr);
    }
    ComPtr<IMFMediaType> input;
    if (SUCCEEDED(hr)) hr = MFCreateMediaType(input.Out());
    if (SUCCEEDED(hr)) hr = input->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    if (SUCCEEDED(hr)) hr = input->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
    if (SUCCEEDED(hr)) hr = CopyAttribute(inputType, input.Get(), MF_MT_FRAME_SIZE);
    if (SUCCEEDED(hr)) hr = CopyAttribute(inputType, input.Get(), MF_MT_FRAME_RATE);
    if (SUCCEEDED(hr)) hr = CopyAttribute(inputType, input.Get(), MF_MT_INTERLACE_MODE);
    if (SUCCEEDED(hr)) hr = input->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
    if (SUCCEEDED(hr)) hr = input->SetUINT32(MF_MT_FIXED_SIZE_SAMPLES, TRUE);
    if (SUCCEEDED(hr)) hr = m_pWriter->SetInputMediaType(*streamIndex, input.Get(), nullptr);
    return hr;
}

// Tries the sizes SmallerRecordSize gives until the writer accepts one or the width is down to
// kSmallestRetryWidth. At least one pass is made. On success the members hold the accepted size,
// which StartRecord then fixes for the composed frames.
HRESULT DShowPreview::RetryWithSmallerSize(const VideoOutput& output, IMFMediaType* inputType, const std::wstring& path)
{
    const RecordingEnvironment& environment = m_recordingEnvironment;
    // The proportions of the size the limits gave (the frame's).
    const UINT32 sourceWidth = m_recordWidth;
    const UINT32 sourceHeight = m_recordHeight;
    HRESULT hr = E_FAIL;
    do {
        ComPtr<IMFSinkWriter> writer;
        {
            RecordLock hold(*this);
            writer = std::move(m_pWriter);
        }
        // The old writer has to let go of the file before a new one is made on the same path.
        if (writer) writer->Finalize();
        writer.Reset();

        ComPtr<IMFAttributes> attributes;
        HRESULT created = MFCreateAttributes(attributes.Out(), 100);
        if (SUCCEEDED(created)) created = attributes->SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, TRUE);
        if (SUCCEEDED(created)) created = attributes->SetUINT32(MF_READWRITE_DISABLE_CONVERTERS, FALSE);
        if (SUCCEEDED(created)) created = environment.createWriter(path.c_str(), attributes.Get(), writer.Out());
        // As in StartRecord, the second attempt does without the hardware option.
        if (FAILED(created)) {
            if (writer) writer->Finalize();
            writer.Reset();
            created = environment.createWriter(path.c_str(), nullptr, writer.Out());
        }
        {
            RecordLock hold(*this);
            m_pWriter = writer;
        }

        SmallerRecordSize(sourceWidth, sourceHeight, &m_recordWidth, &m_recordHeight);
        hr = MFSetAttributeSize(inputType, MF_MT_FRAME_SIZE, m_recordWidth, m_recordHeight);
        // A pass that got no writer counts as failed with the creation error, and the loop goes on
        // to the next size.
        if (SUCCEEDED(hr)) hr = FAILED(created) ? created : ConfigureVideoInput(output, inputType, &m_videoStreamIndex);
    } while (FAILED(hr) && m_recordWidth > kSmallestRetryWidth);
    return hr;
}

// The microphone's native type is the input. The output is AAC for an MP4 file and otherwise the
// native type itself. After a failure m_audioStreamAdded stays false, and WriteAudioSample drops
// the samples.
void DShowPreview::AddAudioStream(bool mp4)
{
    ComPtr<IMFMediaType> native;
    // Starts as a failure, so that a missing reader skips all the steps below.
    HRESULT hr = E_POINTER;
    {
        ScopedLock hold(m_critsecAudio);
        if (m_pAudioReader) {
            hr = m_pAudioReader->GetCurrentMediaType(static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM),
                                                     native.Out());
            WriteLog("m_pAudioReader->GetCurrentMediaType hr = 0x%x", static_cast<unsigned>(hr));
        }
    }
    if (SUCCEEDED(hr) && !native) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = native->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
    // Only 32-bit float samples are float: other PCM keeps its subtype.
    if (SUCCEEDED(hr)) {
        GUID subtype = GUID_NULL;
        native->GetGUID(MF_MT_SUBTYPE, &subtype);
        if (MFGetAttributeUINT32(native.Get(), MF_MT_AUDIO_BITS_PER_SAMPLE, 0) == 32 &&
            !IsEqualGUID(subtype, MFAudioFormat_PCM)) {
            hr = native->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_Float);
        }
    }
    DWORD index = 0;
    if (SUCCEEDED(hr)) {
        if (mp4) {
            ComPtr<IMFMediaType> aac;
            hr = MFCreateMediaType(aac.Out());
            if (SUCCEEDED(hr)) hr = aac->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
            if (SUCCEEDED(hr)) hr = aac->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_AAC);
            // The encoded format is fixed whatever the microphone delivers; the writer converts
            // from the native type. The rate of 24000 bytes a second is 192 kbit/s.
            if (SUCCEEDED(hr)) hr = aac->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
            if (SUCCEEDED(hr)) hr = aac->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, 44100);
            if (SUCCEEDED(hr)) hr = aac->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, 2);
            if (SUCCEEDED(hr)) hr = aac->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 24000);
            if (SUCCEEDED(hr)) hr = aac->SetUINT32(MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION, 0x29);
            if (SUCCEEDED(hr)) hr = m_pWriter->AddStream(aac.Get(), &index);
        } else {
            hr = m_pWriter->AddStream(native.Get(), &index);
        }
        WriteLog("m_pWriter->AddStream hr = 0x%x", static_cast<unsigned>(hr));
    }
    if (SUCCEEDED(hr)) {
        hr = m_pWriter->SetInputMediaType(index, native.Get(), nullptr);
        WriteLog("m_pWriter->SetInputMediaType hr = 0x%x", static_cast<unsigned>(hr));
    }
    if (FAILED(hr)) return;
    // Set last and under the lock, because WriteAudioSample trusts the index once it sees
    // m_audioStreamAdded. The first sample then supplies the base time.
    RecordLock hold(*this);
    m_audioStreamIndex = index;
    m_audioStreamAdded = true;
    m_firstAudioSample = TRUE;
    m_audioBaseTime = 0;
}

// Moves the sample to the recording's own time, which starts at the first sound written, and hands
// it to the writer. With a first timestamp of 50000000, a sample at 50100000 is written at 100000,
// which is 10 ms.
HRESULT DShowPreview::WriteAudioSample(LONGLONG timestamp, IMFSample* sample)
{
    // A quick test without the lock, repeated under it because a stop may come in between.
    if (!m_recording) return S_OK;
    RecordLock hold(*this);
    // Written only to a stream of this recording.
    if (!m_recording || !m_audioStreamAdded || !m_pWriter) return S_OK;
    // From this sample on m_audioLive is 1, and the frame writer holds the pictures back to the
    // audio time.
    if (m_firstAudioSample) {
        m_audioBaseTime = timestamp;
        m_firstAudioSample = FALSE;
        m_videoGate = true;
        InterlockedExchange(&m_audioLive, 1);
    }
    const LONGLONG time = timestamp - m_audioBaseTime;
    StoreTime(&m_audioTime, time);
    HRESULT hr = sample->SetSampleTime(time);
    if (SUCCEEDED(hr)) hr = m_pWriter->WriteSample(m_audioStreamIndex, sample);
    // Without this the pictures would go on waiting for a sound that no longer comes.
    if (FAILED(hr)) InterlockedExchange(&m_audioLive, 0);
    return hr;
}

// Brings the video time up to date from the counter when no new frame has done so, which keeps it
// moving while the camera stalls. At 3000000 ticks a second, 1500000 ticks give 5000000, half a
// second in 100 ns.
LONGLONG DShowPreview::RefreshVideoTime()
{
    const LONGLONG now = m_recordingEnvironment.counter();
    const LONGLONG frequency = m_recordingEnvironment.counterFrequency();
    const LONGLONG time = frequency > 0 ? (now - LoadTime(&m_recordStartCounter)) * 10000000 / frequency : 0;
    StoreTime(&m_videoTime, time);
    return time;
}

// Runs once for each video frame. The first run of a recording fixes its start and creates the
// writer thread; the later ones advance the video time and send the elapsed time to the owner when
// the second changes.
void DShowPreview::RecordingClock()
{
    if (!m_recording) return;
    RecordLock hold(*this);
    if (!m_recording || !m_videoGate) return;
    const LONGLONG now = m_recordingEnvironment.counter();
    const LONGLONG frequency = m_recordingEnvironment.counterFrequency();
    if (frequency <= 0) return;
    // The start is the first frame and not the call of StartRecord, so the time in between leaves
    // no gap at the beginning of the file.
    if (m_firstFrame) {
        m_firstFrame = false;
        m_framesWritten = 0;
        StoreTime(&m_recordStartCounter, now);
    }
    const LONGLONG elapsed = now - LoadTime(&m_recordStartCounter);
    const INT32 second = static_cast<INT32>(elapsed / frequency);
    if (second != m_lastRecordSecond) {
        m_lastRecordSecond = second;
        // 3725 seconds read "01:02:05".
        wchar_t text[32] = {};
        swprintf(text, sizeof(text) / sizeof(text[0]), L"%02d:%02d:%02d", second / 3600, second / 60 % 60,
                 second % 60);
        NotifyOwnerText(kRecordingTimeNotification, text);
    }
    // StopRecord clears the handle, so each recording gets its own thread. If the creation fails
    // the handle stays null, and the next frame tries again.
    if (!m_recordThread) {
        // The thread keeps the engine alive until it returns.
        AddRef();
        m_recordThread = CreateThread(nullptr, 0, &DShowPreview::RecordThreadProc, this, 0, &m_recordThreadId);
        if (!m_recordThread) {
            WriteLog("CreateThread(RecordThreadProc) failed: %lu", GetLastError());
            // Gives back the reference that no thread has taken over.
            Release();
        }
    }
    // The new thread cannot use an older time, as it needs the recording lock for its first pass
    // and this call still holds it.
    StoreTime(&m_videoTime, elapsed * 10000000 / frequency);
}

DWORD WINAPI DShowPreview::RecordThreadProc(void* parameter)
{
    auto* engine = static_cast<DShowPreview*>(parameter);
    engine->WriteFrames();
    // Balances the AddRef in RecordingClock. It may destroy the engine, so nothing may touch the
    // engine after it.
    engine->Release();
    return 0;
}

// The writer thread's loop: wait for a frame or the timeout, choose a sample time, copy the
// composed picture into a buffer and write it. All but the wait runs under the recording lock, so
// StopRecord cannot finalise the writer in the middle of a pass.
void DShowPreview::WriteFrames()
{
    // Lets a first sample at time 0 through: 0 is not less than -250000 + 250000.
    LONGLONG last = -kFrameSpacing;
    const UINT32 rate = m_frameRate ? m_frameRate : kMaximumFrameRate;
    // The length of one frame in 100 ns. At 30 frames a second it is 333333, and the wait below
    // lasts at most 666666 / 10000 = 66 ms.
    const LONGLONG interval = 10000000LL * m_frameRateDenominator / rate;
    // The time of a sample: video time, held back to the audio time while audio is live, by
    // at most kLongestAudioWait.
    const auto sampleTime = [this] {
        const LONGLONG video = LoadTime(&m_videoTime);
        // With video at 50000000 and audio at 45000000 the result is 45000000. If the audio is
        // stuck at 30000000, it is 40000000, one second behind the video. Audio that runs ahead
        // does not push the pictures beyond their own clock.
        if (!m_audioLive) return video;
        return std::min(video, std::max(LoadTime(&m_audioTime), video - kLongestAudioWait));
    };
    while (m_recording) {
        // A stalled camera still yields frames at this pace, repeating the last picture.
        WaitForSingleObject(m_frameEvent, static_cast<DWORD>(2 * interval / 10000));
        RecordLock hold(*this);
        // A stop may have come during the wait, and the writer is then already gone.
        if (!m_recording) break;
        LONGLONG time = sampleTime();
        // After a sample at 1000000 the next needs at least 1250000. A time that is too early may
        // just be an old one, as after a timeout, so the clock is read once more before the pass
        // is given up.
        if (time < last + kFrameSpacing) {
            RefreshVideoTime();
            time = sampleTime();
        }
        if (time < last + kFrameSpacing) continue;

        UINT32 width = 0;
        UINT32 height = 0;
        const BYTE* frame = m_drawDevice.GetComposedFrame(&width, &height);
        // Without a picture nothing is written and `last` stays as it is, so the next pass can use
        // the time.
        if (!frame || width == 0 || height == 0) continue;
        // Four bytes a pixel: 1280 by 720 needs 3686400 bytes.
        const DWORD size = width * height * 4;
        ComPtr<IMFMediaBuffer> buffer;
        // A buffer the writer has let go of, or a new one.
        HRESULT hr = m_recordBuffers.Take(size, buffer.Out());
        if (FAILED(hr)) {
            WriteLog("MFCreateMemoryBuffer hr = 0x%x", static_cast<unsigned>(hr));
            continue;
        }
        ComPtr<IMFSample> sample;
        hr = MFCreateSample(sample.Out());
        if (FAILED(hr)) WriteLog("MFCreateSample hr = 0x%x", static_cast<unsigned>(hr));
        if (SUCCEEDED(hr)) {
            hr = sample->AddBuffer(buffer.Get());
            if (FAILED(hr)) WriteLog("AddBuffer hr = 0x%x", static_cast<unsigned>(hr));
        }
        if (SUCCEEDED(hr)) {
            MediaBufferLock lock(buffer.Get());
            BYTE* scanLine0 = nullptr;
            LONG stride = 0;
            hr = lock.LockBuffer(static_cast<LONG>(width * 4), height, &scanLine0, &stride);
            if (FAILED(hr)) WriteLog("buffer.LockBuffer hr = 0x%x", static_cast<unsigned>(hr));
            if (SUCCEEDED(hr)) {
                // Copied row by row, because the buffer's stride may be wider than the picture or
                // negative. The signed offset allows for both.
                for (UINT32 row = 0; row < height; ++row) {
                    std::memcpy(scanLine0 + static_cast<ptrdiff_t>(row) * stride,
                                frame + static_cast<size_t>(row) * width * 4, width * 4);
                }
                lock.UnlockBuffer();
            }
        }
        if (SUCCEEDED(hr)) {
            // A new media buffer counts as empty however much was copied into it, so the length
            // has to be set before the sample is written.
            hr = buffer->SetCurrentLength(size);
            if (FAILED(hr)) WriteLog("pTempBuffer->SetCurrentLength hr = 0x%x", static_cast<unsigned>(hr));
        }
        if (SUCCEEDED(hr)) {
            hr = sample->SetSampleTime(time);
            if (FAILED(hr)) WriteLog("pTempSample->SetSampleTime hr = 0x%x", static_cast<unsigned>(hr));
        }
        if (SUCCEEDED(hr)) {
            // Counted before the division, which therefore never divides by zero. The duration is
            // the mean so far: 30 frames in 10000000 give 333333.
            m_framesWritten += 1;
            const LONGLONG videoTime = LoadTime(&m_videoTime);
            const LONGLONG duration = videoTime / m_framesWritten;
            // RecordingClock and WriteAudioSample store their times under the recording lock held
            // here, so this is the time the sample got unless m_audioLive changed meanwhile.
            last = sampleTime();
            hr = sample->SetSampleDuration(duration);
            if (FAILED(hr)) WriteLog("pTempSample->SetSampleDuration hr = 0x%x", static_cast<unsigned>(hr));
        }
        // A write that fails is logged and the loop goes on; it ends when m_recording is cleared.
        if (SUCCEEDED(hr) && m_pWriter) {
            hr = m_pWriter->WriteSample(m_videoStreamIndex, sample.Get());
            if (FAILED(hr)) WriteLog("m_pWriter->WriteSample hr = 0x%x", static_cast<unsigned>(hr));
        }
    }
}

// Ends the recording and finalises its file without waiting for the writer thread. That wait is
// left to the next StartRecord, which makes it without holding the recording lock.
HRESULT DShowPreview::StopRecord()
{
    // Read before the lock is taken here, so a count above 0 means that the lock was already held
    // when the stop came. It is logged and changes nothing else.
    const LONG holders = m_recordLockHolders;
    if (holders != 0) {
        WriteLog("%s:%d:StopRecord .m_critsecRecord.RecursionCount = %ld", "DShowPreview", 1344,
                 static_cast<long>(holders));
    }
    TipInfo stopTip;
    {
        RecordLock hold(*this);
        // With the lock held, no pass of the writer thread is under way, and its next one sees
        // false and leaves. The writer can therefore be finalised below.
        m_recording = false;
        m_firstFrame = true;
        // The thread ends at its next pass; the next start waits for it.
        if (m_recordThread) {
            // Closing the handle does not end its thread; it only gives up the means of waiting
            // for it.
            if (m_previousRecordThread) CloseHandle(m_previousRecordThread);
            m_previousRecordThread = m_recordThread;
            m_recordThread = nullptr;
        }
        if (m_pWriter) {
            // Completes the file: an MP4 cannot be played until its index has been written.
            m_pWriter->Finalize();
            m_pWriter.Reset();
        }
        m_audioStreamAdded = false;
        InterlockedExchange(&m_audioLive, 0);
        // Lifts the fixed size that StartRecord set for the recording.
        m_drawDevice.SetRecordSize(0, 0);
        NotifyOwner(kRecordingStoppedNotification, 1);
        if (!m_recordLabel.empty()) {
            // For a label of "Title\na.mp4" the tail is "\na.mp4", which fits straight onto the
            // stop title, while the name for the log leaves the line feed out.
            const size_t feed = m_recordLabel.find_last_of(L'\n');
            const std::wstring tail = feed == std::wstring::npos ? m_recordLabel : m_recordLabel.substr(feed);
            stopTip.text = GetLocalizedString(kStopRecordingTip.titleKey) + tail;
            stopTip.imagePath = ProgramFolder() + kStopRecordingTip.image;
            stopTip.id = kStopRecordingTip.id;
            const std::wstring name = feed == std::wstring::npos ? m_recordLabel : m_recordLabel.substr(feed + 1);
            WriteLog("EndRecord. Path = %s", ToAnsi(name).c_str());
        }
    }
    // Posted: the stop may run under the recording lock's callers' own locks.
    if (!stopTip.text.empty()) PostTip(stopTip);
    return 0;
}
