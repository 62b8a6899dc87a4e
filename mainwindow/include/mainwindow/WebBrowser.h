#pragma once
// The small OLE container that hosts the system's web browser control in place inside a
// window of the about dialog: client site, in-place site, storage stub and sink of the
// control's page events. When a page has loaded it restyles it (RestylePage).
//
// Lifetime: Create hands out the one reference of its maker; the control holds others while
// it is connected. Close disconnects the events, closes the control and clears its client
// site, after which the control lets go of the host and the last Release frees it.
// Threads: the GUI thread of a single-threaded apartment; the control calls its site there.

#include <mainwindow/PageRestyle.h>

#include <framework/ComPtr.h>

#include <exdisp.h>
#include <ole2.h>

#include <memory>

// What the host reaches outside itself; the program uses the real one, tests their own.
struct BrowserPlatform
{
    // The class of the browser control: CLSID_WebBrowser.
    CLSID browserClass;
    // Shows a failure of the control's creation: a message box without owner, caption
    // "Error", the error icon.
    void (*showError)(const wchar_t* message);
    // The loaded page of the browser: its document's view (MakeHtmlPageDocument), or null.
    std::unique_ptr<PageDocument> (*openDocument)(IWebBrowser2* browser);
};
const BrowserPlatform& ProgramBrowserPlatform();
// Null sets the program's platform back.
void SetBrowserPlatform(const BrowserPlatform* platform);

class WebBrowser : public IOleClientSite, public IOleInPlaceSite, public IDispatch, public IStorage
{
public:
    // Makes the host in the parent window and the control in it; when the control could be
    // made, its window is shown and it shows "about:blank". The host is handed out even when
    // the control failed (the failure was shown).
    static HRESULT Create(HWND parent, WebBrowser** browser);
    // Hosts alive in the process.
    static long LiveCount();

    // The control's rectangle in pixels of the parent window.
    HRESULT SetRect(const RECT& rect);
    // The control's own window, null while it is not active in place.
    HWND GetControlWindow();
    HRESULT Navigate(const std::wstring& url);
    HRESULT ConnectEvents(bool connect);
    void OnDocumentComplete(IDispatch* frame);
    // Lets the control go: events, the OLE object closed, its client site cleared, released.
    void Close();
    bool HasControl() const { return static_cast<bool>(m_browser); }

    // IUnknown: IUnknown, IOleInPlaceSite and IDispatch; E_NOINTERFACE for anything else.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override;
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override;
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL show) override;
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override;

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override;
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnUIActivate() override;
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE extent) override;
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL undoable) override;
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override;
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override;
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override;

    // IDispatch: the sink of the control's page events.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

    // IStorage: a stub that stores nothing; every operation E_NOTIMPL except SetStateBits and
    // SetClass (S_OK: OleCreate fails the control's creation when SetClass fails).
    HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                           IStream** stream) override;
    HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                                         IStream** stream) override;
    HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                            IStorage** storage) override;
    HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                                          DWORD reserved, IStorage** storage) override;
    HRESULT STDMETHODCALLTYPE CopyTo(DWORD excludedCount, const IID* excluded, SNB excludedNames,
                                     IStorage* destination) override;
    HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR* name, IStorage* destination, const OLECHAR* newName,
                                            DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                           IEnumSTATSTG** elements) override;
    HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR* name) override;
    HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR* oldName, const OLECHAR* newName) override;
    HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR* name, const FILETIME* created, const FILETIME* accessed,
                                              const FILETIME* modified) override;
    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override;
    HRESULT STDMETHODCALLTYPE SetStateBits(DWORD bits, DWORD mask) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;

private:
    explicit WebBrowser(HWND parent);
    virtual ~WebBrowser();
    WebBrowser(const WebBrowser&) = delete;
    WebBrowser& operator=(const WebBrowser&) = delete;

    bool CreateBrowserControl();

    ComPtr<IOleObject> m_oleObject;
    ComPtr<IOleInPlaceObject> m_inPlaceObject;
    ComPtr<IWebBrowser2> m_browser;
    volatile LONG m_refCount = 0;
    RECT m_rect{-300, -300, 300, 300};
    HWND m_parent = nullptr;
    HWND m_controlWindow = nullptr;
    DWORD m_cookie = 0;
    bool m_connected = false;
    bool m_lockedRunning = false;
};
