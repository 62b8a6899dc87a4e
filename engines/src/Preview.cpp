#include <engines/Preview.h>
#include <engines/PostedCopies.h>

#include <framework/ModulePath.h>
#include <shell/Localization.h>
#include <shell/Log.h>

#include <mfapi.h>

#include <new>

const EngineTip kStartPreviewTip = {211, L"Start Preview", L"Resources\\tip_preview.png"};
const EngineTip kBrightnessTip = {229, L"Brightness", L"Resources\\tip_brightness.png"};
const EngineTip kStartRecordingTip = {211, L"Start Recording", L"Resources\\button_recordstart.png"};
const EngineTip kStopRecordingTip = {210, L"Stop Recording", L"Resources\\button_recordstop.png"};
const EngineTip kCameraZoomInTip = {239, L"Zoom", L"Resources\\button_zoom_in.png"};
const EngineTip kCameraZoomOutTip = {240, L"Zoom", L"Resources\\button_zoom_out.png"};

namespace
{

// The program's folder with its trailing backslash.
std::wstring ProgramFolder()
{
    std::wstring path;
    if (FAILED(GetModulePath(nullptr, path))) return std::wstring();
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

} // namespace

CPreview::CPreview(HWND videoWindow, HWND ownerWindow) noexcept : m_hwndVideo(videoWindow), m_hwndOwner(ownerWindow) {}

CPreview::~CPreview()
{
    CloseCameraBase();
    m_pAudioReader.Reset();
    m_pVideoCallback.Reset();
    m_pAudioCallback.Reset();
    m_pWriter.Reset();
}

HRESULT CPreview::CreateInstance(HWND videoWindow, HWND ownerWindow, CPreview** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    return FinishCreate(new (std::nothrow) CPreview(videoWindow, ownerWindow), out);
}

HRESULT CPreview::Initialize()
{
    ComPtr<IMFSourceReaderCallback> created;
    HRESULT hr = SourceReaderCallback::Create(this, &m_videoContext, created.Out());
    if (SUCCEEDED(hr)) hr = created.As(m_pVideoCallback);
    if (SUCCEEDED(hr)) hr = SourceReaderCallback::Create(this, nullptr, created.Out());
    if (SUCCEEDED(hr)) hr = created.As(m_pAudioCallback);
    if (SUCCEEDED(hr)) hr = m_drawDevice.CreateDeviceResources(m_hwndVideo);
    return hr;
}

STDMETHODIMP CPreview::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(IReaderCallBack))) {
        *out = static_cast<IReaderCallBack*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CPreview::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_refCount));
}

STDMETHODIMP_(ULONG) CPreview::Release()
{
    const LONG count = InterlockedDecrement(&m_refCount);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

STDMETHODIMP CPreview::OnReadSample(HRESULT, DWORD, DWORD, LONGLONG, IMFSample*, void*)
{
    return S_OK;
}

STDMETHODIMP CPreview::OnFlush(DWORD, void*)
{
    return S_OK;
}

STDMETHODIMP CPreview::OnEvent(DWORD, IMFMediaEvent*, void*)
{
    return S_OK;
}

HRESULT CPreview::CloseCamera()
{
    return CloseCameraBase();
}

HRESULT CPreview::CloseCameraBase()
{
    {
        ScopedLock hold(m_critsec);
        m_drawDevice.SetVideoActive(FALSE);
        m_cameraZoom = false;
    }
    NotifyOwner(kRecordingStoppedNotification, 1);
    return S_OK;
}

HRESULT CPreview::SetBrightness(int)
{
    return S_OK;
}

HRESULT CPreview::SetAutoFocus(bool)
{
    return S_OK;
}

HRESULT CPreview::ExtensionUnitControl(GUID, ULONG, ULONG, void*, ULONG, bool)
{
    return S_OK;
}

HRESULT CPreview::NotifyOwner(UINT code, LPARAM value)
{
    if (m_hwndOwner) PostMessageW(m_hwndOwner, WM_COMMAND, MAKEWPARAM(kEngineNotificationCommand, code), value);
    return 0;
}

bool CarriesPostedCopy(UINT16 code)
{
    switch (code) {
    case kShowTipNotification:
    case kPlaybackDurationNotification:
    case kPlaybackTimeNotification:
    case kRecordingTimeNotification:
    case kVideoHeightNotification:
    case kShowHoverToolTipNotification:
    case kHideHoverToolTipNotification: return true;
    default: return false;
    }
}

void CPreview::NotifyOwnerText(UINT16 code, const std::wstring& text)
{
    if (m_hwndOwner) PostEngineText(m_hwndOwner, code, text);
}

HRESULT CPreview::Render()
{
    m_drawDevice.UpdateLayout(0, 0);
    return m_drawDevice.Redraw();
}

HRESULT CPreview::SetFrameSize(UINT width, UINT height)
{
    return m_drawDevice.SetFrameSize(width, height);
}

void CPreview::ResetTool(bool active, const D2D1_COLOR_F* pageColour, bool dropPictures)
{
    m_active = active;
    m_drawDevice.ResetTool(active, pageColour, dropPictures);
}

HRESULT CPreview::ReleaseReaderCallbacks()
{
    // A reader may hold the audio callback for as long as it lives: cut it off first.
    for (ComPtr<IMFSourceReaderCallback>* callback : {&m_pVideoCallback, &m_pAudioCallback}) {
        // Both are made by Initialize and are SourceReaderCallbacks.
        if (*callback) static_cast<SourceReaderCallback*>(callback->Get())->ReleaseOwner();
        callback->Reset();
    }
    return 0;
}

HRESULT CPreview::OpenAudioSource(IMFMediaSource* source, IMFSourceReader** reader, IMFSourceReaderCallback* callback)
{
    if (!source || !reader) return E_POINTER;
    ComPtr<IMFAttributes> attributes;
    HRESULT hr = MFCreateAttributes(attributes.Out(), 2);
    if (SUCCEEDED(hr)) hr = attributes->SetUINT32(MF_READWRITE_DISABLE_CONVERTERS, TRUE);
    if (SUCCEEDED(hr)) hr = attributes->SetUnknown(MF_SOURCE_READER_ASYNC_CALLBACK, callback);
    if (SUCCEEDED(hr)) hr = MFCreateSourceReaderFromMediaSource(source, attributes.Get(), reader);
    WriteLog("CPreview::OpenAudioSource hr = 0x%x", static_cast<unsigned>(hr));
    return hr;
}

TipInfo CPreview::MakeTip(const EngineTip& tip, const std::wstring& value) const
{
    TipInfo made;
    made.text = GetLocalizedString(tip.titleKey) + L"\n" + value;
    made.imagePath = ProgramFolder() + tip.image;
    made.id = tip.id;
    return made;
}

void CPreview::PostTip(const TipInfo& tip)
{
    if (m_hwndOwner) PostEngineTip(m_hwndOwner, tip);
}

void CPreview::SendTip(const TipInfo& tip)
{
    if (m_hwndOwner) SendEngineTip(m_hwndOwner, tip);
}
