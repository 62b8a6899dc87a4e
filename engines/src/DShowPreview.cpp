/*
 * Runs the live camera preview: it opens the camera and the microphone, turns the callbacks of the
 * capture into drawn pictures and passes control settings to the device. OpenCamera hands this
 * object over as the callback; OnVideoFormat stores the format OnSample needs for drawing, and
 * OnSample also advances the recording clock and wakes the frame writer through m_frameEvent. The
 * sound runs beside it as a chain of asynchronous reads, in which OnReadSample asks for the next
 * sample. The video format is shared under m_critsecFrame, the audio reader under m_critsecAudio.
 */
#include <engines/DShowPreview.h>
#include "AudioSourceFactory.h"

#include <camera/DeviceEnumerator.h>
#include <engines/AudioDevices.h>
#include <framework/ComPtr.h>
#include <shell/Log.h>

#include <ks.h>
#include <ksmedia.h>
#include <ksproxy.h>
#include <mfapi.h>
#include <mferror.h>
#include <uuids.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace
{

// The power-line frequency property of the kernel-streaming video processing amplifier.
constexpr long kPowerLineFrequencyProperty = 13;

// OnVideoFormat flips the picture for these subtypes; for others it leaves the mirror setting as
// it was.
bool IsRgbSubtype(const GUID& subtype)
{
    return IsEqualGUID(subtype, MEDIASUBTYPE_RGB24) || IsEqualGUID(subtype, MEDIASUBTYPE_RGB32) ||
           IsEqualGUID(subtype, MEDIASUBTYPE_RGB555) || IsEqualGUID(subtype, MEDIASUBTYPE_RGB565);
}

} // namespace

// The frame event resets itself: one signal releases one wait of the writer thread, and several
// frames between two waits count as one.
DShowPreview::DShowPreview(HWND videoWindow, HWND ownerWindow, const AssessmentEnvironment& environment) noexcept
    : CPreview(videoWindow, ownerWindow), m_environment(environment),
      m_recordingEnvironment(SystemRecordingEnvironment()), m_frameEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
    ReadWinSatScores();
}

DShowPreview::~DShowPreview()
{
    // A writer thread holds a reference: none runs here, or this is its last act.
    if (m_recordThread) CloseHandle(m_recordThread);
    // Still set when a recording was stopped and no later start has waited for its thread.
    if (m_previousRecordThread) CloseHandle(m_previousRecordThread);
    if (m_frameEvent) CloseHandle(m_frameEvent);
}

HRESULT DShowPreview::CreateInstance(HWND videoWindow, HWND ownerWindow, DShowPreview** out)
{
    return CreateInstance(videoWindow, ownerWindow, SystemAssessmentEnvironment(), out);
}

HRESULT DShowPreview::CreateInstance(HWND videoWindow, HWND ownerWindow, const AssessmentEnvironment& environment,
                                     DShowPreview** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // The nothrow form gives null when memory runs out, so FinishCreate receives that case as a
    // null pointer.
    return FinishCreate(new (std::nothrow) DShowPreview(videoWindow, ownerWindow, environment), out);
}

STDMETHODIMP DShowPreview::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, __uuidof(IOrvelCamCallback))) {
        *out = static_cast<IOrvelCamCallback*>(this);
        AddRef();
        return S_OK;
    }
    return CPreview::QueryInterface(iid, out);
}

// One count serves the callback interface and the base, so a reference taken through either keeps
// the whole object alive.
STDMETHODIMP_(ULONG) DShowPreview::AddRef()
{
    return CPreview::AddRef();
}

STDMETHODIMP_(ULONG) DShowPreview::Release()
{
    return CPreview::Release();
}

// Whole frames per second for an interval in 100 ns, rounded down: 333333 gives 30, 333667 gives
// 29. An interval of 0 gives 0 instead of a division by zero.
int DShowPreview::FrameRateOf(REFERENCE_TIME interval)
{
    return interval == 0 ? 0 : static_cast<int>(10000000 / interval);
}

// Maps a position of 0 to 1000 linearly onto the device's range. The multiplication is done in 64
// bits, so a wide range does not overflow it. For a range of -64 to 64, position 750 gives -64 +
// 750 * 128 / 1000 = 32.
LONG DShowPreview::BrightnessValueOf(int position, LONG minimum, LONG maximum)
{
    return static_cast<LONG>(minimum + static_cast<LONGLONG>(position) * (maximum - minimum) / 1000);
}

// Shows the value on a scale of -3 to 3 with one decimal, pulled to a whole number when it is
// within a tenth of one. In a range of 0 to 255, 200 gives 1.706 and reads "1.7", while 128 gives
// 0.012 and reads "0.0".
std::wstring DShowPreview::BrightnessTipValue(LONG value, LONG minimum, LONG maximum)
{
    // An empty range has no scale: the middle of it.
    float s = 0.0f;
    if (maximum != minimum) {
        s = static_cast<float>((value - minimum) * 6.0 / (maximum - minimum) - 3.0);
        // The fraction is taken from absolute values, so both signs behave alike: -1.95 has t = -1
        // and f = 0.95 and becomes -2.
        const float t = std::trunc(s);
        const float f = std::fabs(s) - std::fabs(t);
        if (f >= 0.9f) {
            s = s > 0 ? t + 1.0f : t - 1.0f;
        } else if (f <= 0.1f) {
            s = t;
        }
    }
    // A value just below the middle truncates to -0, which would read "-0.0".
    if (s == 0.0f) s = 0.0f;
    wchar_t text[32] = {};
    swprintf(text, sizeof(text) / sizeof(text[0]), L"%.1f", static_cast<double>(s));
    return text;
}

HRESULT DShowPreview::OpenCamera(int videoIndex, int audioIndex)
{
    // Cleared first, so that a late callback of the earlier reader asks for no further sample.
    m_audioReaderOpen = false;
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    ComPtr<IDeviceInfo> device;
    const HRESULT found = enumerator ? enumerator->GetDevice(videoIndex, TRUE, device.Out()) : E_FAIL;
    if (FAILED(found)) return found;
    if (!device) return E_FAIL;
    DetectCameraZoom(device->GetDevicePath().c_str());

    const int opened = OpenCaptureDevices(videoIndex, audioIndex, this);
    WriteLog("OpenCamera: video index = %d, audio index = %d, hr = %x", videoIndex, audioIndex,
             static_cast<unsigned>(opened));
    // Any result but 0 is a failure here, positive ones included, and the caller sees E_FAIL.
    if (opened != 0) {
        NotifyOwner(kCameraStateNotification, 0);
        return E_FAIL;
    }
    NotifyOwner(kCameraStateNotification, 1);
    // Stored before OpenMicrophone, which reads the index from the member. A microphone that fails
    // to open does not change the result: the preview then runs without sound.
    m_audioDeviceIndex = audioIndex;
    OpenMicrophone();
    return static_cast<HRESULT>(opened);
}

// Puts a new reader on the selected device in place of the old one and asks for the first sample.
// The later reads are requested by OnReadSample.
void DShowPreview::OpenMicrophone()
{
    AudioEnumerator* audio = GetAudioEnumerator();
    const int count = audio ? audio->GetDeviceCount() : 0;
    if (count <= 0) return;

    // The replaced reader goes after the lock: its last callback may be waiting for it.
    ComPtr<IMFSourceReader> previous;
    {
        ScopedLock hold(m_critsecAudio);
        previous = std::move(m_pAudioReader);
    }
    previous.Reset();

    // An index outside the list falls back to the first device: with two devices, both -1 and 2
    // select 0.
    const int index = m_audioDeviceIndex < 0 || m_audioDeviceIndex >= count ? 0 : m_audioDeviceIndex;
    AudioDevice* device = nullptr;
    HRESULT hr = audio->GetDevice(index, &device);
    ComPtr<IMFMediaSource> source;
    if (SUCCEEDED(hr)) hr = device->CreateMediaSource(source.Out());
    // The stand-in source where the platform has no device source refuses to start, and a
    // reader swallows that refusal (under Wine no read ever completes): no microphone.
    if (SUCCEEDED(hr) && IsEndpointFormatSource(source.Get())) hr = MF_E_UNSUPPORTED_SERVICE;
    // Without the audio callback (released) a reader could only read synchronously.
    if (SUCCEEDED(hr) && !m_pAudioCallback) hr = E_UNEXPECTED;
    ComPtr<IMFSourceReader> reader;
    if (SUCCEEDED(hr)) hr = OpenAudioSource(source.Get(), reader.Out(), m_pAudioCallback.Get());
    if (SUCCEEDED(hr) && !reader) hr = E_FAIL;
    if (FAILED(hr)) {
        MicrophoneAbsent("OpenAudioSource", hr);
        return;
    }

    // The lock is held until the first read is requested, so a callback that comes at once waits
    // for it before asking for the next sample.
    ScopedLock hold(m_critsecAudio);
    m_pAudioReader = reader;
    // RecordingClock does nothing while the gate is shut. StartRecord opens it, and so does the
    // first audio sample written.
    m_videoGate = false;
    m_audioReaderOpen = true;
    // Asynchronous: the sample comes to OnReadSample.
    hr = m_pAudioReader->ReadSample(static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM), 0, nullptr, nullptr,
                                    nullptr, nullptr);
    if (FAILED(hr)) MicrophoneAbsent("ReadSample", hr);
}

// Ends the chain of reads, as OnReadSample asks for no more once the open flag is off. With
// m_audioLive at 0 the frame writer also stops holding the pictures back for the sound.
void DShowPreview::MicrophoneAbsent(const char* step, HRESULT hr)
{
    m_audioReaderOpen = false;
    InterlockedExchange(&m_audioLive, 0);
    WriteLog("Microphone not read: %s hr = 0x%x", step, static_cast<unsigned>(hr));
}

// Writes the sample to a running recording, then requests the next one. A return before that
// request ends the chain until OpenMicrophone starts a new one.
STDMETHODIMP DShowPreview::OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags, LONGLONG timestamp,
                                        IMFSample* sample, void* context)
{
    // Only the microphone's reader (the callback without a context) reads.
    if (context) return S_OK;
    if (FAILED(status)) {
        // Under Wine, the endpoint's stand-in source refuses to start and says so here.
        MicrophoneAbsent("OnReadSample", status);
        return S_OK;
    }
    if (streamFlags & (MF_SOURCE_READERF_ERROR | MF_SOURCE_READERF_ENDOFSTREAM)) {
        MicrophoneAbsent("OnReadSample flags", static_cast<HRESULT>(streamFlags));
        return S_OK;
    }
    // A successful read may carry no sample, for example at a gap in the stream; the chain goes on
    // all the same.
    if (sample) {
        const HRESULT written = WriteAudioSample(timestamp, sample);
        if (FAILED(written)) {
            MicrophoneAbsent("WriteSample", written);
            return written;
        }
    }
    // The next read (a sample that came while no recording runs was dropped).
    ScopedLock hold(m_critsecAudio);
    // Tested under the lock, because OpenMicrophone may have taken the reader away while the
    // sample was being written.
    if (!m_audioReaderOpen || !m_pAudioReader) return S_OK;
    const HRESULT hr = m_pAudioReader->ReadSample(static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM), 0, nullptr,
                                                  nullptr, nullptr, nullptr);
    if (FAILED(hr)) MicrophoneAbsent("ReadSample", hr);
    return hr;
}

STDMETHODIMP DShowPreview::OnVideoFormat(GUID subtype, const VIDEOINFOHEADER* format)
{
    // Copies taken under the lock, so that the drawing, the tip and the device queries below run
    // without it. They stay 0 while no format is stored.
    LONG width = 0;
    LONG height = 0;
    REFERENCE_TIME interval = 0;
    bool haveFormat = false;
    {
        ScopedLock hold(m_critsecFrame);
        if (format) {
            // The copy outlives the caller's structure. A null format or a failed allocation
            // leaves the earlier format in place.
            std::unique_ptr<VIDEOINFOHEADER> copy(new (std::nothrow) VIDEOINFOHEADER(*format));
            if (copy) m_videoFormat = std::move(copy);
        }
        if (m_videoFormat) {
            haveFormat = true;
            width = m_videoFormat->bmiHeader.biWidth;
            // A top-down picture has a negative biHeight; the number of rows is its absolute
            // value.
            height = std::labs(m_videoFormat->bmiHeader.biHeight);
            interval = m_videoFormat->AvgTimePerFrame;
        }
    }

    HRESULT hr = S_OK;
    // RGB frames of DirectShow are bottom-up.
    if (IsRgbSubtype(subtype)) hr = m_drawDevice.SetMirror(FALSE, TRUE);
    m_drawDevice.SetVideoActive(TRUE);
    if (SUCCEEDED(hr) && haveFormat) SetFrameSize(static_cast<UINT>(width), static_cast<UINT>(height));
    WriteLog("Preview Resolution:%d X %d", static_cast<int>(width), static_cast<int>(height));

    wchar_t value[64] = {};
    swprintf(value, sizeof(value) / sizeof(value[0]), L"%dx%d @ %dfps", static_cast<int>(width),
             static_cast<int>(height), FrameRateOf(interval));
    PostTip(MakeTip(kStartPreviewTip, value));

    ComPtr<IAMCameraControl> control;
    if (GetCameraControl(control.Out()) == 0 && control) {
        if (SUCCEEDED(control->GetRange(CameraControl_Focus, &m_focusMin, &m_focusMax, &m_focusStep, &m_focusDefault,
                                        &m_focusCaps))) {
            control->Get(CameraControl_Focus, &m_focusValue, &m_focusFlags);
        }
    }
    bool brightnessRead = false;
    ComPtr<IAMVideoProcAmp> procAmp;
    if (GetCameraVideoProcAmp(procAmp.Out()) == 0 && procAmp) {
        if (SUCCEEDED(procAmp->GetRange(VideoProcAmp_Brightness, &m_brightnessMin, &m_brightnessMax, &m_brightnessStep,
                                        &m_brightnessDefault, &m_brightnessCaps))) {
            brightnessRead = SUCCEEDED(procAmp->Get(VideoProcAmp_Brightness, &m_brightnessValue, &m_brightnessFlags));
        }
    }
    // The inverse of BrightnessValueOf: in a range of -64 to 64, a value of 0 gives 64 * 1000 /
    // 128 = 500. An empty range is left out, since it would divide by zero.
    if (brightnessRead && m_brightnessMax != m_brightnessMin) {
        NotifyOwner(kBrightnessPositionNotification,
                    (m_brightnessValue - m_brightnessMin) * 1000 / (m_brightnessMax - m_brightnessMin));
    }
    return hr;
}

STDMETHODIMP DShowPreview::OnAudioFormat(const WAVEFORMATEX* format)
{
    return format ? S_OK : E_POINTER;
}

STDMETHODIMP DShowPreview::OnSample(BYTE* buffer, long length, GUID majorType, GUID, double)
{
    // The recording's clock belongs to the recorder; without a recording there is none.
    if (IsEqualGUID(majorType, MEDIATYPE_Video)) {
        LONG width = 0;
        bool haveFormat = false;
        {
            ScopedLock hold(m_critsecFrame);
            if (m_videoFormat) {
                haveFormat = true;
                width = m_videoFormat->bmiHeader.biWidth;
            }
        }
        if (m_active && haveFormat) {
            // A negative length is passed as 0, since the cast alone would turn it into a huge
            // size.
            m_drawDevice.DrawFrame(buffer, width * 4, length > 0 ? static_cast<UINT32>(length) : 0, 0);
        }
        // The clock comes before the event, so the writer thread wakes to the new video time. Both
        // run even when no picture was drawn.
        RecordingClock();
        SetEvent(m_frameEvent);
    }
    return 0;
}

HRESULT DShowPreview::CloseCamera()
{
    m_drawDevice.SetVideoActive(FALSE);
    m_cameraZoom = false;
    // The recording is stopped, and its file finalised, before the capture devices close.
    if (m_recording) StopRecord();
    const int closed = CloseCaptureDevices();
    NotifyOwner(kCameraStateNotification, 0);
    WriteLog("CloseCamera:ret = %d", closed);
    return 0;
}

HRESULT DShowPreview::SetBrightness(int position)
{
    ComPtr<IAMVideoProcAmp> procAmp;
    // A camera without this control is no error: nothing is set and no tip is shown.
    if (GetCameraVideoProcAmp(procAmp.Out()) != 0 || !procAmp) return 0;
    const LONG value = BrightnessValueOf(position, m_brightnessMin, m_brightnessMax);
    const HRESULT hr = procAmp->Set(VideoProcAmp_Brightness, value, VideoProcAmp_Flags_Manual);
    SendTip(MakeTip(kBrightnessTip, BrightnessTipValue(value, m_brightnessMin, m_brightnessMax)));
    return hr;
}

// Changes the mode without choosing a new focus: the current value is read and written back, first
// as manual, then in the requested mode. A failed step skips the rest.
HRESULT DShowPreview::SetAutoFocus(bool on)
{
    ComPtr<IAMCameraControl> control;
    if (GetCameraControl(control.Out()) != 0 || !control) return 0;
    LONG value = 0;
    LONG flags = 0;
    HRESULT hr = control->Get(CameraControl_Focus, &value, &flags);
    if (SUCCEEDED(hr)) hr = control->Set(CameraControl_Focus, value, CameraControl_Flags_Manual);
    if (SUCCEEDED(hr)) {
        hr = control->Set(CameraControl_Focus, value, on ? CameraControl_Flags_Auto : CameraControl_Flags_Manual);
    }
    return hr;
}

HRESULT DShowPreview::SetPowerLineFrequency(int value)
{
    ComPtr<IAMVideoProcAmp> procAmp;
    if (GetCameraVideoProcAmp(procAmp.Out()) != 0 || !procAmp) return 0;
    return procAmp->Set(kPowerLineFrequencyProperty, value, VideoProcAmp_Flags_Manual);
}

HRESULT DShowPreview::SetAudioDeviceIndex(int index)
{
    // The open reader keeps its device until OpenMicrophone runs again.
    m_audioDeviceIndex = index;
    return 0;
}

HRESULT DShowPreview::ExtensionUnitControl(GUID propertySet, ULONG control, ULONG node, void* data, ULONG size,
                                           bool get)
{
    ComPtr<IKsControl> ks;
    const int got = GetCameraKsControl(ks.Out());
    // An error of the lookup is passed on as it is; a success without an interface becomes E_FAIL.
    if (got != 0 || !ks) return got != 0 ? static_cast<HRESULT>(got) : E_FAIL;
    KSP_NODE property = {};
    property.Property.Set = propertySet;
    property.Property.Id = control;
    // The topology flag makes the request go to the node in NodeId and not to the filter as a
    // whole.
    property.Property.Flags = (get ? KSPROPERTY_TYPE_GET : KSPROPERTY_TYPE_SET) | KSPROPERTY_TYPE_TOPOLOGY;
    property.NodeId = node;
    property.Reserved = 0;
    ULONG returned = 0;
    return ks->KsProperty(&property.Property, sizeof(property), data, size, &returned);
}
