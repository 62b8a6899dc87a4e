// The stylus plug-in as the real-time stylus service drives it: events forwarded to the
// listener with the service's own arguments, what it asks for, its interfaces, and its
// creation on a stand-in stylus object registered under the stylus class for the test (the
// platform's class is not registered here) and on the real platform.

#include "TestFiles.h"

#include <drawing/StylusPlugin.h>
#include <framework/ComPtr.h>
#include <framework/SharedObject.h>
#include "ComFake.h"
#include "StylusFake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::StackFake;

namespace
{
// Records what reaches it; answers every event with a failure, which the plug-in must not pass on.
class RecordingListener : public ISyncEventHandlerRTS
{
public:
    using InterfaceList = Interfaces<>;

    struct Call
    {
        std::string event;
        IRealTimeStylus* source;
        const StylusInfo* stylus;
        ULONG count;
        ULONG length;
        LONG* packets;
        ULONG* inOutCount;
        LONG** inOutPackets;
    };

    HRESULT STDMETHODCALLTYPE OnStylusDown(IRealTimeStylus* source, const StylusInfo* stylus, ULONG count, LONG* packet,
                                           LONG** inOut) override
    {
        calls.push_back({"down", source, stylus, count, 0, packet, nullptr, inOut});
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE OnPackets(IRealTimeStylus* source, const StylusInfo* stylus, ULONG count, ULONG length,
                                        LONG* packets, ULONG* inOutCount, LONG** inOutPackets) override
    {
        calls.push_back({"packets", source, stylus, count, length, packets, inOutCount, inOutPackets});
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE OnStylusUp(IRealTimeStylus* source, const StylusInfo* stylus, ULONG count, LONG* packet,
                                         LONG** inOut) override
    {
        calls.push_back({"up", source, stylus, count, 0, packet, nullptr, inOut});
        return E_FAIL;
    }

    std::vector<Call> calls;
};

// The stylus object as far as the plug-in's creation uses it; it keeps the plug-in it is
// given, as the service does, until the test takes it back.
class StandInStylus : public testsupport::UnusedStylus
{
public:
    HRESULT STDMETHODCALLTYPE put_Enabled(BOOL enabled) override
    {
        steps.push_back(enabled ? "enable" : "disable");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_HWND(HANDLE_PTR window) override
    {
        steps.push_back("window");
        attached = reinterpret_cast<HWND>(window);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddStylusSyncPlugin(ULONG index, IStylusSyncPlugin* added) override
    {
        steps.push_back("plug-in at " + std::to_string(index));
        plugin = added;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveAllStylusSyncPlugins() override
    {
        plugin.Reset();
        return S_OK;
    }

    std::vector<std::string> steps;
    HWND attached = nullptr;
    ComPtr<IStylusSyncPlugin> plugin;
};

// Hands out the one stand-in stylus object.
class StandInStylusClass : public IClassFactory
{
public:
    using InterfaceList = Interfaces<IClassFactory>;

    explicit StandInStylusClass(IRealTimeStylus* stylus) : m_stylus(stylus) {}
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (outer) return CLASS_E_NOAGGREGATION;
        return m_stylus->QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    IRealTimeStylus* m_stylus;
};

// The stand-in registered under the stylus class while it lives.
class StylusClassRegistration
{
public:
    explicit StylusClassRegistration(IClassFactory* factory)
    {
        result =
            CoRegisterClassObject(CLSID_RealTimeStylus, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie);
    }
    ~StylusClassRegistration()
    {
        if (SUCCEEDED(result)) CoRevokeClassObject(m_cookie);
    }
    HRESULT result = E_FAIL;

private:
    DWORD m_cookie = 0;
};

class ComScope
{
public:
    ComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// Created on the stand-in, which keeps its reference to the plug-in until the test ends.
class StylusPluginTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, registration.result);
        ASSERT_EQ(S_OK, CSyncEventHandlerRTS::Create(nullptr, plugin.Out()));
        ASSERT_NE(nullptr, plugin.Get());
    }
    void TearDown() override
    {
        plugin.Reset();
        stylus.RemoveAllStylusSyncPlugins();
    }

    ComScope com;
    StackFake<StandInStylus> stylus;
    StackFake<StandInStylusClass> factory{&stylus};
    StylusClassRegistration registration{&factory};
    ComPtr<CSyncEventHandlerRTS> plugin;
};

std::vector<std::string> LogLinesOf(const std::string& log, const std::string& source)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find("\r\n", start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        const size_t at = line.find("] " + source);
        if (at != std::string::npos) lines.push_back(line.substr(at + 2));
        start = end + 2;
    }
    return lines;
}
} // namespace

TEST_F(StylusPluginTest, PenEventsReachTheListenerWithTheServicesOwnArguments)
{
    StackFake<RecordingListener> listener;
    plugin->SetEventHandler(&listener);
    const StylusInfo info = {7, 3, TRUE};
    LONG packet[4] = {10, 20, 300, 0};
    LONG* inOut = nullptr;
    ULONG inOutCount = 0;
    IRealTimeStylus* source = &stylus;

    EXPECT_EQ(S_OK, plugin->StylusDown(source, &info, 4, packet, &inOut));
    EXPECT_EQ(S_OK, plugin->Packets(source, &info, 1, 4, packet, &inOutCount, &inOut));
    EXPECT_EQ(S_OK, plugin->StylusUp(source, &info, 4, packet, &inOut));

    ASSERT_EQ(3u, listener.calls.size());
    const char* order[] = {"down", "packets", "up"};
    for (size_t i = 0; i < 3; ++i) {
        const RecordingListener::Call& call = listener.calls[i];
        EXPECT_EQ(order[i], call.event);
        EXPECT_EQ(source, call.source);
        EXPECT_EQ(&info, call.stylus);
        EXPECT_EQ(packet, call.packets);
        EXPECT_EQ(&inOut, call.inOutPackets);
    }
    EXPECT_EQ(1u, listener.calls[1].count);
    EXPECT_EQ(4u, listener.calls[1].length);
    EXPECT_EQ(&inOutCount, listener.calls[1].inOutCount);
    EXPECT_EQ(4u, listener.calls[0].count);
    EXPECT_EQ(0, listener.OutstandingReferences()) << "the listener is not counted";
}

TEST_F(StylusPluginTest, AsksOnlyForPenDownPacketsAndUpAndAnswersTheRestWithoutEffect)
{
    RealTimeStylusDataInterest interest = RTSDI_None;
    ASSERT_EQ(S_OK, plugin->DataInterest(&interest));
    EXPECT_EQ(0x380, static_cast<int>(interest));

    // Before a listener is set the events reach nobody.
    LONG packet[2] = {1, 2};
    EXPECT_EQ(S_OK, plugin->StylusDown(&stylus, nullptr, 2, packet, nullptr));
    EXPECT_EQ(S_OK, plugin->Packets(&stylus, nullptr, 1, 2, packet, nullptr, nullptr));
    EXPECT_EQ(S_OK, plugin->StylusUp(&stylus, nullptr, 2, packet, nullptr));

    StackFake<RecordingListener> listener;
    plugin->SetEventHandler(&listener);
    const TABLET_CONTEXT_ID context = 1;
    POINT position = {};
    EXPECT_EQ(S_OK, plugin->RealTimeStylusEnabled(&stylus, 1, &context));
    EXPECT_EQ(S_OK, plugin->RealTimeStylusDisabled(&stylus, 1, &context));
    EXPECT_EQ(S_OK, plugin->StylusInRange(&stylus, 1, 2));
    EXPECT_EQ(S_OK, plugin->StylusOutOfRange(&stylus, 1, 2));
    EXPECT_EQ(S_OK, plugin->StylusButtonDown(&stylus, 2, &GUID_NULL, &position));
    EXPECT_EQ(S_OK, plugin->StylusButtonUp(&stylus, 2, &GUID_NULL, &position));
    EXPECT_EQ(S_OK, plugin->InAirPackets(&stylus, nullptr, 1, 2, packet, nullptr, nullptr));
    EXPECT_EQ(S_OK, plugin->CustomStylusDataAdded(&stylus, &GUID_NULL, 0, nullptr));
    EXPECT_EQ(S_OK, plugin->SystemEvent(&stylus, 1, 2, 0, SYSTEM_EVENT_DATA{}));
    EXPECT_EQ(S_OK, plugin->TabletAdded(&stylus, nullptr));
    EXPECT_EQ(S_OK, plugin->TabletRemoved(&stylus, 0));
    EXPECT_EQ(S_OK, plugin->Error(&stylus, plugin.Get(), RTSDI_Packets, E_FAIL, nullptr));
    EXPECT_EQ(S_OK, plugin->UpdateMapping(&stylus));
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(StylusPluginTest, AnswersItsInterfacesAndMarshalsFreeThreaded)
{
    ComPtr<IStylusSyncPlugin> sync;
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, plugin.As(sync));
    ASSERT_EQ(S_OK, plugin.As(unknown));
    EXPECT_EQ(static_cast<IStylusSyncPlugin*>(plugin.Get()), sync.Get());
    EXPECT_EQ(static_cast<IUnknown*>(sync.Get()), unknown.Get());

    // The marshaller is aggregated: its IMarshal leads back to the plug-in.
    ComPtr<IMarshal> marshal;
    ASSERT_EQ(S_OK, plugin.As(marshal));
    ComPtr<IUnknown> back;
    ASSERT_EQ(S_OK, marshal.As(back));
    EXPECT_EQ(unknown.Get(), back.Get());
    CLSID unmarshaller = GUID_NULL;
    EXPECT_EQ(S_OK, marshal->GetUnmarshalClass(IID_IUnknown, unknown.Get(), MSHCTX_INPROC, nullptr, MSHLFLAGS_NORMAL,
                                               &unmarshaller));
    EXPECT_FALSE(IsEqualGUID(GUID_NULL, unmarshaller));

    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, plugin->QueryInterface(IID_IDispatch, &other));
    EXPECT_EQ(nullptr, other);
}

TEST_F(StylusPluginTest, CreateAttachesAddsFirstAndEnablesInThatOrder)
{
    // Without a window: created, given the plug-in and enabled, watching nothing.
    EXPECT_EQ((std::vector<std::string>{"plug-in at 0", "enable"}), stylus.steps);
    EXPECT_EQ(static_cast<IStylusSyncPlugin*>(plugin.Get()), stylus.plugin.Get());

    // With one: attached first.
    stylus.steps.clear();
    HWND window = CreateWindowExW(0, L"STATIC", L"stylus", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ComPtr<CSyncEventHandlerRTS> second;
    ASSERT_EQ(S_OK, CSyncEventHandlerRTS::Create(window, second.Out()));
    EXPECT_EQ((std::vector<std::string>{"window", "plug-in at 0", "enable"}), stylus.steps);
    EXPECT_EQ(window, stylus.attached);
    EXPECT_EQ(static_cast<IStylusSyncPlugin*>(second.Get()), stylus.plugin.Get());
    DestroyWindow(window);

    // The stylus object keeps the reference its creation gave: one per plug-in made.
    EXPECT_EQ(2, stylus.OutstandingReferences());
    EXPECT_EQ(E_POINTER, CSyncEventHandlerRTS::Create(nullptr, nullptr));
    while (stylus.OutstandingReferences() > 0) stylus.Release();
}

TEST(StylusPluginPlatformTest, CreateFailsWhereTheStylusServiceIsMissingAndLogsWhy)
{
    ComScope com;
    testsupport::TestFolder folder(L"veltrix-stylus");
    std::string log;
    HRESULT hr = S_OK;
    ComPtr<CSyncEventHandlerRTS> plugin;
    {
        testsupport::TemporaryFolderOverride temporary(folder.Path());
        hr = CSyncEventHandlerRTS::Create(nullptr, plugin.Out());
        log = testsupport::ReadBytes(folder / L"QuenvarSoftLog.txt");
    }
    EXPECT_EQ(E_FAIL, hr);
    EXPECT_EQ(nullptr, plugin.Get());
    EXPECT_EQ(
        (std::vector<std::string>{
            "MTScratchpadRTStylus:29:Create free-threaded marshaller for this object and aggregate it. Result: hr = 0",
            "MTScratchpadRTStylus:39:Create real time stylus(RTS) object. Result: hr = 80040154"}),
        LogLinesOf(log, "MTScratchpadRTStylus"));
}
