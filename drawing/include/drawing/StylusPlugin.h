#pragma once
// The program's one synchronous plug-in of the real-time stylus service: it asks for pen
// down, packets and pen up only and hands each of them, with the service's own arguments, to
// its listener.
//
// Threading: the service calls the plug-in on its own thread (the aggregated free-threaded
// marshaller lets it do so from any apartment). The plug-in adds no locking: the listener
// must be safe to call from that thread. Set the listener before the service can deliver
// events; events before that reach nobody.

#include <drawing/RealTimeStylus.h>
#include <framework/ComPtr.h>

#include <windows.h>

// The listener of the plug-in (the working window). Handed over as a plain pointer: it has no
// interface id and is never asked for. Each method receives exactly what the service passed
// to the plug-in's method of the same role.
struct ISyncEventHandlerRTS : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE OnStylusDown(IRealTimeStylus* source, const StylusInfo* stylus,
                                                   ULONG propertiesPerPacket, LONG* packet, LONG** inOutPacket) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnPackets(IRealTimeStylus* source, const StylusInfo* stylus, ULONG packetCount,
                                                ULONG bufferLength, LONG* packets, ULONG* inOutCount,
                                                LONG** inOutPackets) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnStylusUp(IRealTimeStylus* source, const StylusInfo* stylus,
                                                 ULONG propertiesPerPacket, LONG* packet, LONG** inOutPacket) = 0;
};

class CSyncEventHandlerRTS final : public IStylusSyncPlugin
{
public:
    // Creates the plug-in, the stylus object for the window (none: it watches no window), adds
    // the plug-in first among its synchronous plug-ins and enables it; hands out the plug-in
    // with a reference. The stylus object keeps the reference its creation gave for the rest
    // of the run, held by no pointer. E_POINTER without an out pointer; E_FAIL when any step
    // fails (each step is logged).
    static HRESULT Create(HWND window, CSyncEventHandlerRTS** plugin);

    // Stores the listener (no reference: it outlives the plug-in's use).
    void SetEventHandler(ISyncEventHandlerRTS* listener) noexcept { m_listener = listener; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IStylusPlugin: every method answers S_OK, whatever the listener returns.
    HRESULT STDMETHODCALLTYPE RealTimeStylusEnabled(IRealTimeStylus*, ULONG, const TABLET_CONTEXT_ID*) override;
    HRESULT STDMETHODCALLTYPE RealTimeStylusDisabled(IRealTimeStylus*, ULONG, const TABLET_CONTEXT_ID*) override;
    HRESULT STDMETHODCALLTYPE StylusInRange(IRealTimeStylus*, TABLET_CONTEXT_ID, STYLUS_ID) override;
    HRESULT STDMETHODCALLTYPE StylusOutOfRange(IRealTimeStylus*, TABLET_CONTEXT_ID, STYLUS_ID) override;
    HRESULT STDMETHODCALLTYPE StylusDown(IRealTimeStylus* source, const StylusInfo* stylus, ULONG propertiesPerPacket,
                                         LONG* packet, LONG** inOutPacket) override;
    HRESULT STDMETHODCALLTYPE StylusUp(IRealTimeStylus* source, const StylusInfo* stylus, ULONG propertiesPerPacket,
                                       LONG* packet, LONG** inOutPacket) override;
    HRESULT STDMETHODCALLTYPE StylusButtonDown(IRealTimeStylus*, STYLUS_ID, const GUID*, POINT*) override;
    HRESULT STDMETHODCALLTYPE StylusButtonUp(IRealTimeStylus*, STYLUS_ID, const GUID*, POINT*) override;
    HRESULT STDMETHODCALLTYPE InAirPackets(IRealTimeStylus*, const StylusInfo*, ULONG, ULONG, LONG*, ULONG*,
                                           LONG**) override;
    HRESULT STDMETHODCALLTYPE Packets(IRealTimeStylus* source, const StylusInfo* stylus, ULONG packetCount,
                                      ULONG bufferLength, LONG* packets, ULONG* inOutCount,
                                      LONG** inOutPackets) override;
    HRESULT STDMETHODCALLTYPE CustomStylusDataAdded(IRealTimeStylus*, const GUID*, ULONG, const BYTE*) override;
    HRESULT STDMETHODCALLTYPE SystemEvent(IRealTimeStylus*, TABLET_CONTEXT_ID, STYLUS_ID, SYSTEM_EVENT,
                                          SYSTEM_EVENT_DATA) override;
    HRESULT STDMETHODCALLTYPE TabletAdded(IRealTimeStylus*, IInkTablet*) override;
    HRESULT STDMETHODCALLTYPE TabletRemoved(IRealTimeStylus*, LONG) override;
    HRESULT STDMETHODCALLTYPE Error(IRealTimeStylus*, IStylusPlugin*, RealTimeStylusDataInterest, HRESULT,
                                    LONG_PTR*) override;
    HRESULT STDMETHODCALLTYPE UpdateMapping(IRealTimeStylus*) override;
    // RTSDI_StylusDown | RTSDI_Packets | RTSDI_StylusUp (0x380).
    HRESULT STDMETHODCALLTYPE DataInterest(RealTimeStylusDataInterest* interest) override;

private:
    CSyncEventHandlerRTS() noexcept = default;
    ~CSyncEventHandlerRTS();
    CSyncEventHandlerRTS(const CSyncEventHandlerRTS&) = delete;
    CSyncEventHandlerRTS& operator=(const CSyncEventHandlerRTS&) = delete;

    volatile LONG m_references = 1;
    // The free-threaded marshaller aggregated by this object (its non-delegating unknown).
    ComPtr<IUnknown> m_marshaller;
    ISyncEventHandlerRTS* m_listener = nullptr;
};
