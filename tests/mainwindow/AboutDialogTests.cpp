// The about dialog from the test program's own resources (template 103, group icon 109 and
// the version information), driven from a timer inside its modal loop or made modeless and
// never shown; the browser host with the real browser control of this Wine (which has no
// HTML engine: pages never complete) and, for the restyling, a fake page.

#include <mainwindow/AboutDialog.h>
#include <mainwindow/PageRestyle.h>
#include <mainwindow/WebBrowser.h>

#include <shell/DesignUnits.h>

#include "MainWindowTestSupport.h"
#include "ModalDialogDriver.h"

#include <exdispid.h>

#include <functional>

using namespace MainWindowTest;

// Checks the about dialog and the browser host inside it from outside, through window handles,
// plain functions and COM interfaces. AboutDialogTest points the program at a temporary resources
// folder and installs a BrowserPlatform that records errors in g_errors; its tests then write an
// ini file and open the dialog hidden or modal. HostTest adds a parent window and swaps
// openDocument, so that a DocumentComplete event reaches FakeDocument and FakeNode, which log the
// calls in a PageLog. The platform is shared by pointer, so it is installed before a dialog or
// host is made and withdrawn in TearDown. WebBrowser::LiveCount shows whether a host outlived its
// owner.
inline bool operator==(const SIZE& a, const SIZE& b)
{
    return a.cx == b.cx && a.cy == b.cy;
}
// Both SIZE operators stand outside the unnamed namespace because SIZE is a global type:
// googletest's templates find them by argument-dependent lookup, which searches the global
// namespace but not the unnamed one inside it.
inline std::ostream& operator<<(std::ostream& out, const SIZE& s)
{
    return out << s.cx << " x " << s.cy;
}

namespace
{
using testsupport::TextOf;

// Measures the outer window, frame and caption included, in pixels.
SIZE SizeOf(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// A static control's id of -1 may be held as -1 or, when kept in 16 bits, as 65535, so the second
// lookup catches the other form.
HWND IconControlOf(HWND dialog)
{
    HWND icon = GetDlgItem(dialog, -1);
    return icon ? icon : GetDlgItem(dialog, 0xFFFF);
}

// Runs the modal dialog and acts on it once, from a thread timer inside its modal loop.
class DialogDriver
{
public:
    // Blocks until the dialog closes, so `act` must itself bring about the closing, here by
    // posting a message. The result is whatever ShowAboutDialog returned.
    INT_PTR Run(HWND owner, std::function<void(HWND)> act)
    {
        // Must exist before the dialog opens: the next call does not return until the dialog has
        // ended.
        testsupport::ModalDialogDriver driver({std::move(act)});
        const INT_PTR result = ShowAboutDialog(owner, 0);
        acted = driver.Ran() == 1;
        return result;
    }
    // False when the callback did not run exactly once; values gathered by the callback mean
    // nothing then.
    bool acted = false;
};

// RecordError gets no context argument, so the messages go to a global, which SetUp empties for
// each test.
std::vector<std::wstring> g_errors;
void RecordError(const wchar_t* message)
{
    g_errors.push_back(message);
}

class AboutDialogTest : public testing::Test
{
protected:
    // The real browser control; its failures recorded, never shown in a modal box.
    void SetUp() override
    {
        SetAboutResourcesFolder(m_resources.Path() + L"\\");
        // Starts from the program's own platform and replaces just the error display, so the real
        // control is still created.
        m_platform = ProgramBrowserPlatform();
        m_platform.showError = RecordError;
        // The address is installed, not a snapshot: HostTest changes openDocument and browserClass
        // later and relies on the host seeing that.
        SetBrowserPlatform(&m_platform);
        g_errors.clear();
    }
    void TearDown() override
    {
        SetAboutResourcesFolder(std::wstring());
        // Withdrawn here because m_platform is a member and dies with the fixture; the pump then
        // delivers what is still queued.
        SetBrowserPlatform(nullptr);
        PumpMessages();
    }

    // Writes the section header before `body`, so callers pass just the key lines; an empty body
    // leaves a section without keys. A failed ASSERT here returns from this helper, not from the
    // calling test.
    void WriteIni(const std::string& body)
    {
        ASSERT_TRUE(testsupport::WriteBytes(m_resources / L"AboutProfile.ini", "[AboutLayoutData]\r\n" + body));
    }
    std::wstring IniPath() const { return m_resources / L"AboutProfile.ini"; }

    // The dialog made modeless and never shown (a shown top-level window costs seconds here).
    HWND OpenHidden()
    {
        // Uses the modal dialog's template and procedure but returns at once. The caller owns the
        // window and ends it with DestroyWindow.
        return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAboutDialogTemplateId), HwndOf(Stage()),
                                  AboutDialogProc, 0);
    }

    testsupport::TestFolder m_resources{L"veltrix-about-res"};
    BrowserPlatform m_platform{};
};

std::wstring TestProgramPath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

TEST_F(AboutDialogTest, ProductVersionFromTheVersionInformation)
{
    EXPECT_EQ(L"1.0.0.0", GetProductVersion(TestProgramPath()));
    // A file without a version resource and a file that does not exist both have to give an empty
    // string.
    const std::wstring plain = m_resources / L"plain.dat";
    ASSERT_TRUE(testsupport::WriteBytes(plain, "no version information here"));
    EXPECT_EQ(L"", GetProductVersion(plain));
    EXPECT_EQ(L"", GetProductVersion(m_resources / L"missing.exe"));
}

TEST_F(AboutDialogTest, SizeFromTheIniFallsBackToFiveHundredForWhatIsNoPositiveNumber)
{
    struct Case
    {
        const char* ini; // null: no file
        SIZE size;
    };
    // Width and height fall back separately: a width of 720 with no height gives 720 x 500. Zero,
    // negative numbers, words and empty values count as missing.
    const Case cases[] = {
        {nullptr, {500, 500}},
        {"AboutDialogWidth=640\r\nAboutDialogHeight=480\r\n", {640, 480}},
        {"AboutDialogWidth=720\r\n", {720, 500}},
        {"AboutDialogWidth=0\r\nAboutDialogHeight=0\r\n", {500, 500}},
        {"AboutDialogWidth=-40\r\nAboutDialogHeight=-1\r\n", {500, 500}},
        {"AboutDialogWidth=wide\r\nAboutDialogHeight=\r\n", {500, 500}},
    };
    for (const Case& c : cases) {
        // Removes the previous case's file, without which the null case would read old values.
        DeleteFileW(IniPath().c_str());
        if (c.ini) WriteIni(c.ini);
        EXPECT_EQ(c.size, ReadAboutDialogSize(IniPath())) << (c.ini ? c.ini : "no file");
    }
}

TEST_F(AboutDialogTest, DialogTakesItsSizeFromTheIniCappedToTheWorkArea)
{
    struct Case
    {
        const char* name;
        const char* ini;
        RECT workArea;
        SIZE size;
    };
    // In the last case both rules act: 480 * 92 / 96 = 460 fits into 600, while 2000 * 92 / 96 is
    // about 1917 and is cut to 800.
    const Case cases[] = {
        {"from the ini", "AboutDialogWidth=640\r\nAboutDialogHeight=480\r\n", {0, 0, 1280, 1024}, {640, 480}},
        {"missing", "", {0, 0, 1280, 1024}, {500, 500}},
        {"zero", "AboutDialogWidth=0\r\nAboutDialogHeight=300\r\n", {0, 0, 1280, 1024}, {500, 300}},
        {"not a number", "AboutDialogWidth=auto\r\nAboutDialogHeight=auto\r\n", {0, 0, 1280, 1024}, {500, 500}},
        // At the fitted 92 DPI of this work area 480 DIPs are 460 pixels.
        {"wider than the work area",
         "AboutDialogWidth=2000\r\nAboutDialogHeight=480\r\n",
         {0, 0, 800, 600},
         {800, 460}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni(c.ini);
        // Set before the dialog is opened, since the expected size depends on it, and scoped to
        // one turn of the loop so that each case has its own.
        WorkArea area(c.workArea);
        ASSERT_TRUE(area.IsSet());
        const HWND dialog = OpenHidden();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(c.size, SizeOf(dialog));
        // The icon centred near the top, the version line below it.
        const HWND icon = IconControlOf(dialog);
        ASSERT_TRUE(icon);
        const RECT iconRect = ChildRect(icon);
        EXPECT_EQ(10, iconRect.top);
        // Half of each width is taken separately: for a dialog 500 wide and an icon 128 wide, 250
        // - 64 = 186.
        EXPECT_EQ(c.size.cx / 2 - (iconRect.right - iconRect.left) / 2, iconRect.left);
        const RECT version = ChildRect(GetDlgItem(dialog, kAboutVersionControlId));
        // The 20 is the 10 pixels above the icon plus a gap of 10 below it: an icon 128 high ends
        // at 138 and the version line starts at 148.
        EXPECT_EQ(iconRect.bottom - iconRect.top + 20, version.top);
        DestroyWindow(dialog);
    }
}

TEST_F(AboutDialogTest, ModalDialogShowsNameVersionAndIconAndClosesOnlyOnEnterAndClose)
{
    WriteIni("AboutDialogWidth=600\r\nAboutDialogHeight=450\r\n");
    struct Seen
    {
        std::wstring caption, version;
        SIZE size{}, icon{};
        long hosts = 0;
        bool openAfterEscape = false;
    } seen;
    DialogDriver driver;
    // Everything is read inside the callback, because the dialog's windows are gone once Run
    // returns.
    const INT_PTR result = driver.Run(HwndOf(Stage()), [&](HWND dialog) {
        seen.caption = TextOf(dialog);
        seen.version = TextOf(GetDlgItem(dialog, kAboutVersionControlId));
        seen.size = SizeOf(dialog);
        seen.icon = SizeOf(IconControlOf(dialog));
        seen.hosts = WebBrowser::LiveCount();
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0); // the Escape key
        // EndDialog hides a modal dialog at once but destroys it later, so visibility tells
        // whether Escape ended it. The message was sent, not posted, so it has been handled by
        // now.
        seen.openAfterEscape = IsWindowVisible(dialog) != FALSE;
        // Posted, so that the callback returns before the dialog closes. The 7 in lParam is
        // expected back as the dialog's result, which shows that the close came from this message.
        PostMessageW(dialog, WM_CLOSE, 0, 7);
    });
    ASSERT_TRUE(driver.acted);
    EXPECT_EQ(7, result);
    EXPECT_EQ(L"About Veltrix Pro", seen.caption);
    EXPECT_EQ(L"Veltrix Pro Ver:1.0.0.0", seen.version);
    EXPECT_EQ((SIZE{600, 450}), seen.size);
    EXPECT_EQ((SIZE{128, 128}), seen.icon);
    EXPECT_EQ(1, seen.hosts);
    EXPECT_TRUE(seen.openAfterEscape);
    EXPECT_EQ(0, WebBrowser::LiveCount());

    // A second dialog is needed because the first has ended; Enter has to end this one with result
    // 0.
    DialogDriver enter;
    EXPECT_EQ(0, enter.Run(HwndOf(Stage()), [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDOK, 0); }));
    EXPECT_EQ(0, WebBrowser::LiveCount());
}

TEST_F(AboutDialogTest, OpeningAndClosingTwentyTimesLeavesNoHostAlive)
{
    for (int i = 0; i < 20; ++i) {
        const HWND dialog = OpenHidden();
        ASSERT_TRUE(dialog);
        // Exactly one, not at least one: a host left over from an earlier turn would make this 2.
        ASSERT_EQ(1, WebBrowser::LiveCount()) << i;
        // The control really is there, in the browser's host control.
        EXPECT_TRUE(GetWindow(GetDlgItem(dialog, kAboutBrowserControlId), GW_CHILD)) << i;
        ASSERT_TRUE(g_errors.empty()) << testing::PrintToString(g_errors);
        DestroyWindow(dialog);
        // Lets messages left by the destruction run before the hosts are counted.
        PumpMessages();
        ASSERT_EQ(0, WebBrowser::LiveCount()) << i;
    }
}

TEST_F(AboutDialogTest, GroupIconStopsAtTheFirst128PixelImageAndDestroysTheOthers)
{
    // Receives the handle of each image the loader made, including those it has since destroyed.
    std::vector<HICON> made;
    const HICON icon = LoadGroupIcon(GetModuleHandleW(nullptr), kAboutIconId, &made);
    ASSERT_TRUE(icon);
    std::vector<LONG> widths;
    for (HICON each : made) {
        ICONINFO info{};
        if (each == icon || !GetIconInfo(each, &info)) {
            // 128 merely marks the returned handle, whose real width is measured below; -1 marks a
            // handle that GetIconInfo refuses because the icon is destroyed.
            widths.push_back(each == icon ? 128 : -1);
            continue;
        }
        widths.push_back(0); // still alive: a leak
        // GetIconInfo hands out new bitmaps that the caller must delete, apart from the icon
        // itself.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    // Three images were made and destroyed before the 128 pixel one. A search that went on after
    // it would add a fifth entry.
    EXPECT_EQ((std::vector<LONG>{-1, -1, -1, 128}), widths);
    EXPECT_EQ(icon, made.back());
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    // A monochrome icon has no colour bitmap; its mask has the same width.
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    EXPECT_EQ(128, bitmap.bmWidth);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // The returned icon belongs to the caller.
    DestroyIcon(icon);
    EXPECT_EQ(nullptr, LoadGroupIcon(GetModuleHandleW(nullptr), 4321));
}

// The page, faked.

struct PageLog
{
    std::wstring scroll, border, background;
    std::vector<std::wstring> reads; // every value read, in order
    // One entry per link, so its size is also the number of "a" elements the page reports.
    std::vector<std::wstring> linkTargets;
    // Index of the node that refuses SetValue; nodes count from 0, so -1 lets all of them accept
    // it.
    int failSetValueAt = -1;
    int opened = 0;
};
// Borrowed from the running test; while it is null, OpenFakePage gives no document.
PageLog* g_page = nullptr;

// One node of a chain of `count` siblings. Each step makes a new object, so a node starts with the
// value "initial" whatever was written to the one before it.
class FakeNode : public PageNode
{
public:
    FakeNode(PageLog& log, int index, int count) : m_log(log), m_index(index), m_count(count) {}
    // The two nodes differ in type and in the case of their name, as a doctype and the root
    // element do in the DOM.
    HRESULT GetType(long* type) override
    {
        *type = m_index == 0 ? 10 : 1;
        return S_OK;
    }
    HRESULT GetName(std::wstring* name) override
    {
        *name = m_index == 0 ? L"html" : L"HTML";
        return S_OK;
    }
    // Logs the read as well as answering it, so the order of reads and writes can be checked
    // afterwards.
    HRESULT GetValue(std::wstring* value) override
    {
        *value = m_value;
        m_log.reads.push_back(m_value);
        return S_OK;
    }
    HRESULT SetValue(const std::wstring& value) override
    {
        if (m_index == m_log.failSetValueAt) return E_ACCESSDENIED;
        m_value = value;
        return S_OK;
    }
    // The end of the chain is S_FALSE with a null pointer, a success code, so a caller has to look
    // for more than failure. With two nodes, index 0 leads to 1, and 1 ends the walk.
    HRESULT NextSibling(std::unique_ptr<PageNode>* next) override
    {
        if (m_index + 1 >= m_count) {
            next->reset();
            return S_FALSE;
        }
        next->reset(new FakeNode(m_log, m_index + 1, m_count));
        return S_OK;
    }

private:
    PageLog& m_log;
    int m_index;
    int m_count;
    std::wstring m_value = L"initial";
};

class FakeDocument : public PageDocument
{
public:
    explicit FakeDocument(PageLog& log) : m_log(log) {}
    HRESULT SetBodyScroll(const std::wstring& value) override
    {
        m_log.scroll = value;
        return S_OK;
    }
    HRESULT SetBodyStyle(const std::wstring& border, const std::wstring& background) override
    {
        m_log.border = border;
        m_log.background = background;
        return S_OK;
    }
    HRESULT FirstTopLevelNode(std::unique_ptr<PageNode>* node) override
    {
        node->reset(new FakeNode(m_log, 0, 2));
        return S_OK;
    }
    HRESULT GetElementCount(const std::wstring& tag, long* count) override
    {
        *count = tag == L"a" ? static_cast<long>(m_log.linkTargets.size()) : 0;
        return S_OK;
    }
    // Accepts nothing but the target of an existing link. A wrong tag, name or index, such as 3
    // with three links, comes back as a failure that RestylePage would return.
    HRESULT SetElementAttribute(const std::wstring& tag, long index, const std::wstring& name,
                                const std::wstring& value) override
    {
        if (tag != L"a" || name != L"target" || index < 0 || index >= static_cast<long>(m_log.linkTargets.size()))
            return E_INVALIDARG;
        m_log.linkTargets[static_cast<size_t>(index)] = value;
        return S_OK;
    }

private:
    PageLog& m_log;
};

TEST_F(AboutDialogTest, RestylingSetsTheBodyWalksTheTopLevelNodesAndOpensLinksOutside)
{
    PageLog log;
    // The middle link already has a target, to show that it is replaced too.
    log.linkTargets = {L"", L"_self", L""};
    FakeDocument document(log);
    EXPECT_EQ(S_OK, RestylePage(document));
    EXPECT_EQ(L"auto", log.scroll);
    EXPECT_EQ(L"none", log.border);
    EXPECT_EQ(L"#f0f0f0", log.background);
    // Each node is read once before and once after the write, so two nodes give four reads, and
    // the second of each pair proves that the text was stored.
    const std::vector<std::wstring> reads = {L"initial", kPageDoctypeText, L"initial", kPageDoctypeText};
    EXPECT_EQ(reads, log.reads);
    EXPECT_EQ((std::vector<std::wstring>{L"_blank", L"_blank", L"_blank"}), log.linkTargets);

    // A failing call ends the handling: the links stay as they were.
    PageLog failing;
    failing.linkTargets = {L""};
    // The second node refuses the write. The error has to come back unchanged, and since the links
    // are handled after the nodes, none is touched.
    failing.failSetValueAt = 1;
    FakeDocument failingDocument(failing);
    EXPECT_EQ(E_ACCESSDENIED, RestylePage(failingDocument));
    EXPECT_EQ((std::vector<std::wstring>{L""}), failing.linkTargets);
}

// Stands in for opening the control's real document, so the browser argument is ignored. The
// caller owns the returned document, but not the log it writes to.
std::unique_ptr<PageDocument> OpenFakePage(IWebBrowser2*)
{
    if (!g_page) return nullptr;
    ++g_page->opened;
    return std::unique_ptr<PageDocument>(new FakeDocument(*g_page));
}

class HostTest : public AboutDialogTest
{
protected:
    void SetUp() override
    {
        // Has to come first: it assigns the whole of m_platform and would overwrite openDocument.
        AboutDialogTest::SetUp();
        m_platform.openDocument = OpenFakePage;
        ASSERT_EQ(S_OK, Factory()->CreateStandardWindow(0, 0, 300, 200, nullptr, Stage(), m_parent.Out()));
    }
    void TearDown() override
    {
        // The host is closed and released while its parent window and the platform still exist;
        // the base class withdraws the platform last. A test may already have released the host,
        // hence the check.
        if (m_host) m_host->Close();
        m_host.Reset();
        DestroyWindow(HwndOf(m_parent.Get()));
        g_page = nullptr;
        AboutDialogTest::TearDown();
    }

    ComPtr<IWindow> m_parent;
    ComPtr<WebBrowser> m_host;
};

TEST_F(HostTest, EventSinkAnswers)
{
    ASSERT_EQ(S_OK, WebBrowser::Create(HwndOf(m_parent.Get()), m_host.Out()));
    ASSERT_TRUE(m_host->HasControl());
    EXPECT_TRUE(g_errors.empty());
    // The host is its own event sink, so events can be fired at it without the control.
    IDispatch* sink = m_host.Get();

    DISPPARAMS none{};
    struct Case
    {
        DISPID id;
        const IID* iid;
        HRESULT expected;
    };
    // The handled events must accept an empty argument list. The interface id is checked before
    // the event id: 4711 with IID_IUnknown gives E_INVALIDARG, not DISP_E_MEMBERNOTFOUND.
    const Case cases[] = {
        {DISPID_BEFORENAVIGATE2, &IID_NULL, S_OK},
        {DISPID_NAVIGATECOMPLETE2, &IID_NULL, S_OK},
        {DISPID_STATUSTEXTCHANGE, &IID_NULL, S_OK},
        {DISPID_COMMANDSTATECHANGE, &IID_NULL, S_OK},
        {DISPID_NAVIGATEERROR, &IID_NULL, S_OK},
        {DISPID_NEWWINDOW3, &IID_NULL, S_OK},
        {DISPID_DOWNLOADBEGIN, &IID_NULL, DISP_E_MEMBERNOTFOUND},
        {4711, &IID_NULL, DISP_E_MEMBERNOTFOUND},
        {DISPID_BEFORENAVIGATE2, &IID_IDispatch, E_INVALIDARG},
        {4711, &IID_IUnknown, E_INVALIDARG},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, sink->Invoke(c.id, *c.iid, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr)) << c.id;
    // Starts at 7 to prove that the count is set to 0 even though the call answers E_NOTIMPL.
    UINT count = 7;
    EXPECT_EQ(E_NOTIMPL, sink->GetTypeInfoCount(&count));
    EXPECT_EQ(0u, count);

    // DocumentComplete restyles the page when its frame is given.
    PageLog log;
    log.linkTargets = {L"", L""};
    g_page = &log;
    VARIANT arguments[2];
    VariantInit(&arguments[0]);
    VariantInit(&arguments[1]);
    // Holds a pointer to `arguments`, so the frame filled in below is seen by the second call
    // through this same structure.
    DISPPARAMS withoutFrame{arguments, nullptr, 2, 0};
    EXPECT_EQ(S_OK, sink->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, &withoutFrame, nullptr, nullptr,
                                 nullptr));
    EXPECT_EQ(0, log.opened);
    arguments[1].vt = VT_DISPATCH; // the frame comes first, so last in the array
    // Any non-null IDispatch serves as the frame. The pointer is borrowed without a reference, so
    // the variant must not be cleared.
    arguments[1].pdispVal = sink;
    EXPECT_EQ(S_OK, sink->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, &withoutFrame, nullptr, nullptr,
                                 nullptr));
    EXPECT_EQ(1, log.opened);
    EXPECT_EQ((std::vector<std::wstring>{L"_blank", L"_blank"}), log.linkTargets);
}

TEST_F(HostTest, SiteAndStorageAnswers)
{
    ASSERT_EQ(S_OK, WebBrowser::Create(HwndOf(m_parent.Get()), m_host.Out()));
    IOleClientSite* site = m_host.Get();
    // A non-null start value shows that the call clears the output when it fails.
    IMoniker* moniker = reinterpret_cast<IMoniker*>(1);
    EXPECT_EQ(E_FAIL, site->GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_CONTAINER, &moniker));
    EXPECT_EQ(nullptr, moniker);
    // E_FAIL belongs to one pair of arguments; changing either of them gives E_NOTIMPL.
    EXPECT_EQ(E_NOTIMPL, site->GetMoniker(OLEGETMONIKER_FORCEASSIGN, OLEWHICHMK_CONTAINER, &moniker));
    EXPECT_EQ(E_NOTIMPL, site->GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJREL, &moniker));
    IOleContainer* container = nullptr;
    EXPECT_EQ(E_NOINTERFACE, site->GetContainer(&container));
    EXPECT_EQ(E_NOTIMPL, site->SaveObject());
    EXPECT_EQ(S_OK, site->ShowObject());
    EXPECT_EQ(S_OK, site->OnShowWindow(TRUE));
    EXPECT_EQ(E_NOTIMPL, site->RequestNewObjectLayout());

    IOleInPlaceSite* inPlace = m_host.Get();
    HWND window = nullptr;
    EXPECT_EQ(S_OK, inPlace->GetWindow(&window));
    EXPECT_EQ(HwndOf(m_parent.Get()), window);
    EXPECT_EQ(S_OK, inPlace->CanInPlaceActivate());
    EXPECT_EQ(E_NOTIMPL, inPlace->Scroll(SIZE{1, 1}));
    EXPECT_EQ(E_NOTIMPL, inPlace->DiscardUndoState());
    // Comes before GetWindowContext, which is expected to report this rectangle as both position
    // and clip.
    m_host->SetRect(RECT{0, 0, 200, 100});
    IOleInPlaceFrame* frame = reinterpret_cast<IOleInPlaceFrame*>(1);
    IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(1);
    RECT position{}, clip{};
    OLEINPLACEFRAMEINFO info{sizeof info};
    // Set to a dummy handle, like the two pointers above, to prove that the host overwrites it
    // with null.
    info.haccel = reinterpret_cast<HACCEL>(1);
    EXPECT_EQ(S_OK, inPlace->GetWindowContext(&frame, &document, &position, &clip, &info));
    EXPECT_EQ(nullptr, frame);
    EXPECT_EQ(nullptr, document);
    EXPECT_EQ((RECT{0, 0, 200, 100}), position);
    EXPECT_EQ((RECT{0, 0, 200, 100}), clip);
    EXPECT_FALSE(info.fMDIApp);
    EXPECT_EQ(HwndOf(m_parent.Get()), info.hwndFrame);
    EXPECT_EQ(nullptr, info.haccel);

    IStorage* storage = m_host.Get();
    IStream* stream = nullptr;
    EXPECT_EQ(E_NOTIMPL, storage->CreateStream(L"s", 0, 0, 0, &stream));
    EXPECT_EQ(E_NOTIMPL, storage->Commit(0));
    EXPECT_EQ(E_NOTIMPL, storage->Stat(nullptr, 0));
    EXPECT_EQ(S_OK, storage->SetStateBits(0, 0));
    EXPECT_EQ(S_OK, storage->SetClass(CLSID_NULL)); // OleCreate needs it

    // Only these three answer QueryInterface.
    struct Query
    {
        const IID* iid;
        bool answers;
    };
    // The host also implements IOleClientSite and IStorage, but callers reach those by C++
    // conversion, as `site` and `storage` above do; asking for them is refused. So is IOleWindow,
    // although IOleInPlaceSite derives from it.
    const Query queries[] = {{&IID_IUnknown, true},        {&IID_IOleInPlaceSite, true}, {&IID_IDispatch, true},
                             {&IID_IOleClientSite, false}, {&IID_IStorage, false},       {&IID_IOleWindow, false}};
    for (const Query& q : queries) {
        // Declared inside the loop so that a granted reference is released before the next query.
        ComPtr<IUnknown> answer;
        EXPECT_EQ(q.answers ? S_OK : E_NOINTERFACE, site->QueryInterface(*q.iid, answer.Out()));
    }
}

TEST_F(HostTest, AControlThatCannotBeMadeIsReportedAndTheHostStillGoes)
{
    // A made-up class id, set after SetUp but before Create, makes creating the control fail.
    m_platform.browserClass = GUID{0x0BAD0BAD, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    // Create still succeeds: the failure shows in HasControl and in the recorded message, not in
    // the result.
    ASSERT_EQ(S_OK, WebBrowser::Create(HwndOf(m_parent.Get()), m_host.Out()));
    EXPECT_FALSE(m_host->HasControl());
    EXPECT_EQ((std::vector<std::wstring>{L"Cannot create oleObject CLSID_WebBrowser"}), g_errors);
    EXPECT_EQ(1, WebBrowser::LiveCount());
    // Released without Close: with no control made, dropping this reference is enough to end the
    // host.
    m_host.Reset();
    EXPECT_EQ(0, WebBrowser::LiveCount());
}
} // namespace
