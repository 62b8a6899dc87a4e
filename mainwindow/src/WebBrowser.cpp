#include <mainwindow/WebBrowser.h>

#include <exdispid.h>

#include <atomic>

namespace
{
std::atomic<long> g_liveHosts{0};

void ShowErrorBox(const wchar_t* message)
{
    MessageBoxW(nullptr, message, L"Error", MB_ICONERROR);
}

std::unique_ptr<PageDocument> OpenBrowserDocument(IWebBrowser2* browser)
{
    ComPtr<IDispatch> document;
    if (!browser || FAILED(browser->get_Document(document.Out())) || !document) return nullptr;
    return MakeHtmlPageDocument(document.Get());
}

const BrowserPlatform kProgramPlatform{CLSID_WebBrowser, ShowErrorBox, OpenBrowserDocument};
const BrowserPlatform* g_platform = &kProgramPlatform;

// The screen's pixels per inch, read once per process.
SIZE ScreenPixelsPerInch()
{
    static const SIZE perInch = [] {
        SIZE size{96, 96};
        if (HDC screen = GetDC(nullptr)) {
            size.cx = GetDeviceCaps(screen, LOGPIXELSX);
            size.cy = GetDeviceCaps(screen, LOGPIXELSY);
            ReleaseDC(nullptr, screen);
        }
        return size;
    }();
    return perInch;
}

// The page events answered without doing anything, so that the control's own default
// handling applies (nothing is cancelled).
bool IsPassedOnEvent(DISPID id)
{
    switch (id) {
    case 102: // StatusTextChange
    case 105: // CommandStateChange
    case 250: // BeforeNavigate2
    case 252: // NavigateComplete2
    case 271: // NavigateError
    case 273: // NewWindow3
        return true;
    default: return false;
    }
}
} // namespace

const BrowserPlatform& ProgramBrowserPlatform()
{
    return kProgramPlatform;
}

void SetBrowserPlatform(const BrowserPlatform* platform)
{
    g_platform = platform ? platform : &kProgramPlatform;
}

WebBrowser::WebBrowser(HWND parent) : m_parent(parent)
{
    ++g_liveHosts;
}

WebBrowser::~WebBrowser()
{
    ConnectEvents(false);
    --g_liveHosts;
}

long WebBrowser::LiveCount()
{
    return g_liveHosts.load();
}

HRESULT WebBrowser::Create(HWND parent, WebBrowser** browser)
{
    if (!browser) return E_POINTER;
    *browser = nullptr;
    auto* host = new (std::nothrow) WebBrowser(parent);
    if (!host) return E_OUTOFMEMORY;
    host->AddRef(); // the maker's reference, held while the control is made
    if (host->CreateBrowserControl()) {
        if (HWND control = host->GetControlWindow()) ShowWindow(control, SW_SHOW);
        host->Navigate(L"about:blank");
    }
    *browser = host;
    return S_OK;
}

bool WebBrowser::CreateBrowserControl()
{
    const BrowserPlatform& platform = *g_platform;
    HRESULT hr = OleCreate(platform.browserClass, IID_IOleObject, OLERENDER_DRAW, nullptr,
                           static_cast<IOleClientSite*>(this), static_cast<IStorage*>(this), m_oleObject.Out());
    if (FAILED(hr) || !m_oleObject) {
        m_oleObject.Reset();
        platform.showError(L"Cannot create oleObject CLSID_WebBrowser");
        return false;
    }
    m_oleObject->SetClientSite(static_cast<IOleClientSite*>(this));
    OleSetContainedObject(m_oleObject.Get(), TRUE);

    RECT start{-300, -300, 300, 300};
    hr = m_oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), -1, m_parent,
                             &start);
    if (FAILED(hr)) {
        platform.showError(L"oleObject->DoVerb() failed");
        return false;
    }
    hr = m_oleObject.As(m_browser);
    if (FAILED(hr) || !m_browser) {
        platform.showError(L"oleObject->QueryInterface(&webBrowser2) failed");
        return false;
    }
    ConnectEvents(true);
    return true;
}

void WebBrowser::Close()
{
    ConnectEvents(false);
    m_inPlaceObject.Reset();
    m_controlWindow = nullptr;
    m_browser.Reset();
    if (m_oleObject) {
        if (m_lockedRunning) OleLockRunning(m_oleObject.Get(), FALSE, TRUE);
        m_lockedRunning = false;
        m_oleObject->Close(OLECLOSE_NOSAVE);
        m_oleObject->SetClientSite(nullptr);
        m_oleObject.Reset();
    }
}

HRESULT WebBrowser::SetRect(const RECT& rect)
{
    m_rect = rect;
    const SIZE perInch = ScreenPixelsPerInch();
    SIZEL extent{MulDiv(2540, rect.right - rect.left, perInch.cx), MulDiv(2540, rect.bottom - rect.top, perInch.cy)};
    HRESULT hr = m_oleObject ? m_oleObject->SetExtent(DVASPECT_CONTENT, &extent) : E_POINTER;
    if (m_inPlaceObject) hr = m_inPlaceObject->SetObjectRects(&m_rect, &m_rect);
    return hr;
}

HWND WebBrowser::GetControlWindow()
{
    if (m_controlWindow) return m_controlWindow;
    if (!m_inPlaceObject) return nullptr;
    HWND window = nullptr;
    if (SUCCEEDED(m_inPlaceObject->GetWindow(&window))) m_controlWindow = window;
    return m_controlWindow;
}

HRESULT WebBrowser::Navigate(const std::wstring& url)
{
    if (!m_browser) return E_POINTER;
    BSTR address = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
    VARIANT flags, none;
    VariantInit(&flags);
    VariantInit(&none);
    flags.vt = VT_I4;
    flags.lVal = navNoHistory;
    const HRESULT hr = m_browser->Navigate(address, &flags, &none, &none, &none);
    SysFreeString(address);
    return hr;
}

HRESULT WebBrowser::ConnectEvents(bool connect)
{
    if (!m_browser) return E_POINTER;
    if (connect == m_connected) return S_OK;
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    HRESULT hr = m_browser.As(container);
    if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(DIID_DWebBrowserEvents2, point.Out());
    if (SUCCEEDED(hr) && !point) hr = E_FAIL;
    if (SUCCEEDED(hr)) {
        if (connect) {
            hr = point->Advise(static_cast<IDispatch*>(this), &m_cookie);
        } else {
            hr = point->Unadvise(m_cookie);
            m_cookie = 0;
        }
    }
    if (SUCCEEDED(hr)) m_connected = connect;
    return hr;
}

void WebBrowser::OnDocumentComplete(IDispatch* frame)
{
    if (!frame || !m_browser) return;
    std::unique_ptr<PageDocument> document = g_platform->openDocument(m_browser.Get());
    if (document) RestylePage(*document);
}

// IUnknown

HRESULT WebBrowser::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown))
        *out = static_cast<IOleClientSite*>(this);
    else if (IsEqualIID(iid, IID_IOleInPlaceSite))
        *out = static_cast<IOleInPlaceSite*>(this);
    else if (IsEqualIID(iid, IID_IDispatch))
        *out = static_cast<IDispatch*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG WebBrowser::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_refCount));
}

ULONG WebBrowser::Release()
{
    const LONG count = InterlockedDecrement(&m_refCount);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

// IOleClientSite

HRESULT WebBrowser::SaveObject()
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::GetMoniker(DWORD assign, DWORD which, IMoniker** moniker)
{
    if (moniker) *moniker = nullptr;
    if (assign == OLEGETMONIKER_ONLYIFTHERE && which == OLEWHICHMK_CONTAINER) return E_FAIL;
    return E_NOTIMPL;
}

HRESULT WebBrowser::GetContainer(IOleContainer** container)
{
    if (container) *container = nullptr;
    return E_NOINTERFACE;
}

HRESULT WebBrowser::ShowObject()
{
    return S_OK;
}

HRESULT WebBrowser::OnShowWindow(BOOL)
{
    return S_OK;
}

HRESULT WebBrowser::RequestNewObjectLayout()
{
    return E_NOTIMPL;
}

// IOleInPlaceSite

HRESULT WebBrowser::GetWindow(HWND* window)
{
    if (!window) return E_POINTER;
    *window = m_parent;
    return S_OK;
}

HRESULT WebBrowser::ContextSensitiveHelp(BOOL)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::CanInPlaceActivate()
{
    return S_OK;
}

HRESULT WebBrowser::OnInPlaceActivate()
{
    if (!m_oleObject) return E_UNEXPECTED;
    m_lockedRunning = SUCCEEDED(OleLockRunning(m_oleObject.Get(), TRUE, FALSE));
    m_oleObject.As(m_inPlaceObject);
    if (m_inPlaceObject) m_inPlaceObject->SetObjectRects(&m_rect, &m_rect);
    return S_OK;
}

HRESULT WebBrowser::OnUIActivate()
{
    return S_OK;
}

HRESULT WebBrowser::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                     LPRECT clip, LPOLEINPLACEFRAMEINFO info)
{
    if (frame) *frame = nullptr;
    if (document) *document = nullptr;
    if (position) *position = m_rect;
    if (clip) *clip = m_rect;
    if (info) {
        info->fMDIApp = FALSE;
        info->hwndFrame = m_parent;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
    }
    return S_OK;
}

HRESULT WebBrowser::Scroll(SIZE)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::OnUIDeactivate(BOOL)
{
    return S_OK;
}

HRESULT WebBrowser::OnInPlaceDeactivate()
{
    m_controlWindow = nullptr;
    m_inPlaceObject.Reset();
    return S_OK;
}

HRESULT WebBrowser::DiscardUndoState()
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::DeactivateAndUndo()
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::OnPosRectChange(LPCRECT)
{
    return E_NOTIMPL;
}

// IDispatch

HRESULT WebBrowser::GetTypeInfoCount(UINT* count)
{
    if (count) *count = 0;
    return E_NOTIMPL;
}

HRESULT WebBrowser::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::Invoke(DISPID id, REFIID iid, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*, UINT*)
{
    if (!IsEqualIID(iid, IID_NULL)) return E_INVALIDARG;
    if (id == DISPID_DOCUMENTCOMPLETE) {
        // DocumentComplete(frame, url): the arguments come last first.
        IDispatch* frame = nullptr;
        if (parameters && parameters->cArgs >= 2) {
            const VARIANT& first = parameters->rgvarg[parameters->cArgs - 1];
            if (first.vt == VT_DISPATCH)
                frame = first.pdispVal;
            else if (first.vt == (VT_DISPATCH | VT_BYREF) && first.ppdispVal)
                frame = *first.ppdispVal;
        }
        OnDocumentComplete(frame);
        return S_OK;
    }
    if (IsPassedOnEvent(id)) return S_OK;
    return DISP_E_MEMBERNOTFOUND;
}

// IStorage

HRESULT WebBrowser::CreateStream(const OLECHAR*, DWORD, DWORD, DWORD, IStream**)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::OpenStream(const OLECHAR*, void*, DWORD, DWORD, IStream**)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD, IStorage**)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::OpenStorage(const OLECHAR*, IStorage*, DWORD, SNB, DWORD, IStorage**)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::CopyTo(DWORD, const IID*, SNB, IStorage*)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::Commit(DWORD)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::Revert()
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::DestroyElement(const OLECHAR*)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::RenameElement(const OLECHAR*, const OLECHAR*)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*, const FILETIME*)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::SetClass(REFCLSID)
{
    // OleCreate records the control's class in its storage and gives up when that fails;
    // nothing is stored here.
    return S_OK;
}

HRESULT WebBrowser::SetStateBits(DWORD, DWORD)
{
    return S_OK;
}

HRESULT WebBrowser::Stat(STATSTG*, DWORD)
{
    return E_NOTIMPL;
}
