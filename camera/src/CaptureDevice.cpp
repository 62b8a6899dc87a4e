#include "CaptureDeviceImpl.h"
#include "DeviceProperties.h"
#include "GraphStrip.h"
#include <camera/VideoFormat.h>

#include <filterbase/MediaType.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include <framework/Lock.h>

// ksproxy.h binds no id to IKsControl for __uuidof.
__CRT_UUID_DECL(IKsControl, 0x28F54685, 0x06FD, 0x11D2, 0xB2, 0x7A, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96)

namespace
{

// The platform's Sample Grabber and Null Renderer.
constexpr CLSID kClsidSampleGrabber = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
constexpr CLSID kClsidNullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

bool EndsWith(const char* text, const char* suffix)
{
    const size_t length = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    return length >= suffixLength && std::strcmp(text + length - suffixLength, suffix) == 0;
}

// Writes one failure of the capture device to the debugger.
void ReportFailure(const char* method, const char* text, HRESULT hr = S_OK)
{
    char line[512];
    FormatCaptureFailure(line, sizeof(line), method, text, hr);
    OutputDebugStringA(line);
}

// The platform's MJPG decompressor, and the wrapper of the computer's video codecs, which
// decodes MJPG where the decompressor is missing (under Wine).
constexpr CLSID kClsidMjpegDecompressor = {
    0x301056D0, 0x6DFF, 0x11D2, {0x9E, 0xEB, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
constexpr CLSID kClsidAviDecompressor = {0xCF49D4E0, 0x1115, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// Whether the capture pin's format in force is MJPG.
bool DeliversMjpg(IAMStreamConfig* config)
{
    AM_MEDIA_TYPE* current = nullptr;
    if (!config || FAILED(config->GetFormat(&current)) || !current) return false;
    const bool mjpg = IsEqualGUID(current->subtype, MEDIASUBTYPE_MJPG) != FALSE;
    filterbase::DeleteMediaType(current);
    return mjpg;
}

// Whether any pin of the filter is connected.
bool IsConnected(IBaseFilter* filter)
{
    ComPtr<IEnumPins> pins;
    if (!filter || FAILED(filter->EnumPins(pins.Out()))) return false;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.Out(), nullptr) == S_OK) {
        ComPtr<IPin> peer;
        if (SUCCEEDED(pin->ConnectedTo(peer.Out()))) return true;
    }
    return false;
}

// Reports a failed step of the preview graph's build; FALSE.
BOOL FailBuild(const char* text, HRESULT hr)
{
    ReportFailure("CCpatureDevice::BuildPreviewGraph", text, hr);
    return FALSE;
}

// Gives up the references of owners that outlived COM: released now, they would go after it.
template <class... Pointer>
void LeaveUnreleased(Pointer&... pointers) noexcept
{
    (static_cast<void>(pointers.Detach()), ...);
}

constexpr const char* kInitCapFilters = "CCpatureDevice::InitCapFilters";
constexpr const char* kStartPreview = "CCpatureDevice::StartPreview";
constexpr const char* kStopPreview = "CCpatureDevice::StopPreview";

} // namespace

int FormatCaptureFailure(char* buffer, size_t size, const char* method, const char* text, HRESULT hr)
{
    if (!buffer || size == 0) return 0;
    int written;
    if (EndsWith(text, "Error=") || EndsWith(text, "Error = ") || EndsWith(text, "Error:")) {
        written = std::snprintf(buffer, size, " *** %s %s %ld \n", method, text, static_cast<long>(hr));
    } else {
        written = std::snprintf(buffer, size, " *** %s %s \n", method, text);
    }
    if (written < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(written) < size ? written : static_cast<int>(size - 1);
}

// ---- CCpatureDevice ---------------------------------------------------------------------

HRESULT CreatePlatformFilterGraph(IGraphBuilder** graph)
{
    return CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                            reinterpret_cast<void**>(graph));
}

CCpatureDevice::CCpatureDevice(FilterGraphFactory createGraph) noexcept
    : m_createGraph(createGraph ? createGraph : &CreatePlatformFilterGraph)
{}

CCpatureDevice::~CCpatureDevice()
{
    if (HoldsObjects()) {
        ReportFailure("CCpatureDevice::~CCpatureDevice", "destroyed before its Shutdown");
        LeaveUnreleased(m_videoMoniker, m_graph, m_captureFilter, m_streamConfig, m_streamControl, m_rendererFilter,
                        m_rendererControl, m_grabberFilter, m_grabber, m_owner);
        static_cast<void>(m_builder.release());
    }
    filterbase::DeleteMediaType(m_requestedType);
}

bool CCpatureDevice::HoldsObjects() const noexcept
{
    return m_videoMoniker || m_graph || m_captureFilter || m_streamConfig || m_streamControl || m_builder ||
           m_rendererFilter || m_rendererControl || m_grabberFilter || m_grabber || m_owner;
}

HRESULT CCpatureDevice::OpenDevices(IDeviceInfo* video, IDeviceInfo* audio, IOrvelCamCallback* callback)
{
    if (!callback) return E_FAIL;
    ComPtr<IMoniker> moniker;
    {
        ScopedLock hold(m_lock);
        m_owner = callback;
        if (!video || FAILED(video->GetMoniker(moniker.Out())) || !moniker) return E_FAIL;
        m_wantPreview = TRUE;
        filterbase::DeleteMediaType(m_requestedType);
        m_requestedType = video->GetCurrentMediaType();
    }
    return SwitchDevice(moniker.Get(), nullptr);
}

HRESULT CCpatureDevice::SwitchDevice(IMoniker* video, IMoniker* audio)
{
    ScopedLock hold(m_lock);
    m_videoMoniker = video;
    TearDownGraph();
    if (!InitCapFilters()) return E_FAIL;
    if (!m_wantPreview) return S_OK;
    BuildPreviewGraph();
    return StartPreview() ? S_OK : E_FAIL;
}

int CCpatureDevice::CloseDevice()
{
    ScopedLock hold(m_lock);
    m_videoMoniker = nullptr;
    TearDownGraph();
    return 0;
}

void CCpatureDevice::Shutdown()
{
    ScopedLock hold(m_lock);
    m_videoMoniker = nullptr;
    TearDownGraph();
    m_wantPreview = FALSE;
    m_owner = nullptr;
    m_VidGrabberCB.Shutdown();
    filterbase::DeleteMediaType(m_requestedType);
    m_requestedType = nullptr;
    // The graph's filters held the frame callback; they are gone with the graph.
    if (m_VidGrabberCB.OutstandingReferences() != 0) {
        ReportFailure("CCpatureDevice::Shutdown", "The frame callback is still referenced");
    }
}

ComPtr<IBaseFilter> CCpatureDevice::CaptureFilter()
{
    ScopedLock hold(m_filterPointerLock);
    return m_captureFilter;
}

void CCpatureDevice::SetCaptureFilter(ComPtr<IBaseFilter> filter)
{
    ComPtr<IBaseFilter> old;
    {
        ScopedLock hold(m_filterPointerLock);
        old = std::move(m_captureFilter);
        m_captureFilter = std::move(filter);
    }
}

BOOL CCpatureDevice::InitCapFilters()
{
    if (!m_builder) {
        m_builder = CreateSampleCaptureGraphBuilder();
        if (!m_builder) {
            ReportFailure(kInitCapFilters, "Cannot instantiate graph builder");
            return FALSE;
        }
    }

    HRESULT hr = E_FAIL;
    // A camera whose name cannot be read joins the graph without one, not under the name of
    // the camera before it.
    m_friendlyName.clear();
    if (m_videoMoniker) {
        ComPtr<IPropertyBag> bag;
        if (SUCCEEDED(m_videoMoniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.Out()))) {
            ReadDeviceString(bag.Get(), L"FriendlyName", m_friendlyName);
        }
        ComPtr<IBaseFilter> filter;
        hr = m_videoMoniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.Out());
        if (SUCCEEDED(hr)) SetCaptureFilter(std::move(filter));
    }
    if (!m_captureFilter) return FailInit("Cannot create video capture filter.Error = ", hr);

    if (!m_graph) {
        hr = m_createGraph(m_graph.Out());
        if (FAILED(hr) || !m_graph) return FailInit("Cannot instantiate filtergraph");
    }
    if (m_builder->SetFiltergraph(m_graph.Get()) != S_OK) return FailInit("Cannot give graph to builder");
    hr = m_graph->AddFilter(m_captureFilter.Get(), m_friendlyName.c_str());
    if (hr != S_OK && hr != VFW_S_DUPLICATE_NAME) return FailInit("Cannot add vidcap to filtergraph, Error=", hr);

    hr = m_builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved, m_captureFilter.Get(),
                                  IID_IAMStreamConfig, m_streamConfig.Out());
    if (hr != S_OK) {
        hr = m_builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, m_captureFilter.Get(),
                                      IID_IAMStreamConfig, m_streamConfig.Out());
    }
    const HRESULT configResult = hr;
    hr = m_builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved, m_captureFilter.Get(),
                                  IID_IAMStreamControl, m_streamControl.Out());
    if (hr != S_OK) {
        m_builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, m_captureFilter.Get(), IID_IAMStreamControl,
                                 m_streamControl.Out());
    }
    if (configResult != S_OK)
        ReportFailure(kInitCapFilters, "Cannot find VCapture:IAMStreamConfig, Error=", configResult);

    ApplyFormat();
    return TRUE;
}

BOOL CCpatureDevice::FailInit(const char* text, HRESULT hr)
{
    ReportFailure(kInitCapFilters, text, hr);
    ReleaseCaptureObjects();
    return FALSE;
}

void CCpatureDevice::ApplyFormat()
{
    if (!m_streamConfig) return;
    if (m_requestedType) {
        m_streamConfig->SetFormat(m_requestedType);
        return;
    }
    AM_MEDIA_TYPE* current = nullptr;
    if (FAILED(m_streamConfig->GetFormat(&current)) || !current) return;
    if (IsEqualGUID(current->formattype, FORMAT_VideoInfo)) {
        const GUID oldSubtype = current->subtype;
        current->subtype = MEDIASUBTYPE_MJPG;
        if (FAILED(m_streamConfig->SetFormat(current))) {
            // The camera refuses MJPG: it keeps its own format.
            current->subtype = oldSubtype;
            m_streamConfig->SetFormat(current);
        }
    }
    filterbase::DeleteMediaType(current);
}

BOOL CCpatureDevice::BuildPreviewGraph()
{
    if (m_previewGraphBuilt) return TRUE;
    if (m_previewing || !m_captureFilter) return FALSE;

    m_rendererFilter = nullptr;
    m_grabberFilter = nullptr;
    m_grabber = nullptr;

    HRESULT hr =
        CoCreateInstance(CLSID_OvVideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, m_rendererFilter.Out());
    const bool rendererRoad = SUCCEEDED(hr) && m_rendererFilter;
    if (rendererRoad ? !BuildRendererSink() : !BuildGrabberSink()) return FALSE;

    // An MJPG camera's decoder joins the graph first, by its class: the connection then takes
    // it from the graph instead of searching the platform's whole list of filters, whose
    // monikers this Wine never lets go (some 37 handles, registry keys of the list among
    // them, for every graph built, that is for every return to live mode).
    ComPtr<IBaseFilter> decoder;
    if (DeliversMjpg(m_streamConfig.Get())) {
        for (const CLSID& id : {kClsidMjpegDecompressor, kClsidAviDecompressor}) {
            if (FAILED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, decoder.Out()))) continue;
            if (SUCCEEDED(m_graph->AddFilter(decoder.Get(), L"MJPG Decoder"))) break;
            decoder.Reset();
        }
    }

    IBaseFilter* sink = rendererRoad ? m_rendererFilter.Get() : m_grabberFilter.Get();
    hr = m_builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, m_captureFilter.Get(), nullptr, sink);
    // A decoder the connection did not take leaves the graph.
    if (decoder && !IsConnected(decoder.Get())) m_graph->RemoveFilter(decoder.Get());
    if (hr == VFW_S_NOPREVIEWPIN) {
        if (!rendererRoad) {
            ComPtr<IBaseFilter> nullRenderer;
            hr = E_FAIL;
            if (m_graph->FindFilterByName(L"NULL Render", nullRenderer.Out()) == S_OK) {
                hr = m_builder->RenderStream(nullptr, &MEDIATYPE_Video, m_grabberFilter.Get(), nullptr,
                                             nullRenderer.Get());
            }
            if (FAILED(hr)) return FailBuild("Can't  render stream, Error=", hr);
        }
    } else if (hr != S_OK) {
        return FailBuild("This graph cannot preview!, Error=", hr);
    }
    m_previewGraphBuilt = TRUE;
    return TRUE;
}

BOOL CCpatureDevice::BuildRendererSink()
{
    HRESULT hr = m_rendererFilter.As(m_rendererControl);
    if (SUCCEEDED(hr)) {
        hr = m_rendererControl->SetCallback(&m_VidGrabberCB);
        if (FAILED(hr)) return FailBuild("VideoRendererControl Can't set call back, Error=", hr);
        hr = m_VidGrabberCB.SetOwnerCallback(m_owner.Get());
    }
    if (FAILED(hr)) return FailBuild("m_VidGrabberCB Can't set call back, Error=", hr);
    hr = m_graph->AddFilter(m_rendererFilter.Get(), L"Ov VideoRender");
    if (FAILED(hr)) return FailBuild("Failed to add Ov VideoRender to graph, Error=", hr);
    return TRUE;
}

BOOL CCpatureDevice::BuildGrabberSink()
{
    m_rendererFilter = nullptr;
    HRESULT hr =
        CoCreateInstance(kClsidSampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, m_grabberFilter.Out());
    if (FAILED(hr)) return FailBuild("Can't create sampleGrabber  instance, Error=", hr);
    ComPtr<IBaseFilter> nullRenderer;
    hr = CoCreateInstance(kClsidNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, nullRenderer.Out());
    if (FAILED(hr)) return FailBuild("Can't create NullRender  instance, Error=", hr);
    hr = m_graph->AddFilter(m_grabberFilter.Get(), L"Sample Grabber");
    if (FAILED(hr)) return FailBuild("Can't Add grabber , Error=", hr);
    hr = m_graph->AddFilter(nullRenderer.Get(), L"NULL Render");
    if (FAILED(hr)) return FailBuild("Can't add  NullRender  instance, Error=", hr);
    hr = m_grabberFilter.As(m_grabber);
    if (FAILED(hr)) return FailBuild("Can't get grabber interface, Error=", hr);
    AM_MEDIA_TYPE wanted = {};
    wanted.majortype = MEDIATYPE_Video;
    wanted.subtype = MEDIASUBTYPE_RGB32;
    if ((hr = m_grabber->SetMediaType(&wanted)) != S_OK)
        return FailBuild("Could not set Grabber media type, Error=", hr);
    if ((hr = m_grabber->SetOneShot(FALSE)) != S_OK) return FailBuild("Can't set grabber oneshot, Error=", hr);
    if ((hr = m_grabber->SetBufferSamples(FALSE)) != S_OK) return FailBuild("Can't SetBufferSamples, Error=", hr);
    if ((hr = m_grabber->SetCallback(&m_VidGrabberCB, 1)) != S_OK) return FailBuild("Can't SetCallback, Error=", hr);
    if ((hr = m_VidGrabberCB.SetOwnerCallback(m_owner.Get())) != S_OK) {
        return FailBuild("Can't set grabber callback, Error=", hr);
    }
    return TRUE;
}

HRESULT CCpatureDevice::ConnectedMediaType(AM_MEDIA_TYPE& type)
{
    std::memset(&type, 0, sizeof(type));
    if (m_rendererControl) return m_rendererControl->GetConnectedMediaType(&type);
    if (m_grabber) return m_grabber->GetConnectedMediaType(&type);
    return E_FAIL;
}

BOOL CCpatureDevice::StartPreview()
{
    if (m_previewing) return TRUE;
    if (!m_previewGraphBuilt) return FALSE;
    ComPtr<IMediaControl> control;
    HRESULT hr = m_graph.As(control);
    if (FAILED(hr)) {
        ReportFailure(kStartPreview, " Cannot run preview graph,Error:", hr);
        return FALSE;
    }

    AM_MEDIA_TYPE type;
    hr = ConnectedMediaType(type);
    if (FAILED(hr)) return FALSE;
    if (type.pbFormat) {
        // The engine reads a VIDEOINFOHEADER: a VIDEOINFOHEADER2 is converted first, and a
        // block that is neither cannot be described to it.
        VIDEOINFOHEADER converted;
        const VIDEOINFOHEADER* format = AsVideoInfoHeader(type, converted);
        hr = format && m_owner ? m_owner->OnVideoFormat(type.subtype, format) : E_FAIL;
    }
    m_VidGrabberCB.SetMediaType(type);
    filterbase::FreeMediaType(type);
    if (FAILED(hr)) return FALSE;

    hr = control->Run();
    if (FAILED(hr)) {
        control->Stop();
        return FALSE;
    }
    m_previewing = TRUE;
    return TRUE;
}

BOOL CCpatureDevice::StopPreview()
{
    if (!m_previewing) return FALSE;
    ComPtr<IMediaControl> control;
    HRESULT hr = m_graph.As(control);
    if (SUCCEEDED(hr)) hr = control->Stop();
    if (FAILED(hr)) {
        ReportFailure(kStopPreview, " Cannot stop preview graph,Error:", hr);
        return FALSE;
    }
    m_previewing = FALSE;
    return TRUE;
}

void CCpatureDevice::TearDownGraph()
{
    if (m_previewing && !StopPreview()) {
        // The graph did not stop and its streams may still run: none of its filters is
        // stopped or taken out behind its back. The sink delivers no more frames, and the
        // whole graph goes with its last reference, which stops it and joins its threads,
        // before the frame callback serves another graph.
        DetachFrameCallback();
        m_previewing = FALSE;
        m_previewGraphBuilt = FALSE;
    } else if (m_previewGraphBuilt) {
        DismantleGraph();
    }
    ReleaseCaptureObjects();
}

void CCpatureDevice::DetachFrameCallback()
{
    if (m_rendererControl) m_rendererControl->SetCallback(nullptr);
    if (m_grabber) m_grabber->SetCallback(nullptr, 1);
}

void CCpatureDevice::DismantleGraph()
{
    m_streamControl = nullptr;
    m_rendererControl = nullptr;
    if (m_captureFilter) StripDownstreamFilters(m_graph.Get(), m_captureFilter.Get());
    if (m_builder) m_builder->ReleaseFilters();
    m_previewing = FALSE;
    m_previewGraphBuilt = FALSE;
}

void CCpatureDevice::ReleaseCaptureObjects()
{
    m_graph = nullptr;
    m_builder.reset();
    SetCaptureFilter(nullptr);
    m_streamConfig = nullptr;
    // Released by DismantleGraph too, but a build that failed is not dismantled: the stream
    // control would keep the capture pin, the renderer control the renderer, alive.
    m_streamControl = nullptr;
    m_rendererControl = nullptr;
    m_rendererFilter = nullptr;
    m_grabberFilter = nullptr;
    m_grabber = nullptr;
}

CCpatureDevice& GetCaptureDevice()
{
    static CCpatureDevice device;
    return device;
}

// ---- Flat functions ---------------------------------------------------------------------

int OpenCaptureDevices(int videoIndex, int audioIndex, IOrvelCamCallback* callback)
{
    CoInitialize(nullptr);
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    ComPtr<IDeviceInfo> video;
    HRESULT hr = enumerator->GetDevice(videoIndex, TRUE, video.Out());
    if (FAILED(hr)) return hr;
    ComPtr<IDeviceInfo> audio;
    enumerator->GetDevice(audioIndex, FALSE, audio.Out());
    return GetCaptureDevice().OpenDevices(video.Get(), audio.Get(), callback);
}

int CloseCaptureDevices()
{
    return GetCaptureDevice().CloseDevice();
}

void ShutdownCaptureDevices()
{
    GetCaptureDevice().Shutdown();
}

namespace
{

template <class I>
int QueryCaptureFilter(I** out)
{
    if (!out) return -1;
    *out = nullptr;
    ComPtr<IBaseFilter> filter = GetCaptureDevice().CaptureFilter();
    ComPtr<I> facet;
    if (!filter || FAILED(filter.As(facet)) || !facet) return -1;
    *out = facet.Detach();
    return 0;
}

} // namespace

int GetCameraControl(IAMCameraControl** control)
{
    return QueryCaptureFilter(control);
}

int GetCameraVideoProcAmp(IAMVideoProcAmp** procAmp)
{
    return QueryCaptureFilter(procAmp);
}

int GetCameraKsControl(IKsControl** control)
{
    return QueryCaptureFilter(control);
}
