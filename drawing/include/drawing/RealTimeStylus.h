/*
 * Lays down the binary contract for a COM conversation that runs both ways: the program drives the
 * stylus object through IRealTimeStylus, and the service calls back through the plug-in
 * interfaces. Calls go by position in the virtual table, so moving, adding or removing a method
 * shifts the ones after it, and the caller then reaches the wrong function. A plug-in is first
 * added to the stylus object, which is bound to a window and enabled; the mask the plug-in gives
 * from DataInterest then selects its notifications. The records and enums cross the same boundary,
 * so their sizes and values are as fixed as the slots.
 */
#pragma once
// The platform's real-time stylus service (rtscom), which MinGW does not declare: the stylus
// object, its plug-in interfaces in their slot order, the records they pass and the data-
// interest flags, as the platform documents them. Only what the program calls or implements
// is used; the rest keeps the slots in place.

#include <msinkaut.h>
#include <tpcshrd.h>
#include <windows.h>

#ifndef VELTRIX_HAVE_REALTIMESTYLUS
#define VELTRIX_HAVE_REALTIMESTYLUS

// Identifies one pen or other cursor: StylusInfo carries it as cid, and GetStylusForId turns it
// into a cursor object.
typedef DWORD STYLUS_ID;

// The tablet context and the cursor of a pen event.
struct StylusInfo
{
    // The service fills this record and passes its address, so order and width of the fields must
    // stay: three fields of 4 bytes, 12 in all, in 32-bit and 64-bit programs alike.
    TABLET_CONTEXT_ID tcid;
    STYLUS_ID cid;
    BOOL bIsInvertedCursor; // the eraser end of the pen
};

// SystemEvent takes this record by value, so its size is part of that method's calling convention.
// With default alignment wKey lies at offset 2, xPos at 4, bCursorMode at 12 and dwButtonState at
// 16, 20 bytes in all; packing it or changing a field would misplace the argument.
struct SYSTEM_EVENT_DATA
{
    BYTE bModifier;
    WCHAR wKey;
    LONG xPos;
    LONG yPos;
    BYTE bCursorMode;
    DWORD dwButtonState;
};

// Left incomplete because it is only passed by pointer here; code that reads the properties of a
// packet description needs the full type.
struct PACKET_PROPERTY;

enum StylusQueue
{
    SyncStylusQueue = 1,
    AsyncStylusQueue_Immediate = 2,
    AsyncStylusQueue = 3,
};

// The notifications a plug-in asks for.
enum RealTimeStylusDataInterest
{
    // The constant alone is unsigned and does not fit an int. The cast makes it -1, which has the
    // same 32 bits set and lets the enum stay a signed 4-byte type.
    RTSDI_AllData = static_cast<int>(0xFFFFFFFF),
    RTSDI_None = 0,
    // From here on each value is a single bit, so interests are joined with |. The result of | is
    // an int, which C++ does not turn back into the enum by itself: it needs a cast before it is
    // stored through DataInterest.
    RTSDI_Error = 0x1,
    RTSDI_RealTimeStylusEnabled = 0x2,
    RTSDI_RealTimeStylusDisabled = 0x4,
    RTSDI_StylusNew = 0x8,
    RTSDI_StylusInRange = 0x10,
    RTSDI_InAirPackets = 0x20,
    RTSDI_StylusOutOfRange = 0x40,
    RTSDI_StylusDown = 0x80,
    RTSDI_Packets = 0x100,
    RTSDI_StylusUp = 0x200,
    RTSDI_StylusButtonUp = 0x400,
    RTSDI_StylusButtonDown = 0x800,
    RTSDI_SystemEvents = 0x1000,
    RTSDI_TabletAdded = 0x2000,
    RTSDI_TabletRemoved = 0x4000,
    RTSDI_CustomStylusDataAdded = 0x8000,
    RTSDI_UpdateMapping = 0x10000,
};

// The plug-in methods take the stylus object and the stylus object's methods take plug-ins, so the
// names must exist before either interface is defined.
struct IRealTimeStylus;
struct IStylusSyncPlugin;
// Never defined here: the asynchronous slots of IRealTimeStylus need no more than a pointer to it.
struct IStylusAsyncPlugin;

// Implemented by the program and called by the service. IUnknown fills slots 0 to 2, so
// RealTimeStylusEnabled is slot 3. A virtual destructor must not be added, as it would take slots
// of its own and shift the methods declared after it.
struct IStylusPlugin : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE RealTimeStylusEnabled(IRealTimeStylus* source, ULONG count,
                                                            const TABLET_CONTEXT_ID* contexts) = 0;
    virtual HRESULT STDMETHODCALLTYPE RealTimeStylusDisabled(IRealTimeStylus* source, ULONG count,
                                                             const TABLET_CONTEXT_ID* contexts) = 0;
    virtual HRESULT STDMETHODCALLTYPE StylusInRange(IRealTimeStylus* source, TABLET_CONTEXT_ID context,
                                                    STYLUS_ID stylus) = 0;
    virtual HRESULT STDMETHODCALLTYPE StylusOutOfRange(IRealTimeStylus* source, TABLET_CONTEXT_ID context,
                                                       STYLUS_ID stylus) = 0;
    // The packet is an array of propertiesPerPacket values, one per property. The last argument is
    // a pointer to a pointer, through which a plug-in can hand back a changed packet.
    virtual HRESULT STDMETHODCALLTYPE StylusDown(IRealTimeStylus* source, const StylusInfo* stylus,
                                                 ULONG propertiesPerPacket, LONG* packet, LONG** inOutPacket) = 0;
    virtual HRESULT STDMETHODCALLTYPE StylusUp(IRealTimeStylus* source, const StylusInfo* stylus,
                                               ULONG propertiesPerPacket, LONG* packet, LONG** inOutPacket) = 0;
    virtual HRESULT STDMETHODCALLTYPE StylusButtonDown(IRealTimeStylus* source, STYLUS_ID stylus, const GUID* button,
                                                       POINT* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE StylusButtonUp(IRealTimeStylus* source, STYLUS_ID stylus, const GUID* button,
                                                     POINT* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE InAirPackets(IRealTimeStylus* source, const StylusInfo* stylus, ULONG packetCount,
                                                   ULONG bufferLength, LONG* packets, ULONG* inOutCount,
                                                   LONG** inOutPackets) = 0;
    // Several packets can arrive in one call, unlike StylusDown and StylusUp; hence the packet
    // count and the separate in/out count that goes with the in/out buffer.
    virtual HRESULT STDMETHODCALLTYPE Packets(IRealTimeStylus* source, const StylusInfo* stylus, ULONG packetCount,
                                              ULONG bufferLength, LONG* packets, ULONG* inOutCount,
                                              LONG** inOutPackets) = 0;
    virtual HRESULT STDMETHODCALLTYPE CustomStylusDataAdded(IRealTimeStylus* source, const GUID* id, ULONG size,
                                                            const BYTE* data) = 0;
    virtual HRESULT STDMETHODCALLTYPE SystemEvent(IRealTimeStylus* source, TABLET_CONTEXT_ID context, STYLUS_ID stylus,
                                                  SYSTEM_EVENT event, SYSTEM_EVENT_DATA data) = 0;
    virtual HRESULT STDMETHODCALLTYPE TabletAdded(IRealTimeStylus* source, IInkTablet* tablet) = 0;
    virtual HRESULT STDMETHODCALLTYPE TabletRemoved(IRealTimeStylus* source, LONG tabletIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE Error(IRealTimeStylus* source, IStylusPlugin* plugin,
                                            RealTimeStylusDataInterest interest, HRESULT error, LONG_PTR* key) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateMapping(IRealTimeStylus* source) = 0;
    // Answers which notifications the plug-in wants. The methods left out of the mask still need
    // bodies, since a class with a pure virtual method cannot be created.
    virtual HRESULT STDMETHODCALLTYPE DataInterest(RealTimeStylusDataInterest* interest) = 0;
};
// Ties the interface id to the type so that __uuidof works with MinGW. The digits must match the
// platform's id exactly, or QueryInterface would compare against an id nobody asks for.
__CRT_UUID_DECL(IStylusPlugin, 0xA81436D8, 0x4757, 0x4FD1, 0xA1, 0x85, 0x13, 0x3F, 0x97, 0xC6, 0xC5, 0x45)

// Called on the stylus service's thread, in order, before the asynchronous plug-ins.
struct IStylusSyncPlugin : public IStylusPlugin
{
};
// The interface adds no methods, so only this id tells a synchronous plug-in from the base
// interface. An implementation's QueryInterface has to recognise both.
__CRT_UUID_DECL(IStylusSyncPlugin, 0xA157B174, 0x482F, 0x4D71, 0xA3, 0xF6, 0x3A, 0x41, 0xDD, 0xD1, 0x1B, 0xE9)

struct IRealTimeStylus : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE get_Enabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Enabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HWND(HANDLE_PTR* window) = 0;
    // The window travels as an integer as wide as a pointer, so an HWND has to be cast; a 32-bit
    // type here would break the signature in a 64-bit program.
    virtual HRESULT STDMETHODCALLTYPE put_HWND(HANDLE_PTR window) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WindowInputRectangle(RECT* rectangle) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_WindowInputRectangle(const RECT* rectangle) = 0;
    // The index is the place in the list of synchronous plug-ins, and 0 puts the plug-in ahead of
    // the others.
    virtual HRESULT STDMETHODCALLTYPE AddStylusSyncPlugin(ULONG index, IStylusSyncPlugin* plugin) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveStylusSyncPlugin(ULONG index, IStylusSyncPlugin** plugin) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAllStylusSyncPlugins() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStylusSyncPlugin(ULONG index, IStylusSyncPlugin** plugin) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStylusSyncPluginCount(ULONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddStylusAsyncPlugin(ULONG index, IStylusAsyncPlugin* plugin) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveStylusAsyncPlugin(ULONG index, IStylusAsyncPlugin** plugin) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAllStylusAsyncPlugins() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStylusAsyncPlugin(ULONG index, IStylusAsyncPlugin** plugin) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStylusAsyncPluginCount(ULONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ChildRealTimeStylusPlugin(IRealTimeStylus** child) = 0;
    virtual HRESULT STDMETHODCALLTYPE putref_ChildRealTimeStylusPlugin(IRealTimeStylus* child) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCustomStylusDataToQueue(StylusQueue queue, const GUID* id, ULONG size,
                                                                 BYTE* data) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearStylusQueues() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAllTabletsMode(BOOL useMouseForInput) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSingleTabletMode(IInkTablet* tablet) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTablet(IInkTablet** tablet) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTabletContextIdFromTablet(IInkTablet* tablet, TABLET_CONTEXT_ID* context) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTabletFromTabletContextId(TABLET_CONTEXT_ID context, IInkTablet** tablet) = 0;
    // The array is allocated by the callee and its length comes back in count. By COM's rule for
    // memory handed out this way, the caller releases it with CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE GetAllTabletContextIds(ULONG* count, TABLET_CONTEXT_ID** contexts) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStyluses(IInkCursors** cursors) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStylusForId(STYLUS_ID stylus, IInkCursor** cursor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDesiredPacketDescription(ULONG count, const GUID* properties) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesiredPacketDescription(ULONG* count, GUID** properties) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPacketDescriptionData(TABLET_CONTEXT_ID context, FLOAT* inkToDeviceX,
                                                               FLOAT* inkToDeviceY, ULONG* count,
                                                               PACKET_PROPERTY** properties) = 0;
};
// Lets the interface be requested by type when the object is created from the class id below.
__CRT_UUID_DECL(IRealTimeStylus, 0xA8BB5D22, 0x3144, 0x4A7B, 0x93, 0xCD, 0xF3, 0x4A, 0x16, 0xBE, 0x51, 0x3A)

// The stylus object: {E26B366D-F998-43CE-836F-CB6D904432B0}.
const CLSID CLSID_RealTimeStylus = {0xE26B366D, 0xF998, 0x43CE, {0x83, 0x6F, 0xCB, 0x6D, 0x90, 0x44, 0x32, 0xB0}};

#endif
