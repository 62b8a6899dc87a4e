// The system assessment's scores as the live engine reads them when it is made: a data store
// of real files in a Windows folder of the test's own, the tool run recorded, and a query whose
// node lists come from a real MSXML document. The real environment under Wine has neither
// tool nor query classes.

#include "EngineTestSupport.h"
#include "TestFiles.h"
#include "TestHandles.h"

#include <engines/DShowPreview.h>

#include <framework/ComPtr.h>
#include <framework/SharedObject.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// {F5078F32-C551-11D3-89B9-0000F81FE221}: MSXML 3's DOM document.
constexpr CLSID kDomDocument30 = {0xF5078F32, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
// {2933BF81-7B36-11D2-B20E-00C04F983E60}
constexpr IID kDomDocumentInterface = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// The environment's callbacks capture nothing, so they reach the current case through these three
// globals. The test sets the folder and the XML and empties the runs before it makes an engine,
// because the callbacks read them while that engine is being used.
std::wstring g_windowsFolder;
std::vector<std::wstring> g_toolRuns;
std::wstring g_assessmentXml;

// The most recent assessment over a real DOM document of g_assessmentXml.
class FakeRecentQuery : public IQueryRecentWinSATAssessment
{
public:
    using InterfaceList = Interfaces<IQueryRecentWinSATAssessment>;

    // The query interface derives from IDispatch, so its four methods need bodies before the class
    // can be instantiated, even though they all refuse.
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    // Each call parses g_assessmentXml into a new document and lets MSXML evaluate xPath, so a
    // wrong path from the engine finds no nodes here just as it would in production. The second
    // argument is ignored. The calling thread must have COM initialised, or CoCreateInstance fails
    // and its error is returned.
    STDMETHODIMP get_XML(BSTR xPath, BSTR, IXMLDOMNodeList** nodes) override
    {
        IXMLDOMDocument* document = nullptr;
        HRESULT hr = CoCreateInstance(kDomDocument30, nullptr, CLSCTX_INPROC_SERVER, kDomDocumentInterface,
                                      reinterpret_cast<void**>(&document));
        if (FAILED(hr)) return hr;
        BSTR text = SysAllocString(g_assessmentXml.c_str());
        VARIANT_BOOL loaded = VARIANT_FALSE;
        hr = document->loadXML(text, &loaded);
        SysFreeString(text);
        // loadXML answers malformed text with S_FALSE, which SUCCEEDED accepts, so the flag has to
        // be checked as well.
        if (SUCCEEDED(hr) && loaded != VARIANT_TRUE) hr = E_FAIL;
        if (SUCCEEDED(hr)) hr = document->selectNodes(xPath, nodes);
        // The node list holds its own references into the document, so it stays usable after this
        // release.
        document->Release();
        return hr;
    }
    STDMETHODIMP get_Info(IDispatch**) override { return E_NOTIMPL; }
};

// Can be created but gives no nodes, so the scores a test reads can come only from
// FakeRecentQuery.
class FakeAllQuery : public IQueryAllWinSATAssessments
{
public:
    using InterfaceList = Interfaces<IQueryAllWinSATAssessments>;

    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP get_AllXML(BSTR, BSTR, IXMLDOMNodeList**) override { return E_NOTIMPL; }
};

// Takes the place of CoCreateInstance. Class and interface must both match, which is what makes
// the casts of the untyped out pointer valid. Any other pair gets null and the error of an
// unregistered class.
HRESULT CreateFakeQuery(REFCLSID clsid, REFIID iid, void** object)
{
    *object = nullptr;
    if (IsEqualCLSID(clsid, kQueryRecentWinSatClass) && IsEqualIID(iid, __uuidof(IQueryRecentWinSATAssessment))) {
        return SharedObject<FakeRecentQuery>::Create(reinterpret_cast<IQueryRecentWinSATAssessment**>(object));
    }
    if (IsEqualCLSID(clsid, kQueryAllWinSatClass) && IsEqualIID(iid, __uuidof(IQueryAllWinSATAssessments))) {
        return SharedObject<FakeAllQuery>::Create(reinterpret_cast<IQueryAllWinSATAssessments**>(object));
    }
    return REGDB_E_CLASSNOTREG;
}

AssessmentEnvironment FakeAssessment()
{
    return {[] { return g_windowsFolder; },
            [](const wchar_t* command) {
                // No process is started; the command line is only kept for the test to compare.
                g_toolRuns.emplace_back(command);
                return 1;
            },
            &CreateFakeQuery};
}

struct ReadScores
{
    float encode;
    float graphics;
};

ReadScores MakeEngineAndRead(const AssessmentEnvironment& environment)
{
    DShowPreview* engine = nullptr;
    EXPECT_EQ(S_OK, DShowPreview::CreateInstance(nullptr, nullptr, environment, &engine));
    // EXPECT_EQ does not stop the function, and ASSERT_EQ cannot be used where a value is
    // returned, so a failed creation is caught here. The -1 differs from the 0 of a score that is
    // absent.
    if (!engine) return {-1.0f, -1.0f};
    // The scores are copied out first, since the engine may be gone after Release.
    const ReadScores scores = {engine->VideoEncodeScore(), engine->GraphicsScore()};
    engine->ReleaseReaderCallbacks();
    engine->Release();
    return scores;
}

} // namespace

TEST(AssessmentScores, TheDataStoreDecidesTheToolRunAndTheQueryGivesTheScores)
{
    const std::wstring both =
        L"<WinSAT><WinSPR><VideoEncodeScore>5.9</VideoEncodeScore><GraphicsScore>4.2</GraphicsScore></WinSPR></WinSAT>";
    const std::wstring encodeOnly = L"<WinSAT><WinSPR><VideoEncodeScore>6.1</VideoEncodeScore></WinSPR></WinSAT>";
    const struct
    {
        const char* name;
        std::vector<std::wstring> files; // in the data store; none: no data store
        // A case that lists files needs true here, because they are written into the folder this
        // creates.
        bool dataStore;
        const std::wstring* xml;
        // Follows from the file names: either Formal.Assessment file, Recent or Initial, makes the
        // tool run needless, while a Disk.Assessment file alone does not.
        bool toolRuns;
        float encode;
        // With encodeOnly the XML has no GraphicsScore element, so 0 is expected beside an encode
        // score of 6.1.
        float graphics;
    } cases[] = {
        {"a recent formal assessment",
         {L"2023-05-04 10.11.12.345 Formal.Assessment (Recent).WinSAT.xml"},
         true,
         &both,
         false,
         5.9f,
         4.2f},
        {"the initial formal assessment among others",
         {L"2023-05-04 Disk.Assessment (Recent).WinSAT.xml", L"2020-01-01 Formal.Assessment (Initial).WinSAT.xml"},
         true,
         &both,
         false,
         5.9f,
         4.2f},
        {"only another assessment", {L"2023-05-04 Disk.Assessment (Recent).WinSAT.xml"}, true, &both, true, 5.9f, 4.2f},
        {"no data store", {}, false, &encodeOnly, true, 6.1f, 0.0f},
    };
    for (const auto& c : cases) {
        const testsupport::TestFolder windows(L"veltrix-windows");
        g_windowsFolder = windows.Trimmed();
        const std::wstring store = g_windowsFolder + L"\\Performance\\WinSAT\\DataStore";
        if (c.dataStore) {
            // CreateDirectoryW makes one level at a time and fails if the folder exists, so
            // parents come first and each case needs a fresh Windows folder.
            ASSERT_TRUE(CreateDirectoryW((g_windowsFolder + L"\\Performance").c_str(), nullptr)) << c.name;
            ASSERT_TRUE(CreateDirectoryW((g_windowsFolder + L"\\Performance\\WinSAT").c_str(), nullptr)) << c.name;
            ASSERT_TRUE(CreateDirectoryW(store.c_str(), nullptr)) << c.name;
        }
        for (const std::wstring& file : c.files) {
            // The content holds no scores: only the file's name can matter, and the numbers must
            // come from the query.
            ASSERT_TRUE(testsupport::WriteBytes(store + L"\\" + file, "<WinSAT/>")) << c.name;
        }
        // Without this the last case would count two runs, its own and the one before.
        g_toolRuns.clear();
        g_assessmentXml = *c.xml;
        const ReadScores scores = MakeEngineAndRead(FakeAssessment());
        EXPECT_FLOAT_EQ(c.encode, scores.encode) << c.name;
        EXPECT_FLOAT_EQ(c.graphics, scores.graphics) << c.name;
        if (c.toolRuns) {
            // Stops the test before g_toolRuns[0] is read from an empty vector.
            ASSERT_EQ(1u, g_toolRuns.size()) << c.name;
            EXPECT_EQ(L"\"" + g_windowsFolder + L"\\sysnative\\WinSAT.exe\" formal", g_toolRuns[0]) << c.name;
        } else {
            EXPECT_TRUE(g_toolRuns.empty()) << c.name;
        }
    }
}

namespace
{

DWORD WINAPI MakeRealEngine(void* parameter)
{
    // COM is initialised per thread, so this one needs its own call. The engine is released inside
    // MakeEngineAndRead, before CoUninitialize.
    CoInitialize(nullptr);
    *static_cast<ReadScores*>(parameter) = MakeEngineAndRead(SystemAssessmentEnvironment());
    CoUninitialize();
    return 0;
}

} // namespace

// Under Wine the data store is empty, the tool missing and the query classes unregistered.
TEST(AssessmentScores, TheRealEnvironmentUnderWineGivesZeroWithoutHanging)
{
    // Starts at -1 so that the zeros expected below must have been written by the thread.
    ReadScores scores = {-1.0f, -1.0f};
    testsupport::UniqueHandle thread(CreateThread(nullptr, 0, &MakeRealEngine, &scores, 0, nullptr));
    // A separate thread turns a hang into a failure after 30 seconds. The fatal assertion also
    // keeps the scores from being read before the thread has ended.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.Get(), 30000));
    EXPECT_EQ(0.0f, scores.encode);
    EXPECT_EQ(0.0f, scores.graphics);
}
