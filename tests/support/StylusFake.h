#pragma once
// A base for the tests' stand-ins of the real-time stylus object: every method answers
// E_NOTIMPL, and a fake overrides those the code under test calls.

#include <drawing/RealTimeStylus.h>
#include <framework/SharedObject.h>

namespace testsupport
{
class UnusedStylus : public IRealTimeStylus
{
public:
    using InterfaceList = Interfaces<IRealTimeStylus>;

    HRESULT STDMETHODCALLTYPE get_Enabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Enabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HWND(HANDLE_PTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_HWND(HANDLE_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_WindowInputRectangle(RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_WindowInputRectangle(const RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddStylusSyncPlugin(ULONG, IStylusSyncPlugin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveStylusSyncPlugin(ULONG, IStylusSyncPlugin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveAllStylusSyncPlugins() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStylusSyncPlugin(ULONG, IStylusSyncPlugin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStylusSyncPluginCount(ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddStylusAsyncPlugin(ULONG, IStylusAsyncPlugin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveStylusAsyncPlugin(ULONG, IStylusAsyncPlugin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveAllStylusAsyncPlugins() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStylusAsyncPlugin(ULONG, IStylusAsyncPlugin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStylusAsyncPluginCount(ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ChildRealTimeStylusPlugin(IRealTimeStylus**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE putref_ChildRealTimeStylusPlugin(IRealTimeStylus*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddCustomStylusDataToQueue(StylusQueue, const GUID*, ULONG, BYTE*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearStylusQueues() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAllTabletsMode(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSingleTabletMode(IInkTablet*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTablet(IInkTablet**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTabletContextIdFromTablet(IInkTablet*, TABLET_CONTEXT_ID*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTabletFromTabletContextId(TABLET_CONTEXT_ID, IInkTablet**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetAllTabletContextIds(ULONG*, TABLET_CONTEXT_ID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStyluses(IInkCursors**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStylusForId(STYLUS_ID, IInkCursor**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDesiredPacketDescription(ULONG, const GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDesiredPacketDescription(ULONG*, GUID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPacketDescriptionData(TABLET_CONTEXT_ID, FLOAT*, FLOAT*, ULONG*,
                                                       PACKET_PROPERTY**) override
    {
        return E_NOTIMPL;
    }
};
} // namespace testsupport
