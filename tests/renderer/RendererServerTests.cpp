// OvVideoRenderer.dll's class factory and unload rule, through its exports (without
// registration).

#include "RendererTestSupport.h"
#include "TestFiles.h"

#include <filterbase/Module.h>

#include <gtest/gtest.h>

#include <string>

using renderertest::ComScope;
using renderertest::RendererLibrary;

namespace
{

class RendererServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_library.IsLoaded()) << "OvVideoRenderer.dll or one of its exports is missing";
    }

    ComScope m_com;
    RendererLibrary& m_library = RendererLibrary::Instance();
};

TEST_F(RendererServerTest, CanUnloadOnlyWhileNoObjectOrLockLives)
{
    // Nothing of the library is alive between tests: anything else is a leak.
    ASSERT_EQ(m_library.CanUnloadNow(), S_OK);

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(m_library.GetClassObject(CLSID_OvVideoRenderer, IID_IClassFactory, factory.Out()), S_OK);
    EXPECT_EQ(m_library.CanUnloadNow(), S_FALSE);

    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.Out()), S_OK);
    factory.Reset();
    EXPECT_EQ(m_library.CanUnloadNow(), S_FALSE);
    filter.Reset();
    EXPECT_EQ(m_library.CanUnloadNow(), S_OK);

    ASSERT_EQ(m_library.GetClassObject(CLSID_OvVideoRenderer, IID_IClassFactory, factory.Out()), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.Reset();
    EXPECT_EQ(m_library.CanUnloadNow(), S_FALSE);
    ASSERT_EQ(m_library.GetClassObject(CLSID_OvVideoRenderer, IID_IClassFactory, factory.Out()), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory.Reset();
    EXPECT_EQ(m_library.CanUnloadNow(), S_OK);
}

TEST_F(RendererServerTest, ServesOnlyItsOwnClass)
{
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_library.GetClassObject(CLSID_FilterGraph, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(m_library.GetClassObject(CLSID_OvVideoRenderer, IID_IBaseFilter, &object), E_NOINTERFACE);
    EXPECT_EQ(m_library.GetClassObject(CLSID_OvVideoRenderer, IID_IClassFactory, nullptr), E_POINTER);

    ComPtr<IUnknown> unknown;
    ASSERT_EQ(m_library.GetClassObject(CLSID_OvVideoRenderer, IID_IUnknown, unknown.Out()), S_OK);
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(unknown.As(factory), S_OK);
}

TEST_F(RendererServerTest, FactoryCreatesTheRendererForAnyOfItsInterfaces)
{
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(m_library.GetClassObject(CLSID_OvVideoRenderer, IID_IClassFactory, factory.Out()), S_OK);

    ComPtr<IVideoRendererControl> control;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IVideoRendererControl, control.Out()), S_OK);
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(control.As(filter), S_OK);
    CLSID clsid = {};
    EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_OvVideoRenderer);

    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

TEST_F(RendererServerTest, AggregationIsOfferedOnlyThroughIUnknown)
{
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(m_library.GetClassObject(CLSID_OvVideoRenderer, IID_IClassFactory, factory.Out()), S_OK);
    // Any live object serves as the outer unknown: the filter never calls it here.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(factory.Get(), IID_IBaseFilter, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    // Asked for IUnknown, the outer object gets the inner unknown, whose release ends it.
    ComPtr<IUnknown> inner;
    ASSERT_EQ(factory->CreateInstance(factory.Get(), IID_IUnknown, inner.Out()), S_OK);
    ASSERT_TRUE(inner);
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(inner.As(filter), S_OK);
    filter.Reset();
    inner.Reset();
    factory.Reset();
    EXPECT_EQ(m_library.CanUnloadNow(), S_OK);
}

} // namespace

namespace
{

// The library at a path longer than MAX_PATH: its own module name is found whole.
TEST(RendererModulePathTest, LongInstallPathIsReadWhole)
{
    std::wstring folder = testsupport::TestExeFolder();
    const std::wstring source = folder + L"OvVideoRenderer.dll";
    folder += L"long-install-path";
    CreateDirectoryW(folder.c_str(), nullptr);
    while (folder.size() < 300) {
        folder += L"\\abcdefghijklmnopqrstuvwxyz0123456789";
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    const std::wstring copy = folder + L"\\OvVideoRenderer.dll";
    CopyFileW(source.c_str(), copy.c_str(), FALSE);
    HMODULE module = LoadLibraryW(copy.c_str());
    if (!module) GTEST_SKIP() << "this platform cannot load a library from a path this long: " << GetLastError();

    std::wstring path;
    EXPECT_EQ(filterbase::GetModulePath(module, path), S_OK);
    EXPECT_EQ(CompareStringOrdinal(path.c_str(), -1, copy.c_str(), -1, TRUE), CSTR_EQUAL);
    EXPECT_GT(path.size(), static_cast<size_t>(MAX_PATH));
    FreeLibrary(module);
}

TEST(RendererModulePathTest, ProgramPathIsRead)
{
    wchar_t expected[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, expected, MAX_PATH), 0u);
    std::wstring path;
    EXPECT_EQ(filterbase::GetModulePath(nullptr, path), S_OK);
    EXPECT_EQ(path, expected);
}

} // namespace
