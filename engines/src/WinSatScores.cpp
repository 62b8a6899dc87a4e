// The scores of the Windows System Assessment that limit recordings.

#include <engines/DShowPreview.h>

#include <framework/ComPtr.h>
#include <framework/Utilities.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace
{

constexpr const wchar_t* kDataStore = L"\\Performance\\WinSAT\\DataStore";
constexpr const wchar_t* kFormalNames[] = {L"Formal.Assessment (Recent).WinSAT.xml",
                                           L"Formal.Assessment (Initial).WinSAT.xml"};
constexpr const wchar_t* kVideoEncodeScorePath = L"WinSAT/WinSPR/VideoEncodeScore";
constexpr const wchar_t* kGraphicsScorePath = L"WinSAT/WinSPR/GraphicsScore";

// Owns one BSTR.
class Bstr
{
public:
    explicit Bstr(const wchar_t* text = nullptr) noexcept : m_text(text ? SysAllocString(text) : nullptr) {}
    ~Bstr() { SysFreeString(m_text); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR Get() const noexcept { return m_text; }
    BSTR* Out() noexcept
    {
        SysFreeString(m_text);
        m_text = nullptr;
        return &m_text;
    }

private:
    BSTR m_text;
};

std::wstring SystemWindowsFolder()
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

HRESULT CreateInProcessObject(REFCLSID clsid, REFIID iid, void** object)
{
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
}

} // namespace

AssessmentEnvironment SystemAssessmentEnvironment()
{
    return {&SystemWindowsFolder, &RunAndWait, &CreateInProcessObject};
}

HRESULT DShowPreview::ReadWinSatScores()
{
    const std::wstring windows = m_environment.windowsFolder ? m_environment.windowsFolder() : std::wstring();
    ListWinSatFiles(windows + kDataStore);

    bool formal = false;
    for (const std::wstring& name : m_assessmentFiles) {
        for (const wchar_t* formalName : kFormalNames) formal = formal || name.find(formalName) != std::wstring::npos;
        if (formal) break;
    }
    if (!formal && m_environment.runAndWait) {
        // A 32-bit process sees the 64-bit system folder as "sysnative".
        const std::wstring command = L"\"" + windows + L"\\sysnative\\WinSAT.exe\" formal";
        m_environment.runAndWait(command.c_str());
    }

    ComPtr<IQueryRecentWinSATAssessment> recent;
    ComPtr<IQueryAllWinSATAssessments> all;
    HRESULT hr = CreateWinSatQuery(recent.Out(), all.Out());
    if (FAILED(hr)) return hr;
    const Bstr encodePath(kVideoEncodeScorePath);
    hr = QueryWinSatScore(recent.Get(), encodePath.Get());
    if (FAILED(hr)) return hr;
    const Bstr graphicsPath(kGraphicsScorePath);
    return QueryWinSatScore(recent.Get(), graphicsPath.Get());
}

void DShowPreview::ListWinSatFiles(const std::wstring& folder)
{
    wchar_t pattern[MAX_PATH] = {};
    const int written = swprintf(pattern, MAX_PATH, L"%ls\\*.xml", folder.c_str());
    if (written < 0 || written >= MAX_PATH) return;
    WIN32_FIND_DATAW entry = {};
    const HANDLE search = FindFirstFileW(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0) {
            m_assessmentFiles.emplace_back(entry.cFileName);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

HRESULT DShowPreview::CreateWinSatQuery(IQueryRecentWinSATAssessment** recent, IQueryAllWinSATAssessments** all)
{
    if (!recent || !all) return E_POINTER;
    *recent = nullptr;
    *all = nullptr;
    if (!m_environment.createObject) return E_NOTIMPL;
    HRESULT hr = m_environment.createObject(kQueryRecentWinSatClass, __uuidof(IQueryRecentWinSATAssessment),
                                            reinterpret_cast<void**>(recent));
    if (SUCCEEDED(hr)) {
        hr = m_environment.createObject(kQueryAllWinSatClass, __uuidof(IQueryAllWinSATAssessments),
                                        reinterpret_cast<void**>(all));
    }
    return hr;
}

HRESULT DShowPreview::QueryWinSatScore(IQueryRecentWinSATAssessment* query, BSTR path)
{
    if (!query) return E_POINTER;
    const Bstr noNamespaces(L"");
    ComPtr<IXMLDOMNodeList> nodes;
    HRESULT hr = query->get_XML(path, noNamespaces.Get(), nodes.Out());
    if (FAILED(hr)) {
        std::printf("Unable to get XML, error is %08lx\n", static_cast<unsigned long>(hr));
        return hr;
    }
    const std::wstring wanted = path ? path : L"";
    long length = 0;
    hr = nodes ? nodes->get_length(&length) : E_INVALIDARG;
    if (SUCCEEDED(hr)) hr = nodes->reset();
    for (long i = 0; SUCCEEDED(hr) && i < length; ++i) {
        ComPtr<IXMLDOMNode> node;
        hr = nodes->nextNode(node.Out());
        if (FAILED(hr) || !node) break;
        Bstr text;
        hr = node->get_text(text.Out());
        if (FAILED(hr)) break;
        std::string ansi;
        WideToAnsi(text.Get() ? text.Get() : L"", ansi);
        const float score = static_cast<float>(std::atof(ansi.c_str()));
        if (wanted == kVideoEncodeScorePath) {
            m_videoEncodeScore = score;
        } else if (wanted == kGraphicsScorePath) {
            m_graphicsScore = score;
        }
        std::printf("%ls\n", text.Get() ? text.Get() : L"");
    }
    if (FAILED(hr)) {
        std::printf("Unable to dump node list, error is %08lx\n", static_cast<unsigned long>(hr));
        return hr;
    }
    return 0;
}
