// OvVideoRenderer.dll's class factory and unload rule, through its exports (without
// registration).

#include "RendererTestSupport.h"

#include <gtest/gtest.h>

using renderertest::ComScope;
using renderertest::RendererLibrary;

namespace {

class RendererServerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_library.IsLoaded()) << "OvVideoRenderer.dll or one of its exports is missing"; }

    ComScope m_com;
    RendererLibrary& m_library = RendererLibrary::Instance();
};

TEST_F(RendererServerTest, CanUnloadOnlyWhileNoObjectOrLockLives)
{
    // Nothing of the library is alive between tests: anything else is a leak.
    ASSERT_EQ(m_library.CanUnloadNow(), S_OK);

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(m_library.GetClassObject(CLSID_OvVideoRenderer, IID_IClassFactory,
                                       reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())),
              S_OK);
    EXPECT_EQ(m_library.CanUnloadNow(), S_FALSE);

    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter.ReleaseAndGetAddressOf())),
              S_OK);
    factory.Reset();
    EXPECT_EQ(m_library.CanUnloadNow(), S_FALSE);
    filter.Reset();
    EXPECT_EQ(m_library.CanUnloadNow(), S_OK);

    ASSERT_EQ(m_library.GetClassObject(CLSID_OvVideoRenderer, IID_IClassFactory,
                                       reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())),
              S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.Reset();
    EXPECT_EQ(m_library.CanUnloadNow(), S_FALSE);
    ASSERT_EQ(m_library.GetClassObject(CLSID_OvVideoRenderer, IID_IClassFactory,
                                       reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())),
              S_OK);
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
    ASSERT_EQ(m_library.GetClassObject(CLSID_OvVideoRenderer, IID_IUnknown,
                                       reinterpret_cast<void**>(unknown.ReleaseAndGetAddressOf())),
              S_OK);
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(unknown.As(factory), S_OK);
}

TEST_F(RendererServerTest, FactoryCreatesTheRendererForAnyOfItsInterfaces)
{
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(m_library.GetClassObject(CLSID_OvVideoRenderer, IID_IClassFactory,
                                       reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())),
              S_OK);

    ComPtr<IVideoRendererControl> control;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IVideoRendererControl,
                                      reinterpret_cast<void**>(control.ReleaseAndGetAddressOf())),
              S_OK);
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
    ASSERT_EQ(m_library.GetClassObject(CLSID_OvVideoRenderer, IID_IClassFactory,
                                       reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())),
              S_OK);
    // Any live object serves as the outer unknown for the refusal.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(factory.Get(), IID_IBaseFilter, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
}

} // namespace
