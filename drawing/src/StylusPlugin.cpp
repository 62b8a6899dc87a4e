// The synchronous stylus plug-in: its creation on the stylus service and the forwarding of
// pen down, packets and pen up to its listener.
#include <drawing/StylusPlugin.h>

#include <shell/Log.h>

#include <new>

namespace
{
// The plug-in's log lines carry this source name and fixed line numbers, so that a log reads
// the same whatever the build.
const char kLogSource[] = "MTScratchpadRTStylus";

void LogStep(const char* step, int line, HRESULT hr)
{
    // HRESULT is signed; the cast gives %x the unsigned value it expects, so E_FAIL prints as
    // 80004005.
    WriteLog("%s:%d:%s Result: hr = %x", kLogSource, line, step, static_cast<unsigned>(hr));
}
} // namespace

// Runs the set-up as a chain in which each step needs the success of those before it. Failures
// after the argument check come back as E_FAIL; the code of a failed marshaller, creation, attach
// or add step goes to the log. *plugin is written only on success.
HRESULT CSyncEventHandlerRTS::Create(HWND window, CSyncEventHandlerRTS** plugin)
{
    if (!plugin) return E_POINTER;
    ComPtr<CSyncEventHandlerRTS> made;
    made.Attach(new (std::nothrow) CSyncEventHandlerRTS());
    if (!made) return E_FAIL;

    // The marshaller is aggregated, with the plug-in as its outer object. It lets other apartments
    // of the process use the plug-in through a direct pointer, so calls can arrive on the stylus
    // service's own thread without a proxy.
    HRESULT hr = CoCreateFreeThreadedMarshaler(static_cast<IStylusSyncPlugin*>(made.Get()), made->m_marshaller.Out());
    LogStep("Create free-threaded marshaller for this object and aggregate it.", 29, hr);
    ComPtr<IRealTimeStylus> stylus;
    if (SUCCEEDED(hr)) {
        hr = CoCreateInstance(CLSID_RealTimeStylus, nullptr, CLSCTX_ALL, __uuidof(IRealTimeStylus), stylus.Out());
        LogStep("Create real time stylus(RTS) object.", 39, hr);
    }
    // With no window the attach step is skipped and the chain goes on.
    if (SUCCEEDED(hr) && window) {
        hr = stylus->put_HWND(reinterpret_cast<HANDLE_PTR>(window));
        LogStep("Attach RTS object to a window.", 49, hr);
    }
    if (SUCCEEDED(hr)) {
        // Index 0 puts the plug-in first in the synchronous list.
        hr = stylus->AddStylusSyncPlugin(0, made.Get());
        LogStep("Add CSyncEventHandlerRTS object to the list of synchronous plugins in the RTS object.", 88, hr);
    }
    // Enabled last, so that no pen data flows before the window and the plug-in are in place.
    if (SUCCEEDED(hr)) hr = stylus->put_Enabled(TRUE);
    if (FAILED(hr)) return E_FAIL;

    LogStep("Enable RTS object.", 111, hr);
    // The stylus object lives, attached and enabled, for the rest of the run.
    stylus.Detach();
    *plugin = made.Detach();
    return hr;
}

CSyncEventHandlerRTS::~CSyncEventHandlerRTS() = default;

HRESULT CSyncEventHandlerRTS::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, __uuidof(IStylusSyncPlugin)) || IsEqualIID(iid, IID_IUnknown)) {
        *out = static_cast<IStylusSyncPlugin*>(this);
        AddRef();
        return S_OK;
    }
    // No AddRef here: the aggregated marshaller counts the IMarshal reference on this object
    // itself.
    if (IsEqualIID(iid, IID_IMarshal) && m_marshaller) return m_marshaller->QueryInterface(iid, out);
    return E_NOINTERFACE;
}

ULONG CSyncEventHandlerRTS::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

ULONG CSyncEventHandlerRTS::Release()
{
    // The count is held in a local because the member is gone once the object has deleted itself.
    const LONG count = InterlockedDecrement(&m_references);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

// The interface demands a method for every notice. Those that DataInterest does not ask for do
// nothing and return S_OK.
HRESULT CSyncEventHandlerRTS::RealTimeStylusEnabled(IRealTimeStylus*, ULONG, const TABLET_CONTEXT_ID*)
{
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::RealTimeStylusDisabled(IRealTimeStylus*, ULONG, const TABLET_CONTEXT_ID*)
{
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::StylusInRange(IRealTimeStylus*, TABLET_CONTEXT_ID, STYLUS_ID)
{
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::StylusOutOfRange(IRealTimeStylus*, TABLET_CONTEXT_ID, STYLUS_ID)
{
    return S_OK;
}

// Runs synchronously inside the stylus service's handling of the pen, so a slow listener holds up
// the packets behind it. The pointers go on unchanged, which lets the listener replace the packet
// through inOutPacket; without a listener the packet passes as it came.
HRESULT CSyncEventHandlerRTS::StylusDown(IRealTimeStylus* source, const StylusInfo* stylus, ULONG propertiesPerPacket,
                                         LONG* packet, LONG** inOutPacket)
{
    if (m_listener) m_listener->OnStylusDown(source, stylus, propertiesPerPacket, packet, inOutPacket);
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::StylusUp(IRealTimeStylus* source, const StylusInfo* stylus, ULONG propertiesPerPacket,
                                       LONG* packet, LONG** inOutPacket)
{
    if (m_listener) m_listener->OnStylusUp(source, stylus, propertiesPerPacket, packet, inOutPacket);
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::StylusButtonDown(IRealTimeStylus*, STYLUS_ID, const GUID*, POINT*)
{
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::StylusButtonUp(IRealTimeStylus*, STYLUS_ID, const GUID*, POINT*)
{
    return S_OK;
}

// Movement of a hovering pen is not forwarded; the listener hears of movement only through
// Packets.
HRESULT CSyncEventHandlerRTS::InAirPackets(IRealTimeStylus*, const StylusInfo*, ULONG, ULONG, LONG*, ULONG*, LONG**)
{
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::Packets(IRealTimeStylus* source, const StylusInfo* stylus, ULONG packetCount,
                                      ULONG bufferLength, LONG* packets, ULONG* inOutCount, LONG** inOutPackets)
{
    // One call may carry several packets: bufferLength counts the LONGs of them all, so 12 LONGs
    // in 3 packets are 4 values each.
    if (m_listener) m_listener->OnPackets(source, stylus, packetCount, bufferLength, packets, inOutCount, inOutPackets);
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::CustomStylusDataAdded(IRealTimeStylus*, const GUID*, ULONG, const BYTE*)
{
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::SystemEvent(IRealTimeStylus*, TABLET_CONTEXT_ID, STYLUS_ID, SYSTEM_EVENT,
                                          SYSTEM_EVENT_DATA)
{
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::TabletAdded(IRealTimeStylus*, IInkTablet*)
{
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::TabletRemoved(IRealTimeStylus*, LONG)
{
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::Error(IRealTimeStylus*, IStylusPlugin*, RealTimeStylusDataInterest, HRESULT, LONG_PTR*)
{
    return S_OK;
}

HRESULT CSyncEventHandlerRTS::UpdateMapping(IRealTimeStylus*)
{
    return S_OK;
}

// The stylus service reads this mask to decide which methods to call. Forwarding another kind of
// event needs its flag here as well as a body in its method.
HRESULT CSyncEventHandlerRTS::DataInterest(RealTimeStylusDataInterest* interest)
{
    if (!interest) return E_POINTER;
    *interest = static_cast<RealTimeStylusDataInterest>(RTSDI_StylusDown | RTSDI_Packets | RTSDI_StylusUp);
    return S_OK;
}
