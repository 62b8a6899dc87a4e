// Registration of OvVideoRenderer.dll in the test prefix's real registry, through the
// system's server registration tool and the library's own exports. These tests change
// the prefix's registry; whatever happens they leave the renderer registered from the
// test folder, for the camera tests that run after them.

#include "RendererTestSupport.h"
#include "TestFiles.h"
#include "TestHandles.h"
#include "TestRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

using renderertest::ComScope;
using renderertest::RendererLibrary;
using testsupport::GuidText;
using testsupport::KeyExists;
using testsupport::ReadValue;

namespace
{

const wchar_t kName[] = L"ORVL Video Render For Veltrix Pro";

std::wstring ClassKey()
{
    return L"CLSID\\" + GuidText(CLSID_OvVideoRenderer);
}

std::wstring FilterEntryKey()
{
    return L"CLSID\\" + GuidText(CLSID_LegacyAmFilterCategory) + L"\\Instance\\" + GuidText(CLSID_OvVideoRenderer);
}

std::wstring RendererPath()
{
    return testsupport::TestExeFolder() + L"OvVideoRenderer.dll";
}

std::wstring ReadString(const std::wstring& path, const wchar_t* name)
{
    return testsupport::ReadString(HKEY_CLASSES_ROOT, path, name);
}

DWORD ReadDword(const std::vector<BYTE>& data, size_t offset)
{
    DWORD value = 0;
    if (data.size() >= offset + sizeof(value)) std::memcpy(&value, data.data() + offset, sizeof(value));
    return value;
}

// Runs the system's registration tool on `dll` and returns its exit code.
DWORD RunRegsvr32(const std::wstring& options, const std::wstring& dll)
{
    const testsupport::ProcessRun run =
        testsupport::RunProcess(L"regsvr32.exe " + options + L" \"" + dll + L"\"", 60000);
    if (!run.started) {
        ADD_FAILURE() << "regsvr32 did not start: " << run.startError;
        return 0xFFFFFFFF;
    }
    return run.exitCode;
}

HRESULT CreateByClassId(IBaseFilter** filter)
{
    CoFreeUnusedLibraries();
    return CoCreateInstance(CLSID_OvVideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                            reinterpret_cast<void**>(filter));
}

bool SameText(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Leaves the renderer registered from the test folder, whatever the tests did.
class LeaveRendererRegistered : public ::testing::Environment
{
public:
    void TearDown() override
    {
        const DWORD code = RunRegsvr32(L"/s", RendererPath());
        EXPECT_EQ(code, 0u) << "the renderer could not be registered again";
    }
};

const ::testing::Environment* const kLeaveRegistered = ::testing::AddGlobalTestEnvironment(new LeaveRendererRegistered);

class RendererRegistrationTest : public ::testing::Test
{
protected:
    // No trace of the renderer in the registry.
    static void RemoveRegistration()
    {
        RunRegsvr32(L"/u /s", RendererPath());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey().c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, FilterEntryKey().c_str());
    }

    void ExpectRegisteredFrom(const std::wstring& path)
    {
        EXPECT_EQ(ReadString(ClassKey(), nullptr), kName);
        const std::wstring server = ReadString(ClassKey() + L"\\InprocServer32", nullptr);
        EXPECT_TRUE(SameText(server, path)) << "registered path: " << std::string(server.begin(), server.end());
        EXPECT_EQ(ReadString(ClassKey() + L"\\InprocServer32", L"ThreadingModel"), L"Both");
        EXPECT_EQ(ReadString(FilterEntryKey(), L"FriendlyName"), kName);
        EXPECT_EQ(ReadString(FilterEntryKey(), L"CLSID"), GuidText(CLSID_OvVideoRenderer));
    }

    void ExpectUnregistered()
    {
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey()));
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, FilterEntryKey()));
        ComPtr<IBaseFilter> filter;
        EXPECT_EQ(CreateByClassId(filter.Out()), REGDB_E_CLASSNOTREG);
    }

    ComScope m_com;
};

TEST_F(RendererRegistrationTest, Regsvr32RegistersTheClassAndTheFilterAndUnregistersBoth)
{
    RemoveRegistration();
    ExpectUnregistered();

    ASSERT_EQ(RunRegsvr32(L"/s", RendererPath()), 0u);
    ExpectRegisteredFrom(RendererPath());
    std::vector<BYTE> filterData;
    ASSERT_TRUE(ReadValue(HKEY_CLASSES_ROOT, FilterEntryKey(), L"FilterData", REG_BINARY, filterData));
    // The mapper's record: version, merit, pin count.
    EXPECT_EQ(ReadDword(filterData, 4), static_cast<DWORD>(MERIT_DO_NOT_USE));
    EXPECT_EQ(ReadDword(filterData, 8), 1u);

    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(CreateByClassId(filter.Out()), S_OK);
    CLSID clsid = {};
    EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_OvVideoRenderer);
    ComPtr<IVideoRendererControl> control;
    EXPECT_EQ(filter.As(control), S_OK);
    control.Reset();
    filter.Reset();

    ASSERT_EQ(RunRegsvr32(L"/u /s", RendererPath()), 0u);
    ExpectUnregistered();
}

TEST_F(RendererRegistrationTest, RegisteringTwiceSucceeds)
{
    ASSERT_EQ(RunRegsvr32(L"/s", RendererPath()), 0u);
    ASSERT_EQ(RunRegsvr32(L"/s", RendererPath()), 0u);
    ASSERT_TRUE(RendererLibrary::Instance().IsLoaded());
    EXPECT_EQ(RendererLibrary::Instance().Register(), S_OK);
    ExpectRegisteredFrom(RendererPath());
}

TEST_F(RendererRegistrationTest, FilterMapperListsTheFilterInTheLegacyCategory)
{
    ASSERT_EQ(RunRegsvr32(L"/s", RendererPath()), 0u);

    ComPtr<ICreateDevEnum> devices;
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum, devices.Out()));
    ComPtr<IEnumMoniker> monikers;
    ASSERT_EQ(devices->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, monikers.Out(), 0), S_OK);
    int found = 0;
    for (;;) {
        ComPtr<IMoniker> moniker;
        if (monikers->Next(1, moniker.Out(), nullptr) != S_OK) break;
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.Out()))) {
            continue;
        }
        VARIANT value;
        VariantInit(&value);
        if (FAILED(bag->Read(L"CLSID", &value, nullptr)) || value.vt != VT_BSTR) {
            VariantClear(&value);
            continue;
        }
        const bool ours = GuidText(CLSID_OvVideoRenderer) == value.bstrVal;
        VariantClear(&value);
        if (!ours) continue;
        ++found;
        ASSERT_HRESULT_SUCCEEDED(bag->Read(L"FriendlyName", &value, nullptr));
        ASSERT_EQ(value.vt, VT_BSTR);
        EXPECT_STREQ(value.bstrVal, kName);
        VariantClear(&value);

        ComPtr<IBaseFilter> filter;
        EXPECT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.Out()), S_OK);
    }
    EXPECT_EQ(found, 1);

    // Its merit is exactly MERIT_DO_NOT_USE, with one rendered video input.
    ComPtr<IFilterMapper2> mapper;
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2, mapper.Out()));
    const GUID videoTypes[] = {MEDIATYPE_Video, MEDIASUBTYPE_RGB32};
    auto matches = [&](DWORD merit) {
        ComPtr<IEnumMoniker> matching;
        if (FAILED(mapper->EnumMatchingFilters(matching.Out(), 0, FALSE, merit, TRUE, 1, videoTypes, nullptr, nullptr,
                                               TRUE, FALSE, 0, nullptr, nullptr, nullptr)) ||
            !matching) {
            return false;
        }
        for (;;) {
            ComPtr<IMoniker> moniker;
            if (matching->Next(1, moniker.Out(), nullptr) != S_OK) return false;
            ComPtr<IPropertyBag> bag;
            if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.Out()))) {
                continue;
            }
            VARIANT value;
            VariantInit(&value);
            const bool ours = SUCCEEDED(bag->Read(L"CLSID", &value, nullptr)) && value.vt == VT_BSTR &&
                              GuidText(CLSID_OvVideoRenderer) == value.bstrVal;
            VariantClear(&value);
            if (ours) return true;
        }
    };
    EXPECT_TRUE(matches(MERIT_DO_NOT_USE));
    EXPECT_FALSE(matches(MERIT_DO_NOT_USE + 1));
}

TEST_F(RendererRegistrationTest, ClassKeysStayWhenTheFilterEntryCannotBeRemoved)
{
    RemoveRegistration();
    // Class keys without a filter entry.
    ASSERT_EQ(testsupport::CreateKey(HKEY_CLASSES_ROOT, ClassKey()), S_OK);

    ASSERT_TRUE(RendererLibrary::Instance().IsLoaded());
    EXPECT_TRUE(FAILED(RendererLibrary::Instance().Unregister()));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, ClassKey()));
    EXPECT_NE(RunRegsvr32(L"/u /s", RendererPath()), 0u);
}

TEST_F(RendererRegistrationTest, RegistersFromAFolderWithANonAnsiName)
{
    const std::wstring folder = testsupport::TestExeFolder() + L"\x0420\x0435\x043D\x0434\x0435\x0440 \x6E32\x67D3";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring copy = folder + L"\\OvVideoRenderer.dll";
    // An earlier run may have left the copy loaded by nobody: replace it.
    CopyFileW(RendererPath().c_str(), copy.c_str(), FALSE);
    ASSERT_NE(GetFileAttributesW(copy.c_str()), INVALID_FILE_ATTRIBUTES);

    ASSERT_EQ(RunRegsvr32(L"/s", copy), 0u);
    ExpectRegisteredFrom(copy);

    // COM finds the library at the registered path.
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(CreateByClassId(filter.Out()), S_OK);
    EXPECT_NE(GetModuleHandleW(copy.c_str()), nullptr);
    filter.Reset();

    ASSERT_EQ(RunRegsvr32(L"/s", RendererPath()), 0u);
    ExpectRegisteredFrom(RendererPath());
}

// Registers from a thread of the multithreaded apartment and reports the result and
// whether COM was still initialised on that thread afterwards.
struct ApartmentRun
{
    HRESULT registration = E_FAIL;
    HRESULT initialisedAgain = E_FAIL;
};

DWORD WINAPI RegisterInMultithreadedApartment(void* parameter)
{
    auto* run = static_cast<ApartmentRun*>(parameter);
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
    run->registration = RendererLibrary::Instance().Register();
    // S_FALSE: the thread's own initialisation is still in place.
    run->initialisedAgain = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(run->initialisedAgain)) CoUninitialize();
    CoUninitialize();
    return 0;
}

TEST_F(RendererRegistrationTest, RegistersFromTheMultithreadedApartmentAndLeavesItsComAlone)
{
    ASSERT_TRUE(RendererLibrary::Instance().IsLoaded());
    ApartmentRun run;
    const testsupport::UniqueHandle thread(
        CreateThread(nullptr, 0, &RegisterInMultithreadedApartment, &run, 0, nullptr));
    ASSERT_TRUE(thread);
    WaitForSingleObject(thread.Get(), 60000);
    EXPECT_EQ(run.registration, S_OK);
    EXPECT_EQ(run.initialisedAgain, S_FALSE);
    ExpectRegisteredFrom(RendererPath());
}

TEST_F(RendererRegistrationTest, EndsRegisteredFromTheTestFolder)
{
    ASSERT_EQ(RunRegsvr32(L"/s", RendererPath()), 0u);
    ExpectRegisteredFrom(RendererPath());
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(CreateByClassId(filter.Out()), S_OK);
}

} // namespace
