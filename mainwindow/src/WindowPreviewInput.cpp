// The working area's outside inputs: cameras and microphones that come and go, and pen input.
#include <mainwindow/WindowPreview.h>

#include <framework/InkTablet2.h>
#include <framework/Variant.h>
#include <shell/DesignUnits.h>
#include <shell/Log.h>

#include <algorithm>

namespace
{
const char kLogSource[] = "WindowPreview";

constexpr int kLiveMode = 0;
// A broadcast is copied up to this size: a device interface's name fits many times over.
constexpr DWORD kBroadcastLimit = 4096;
constexpr double kHimetricPerInch = 2540.0;
} // namespace

// Cameras.

void WindowPreview::OnDeviceChangeMessage(WPARAM event, LPARAM lParam)
{
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    if (!header || header->dbch_size < sizeof(DEV_BROADCAST_HDR)) {
        // Nothing for the camera list (such as a changed device tree).
        RefreshSettingsDialog();
        return;
    }
    // The record lives only as long as this message: the worker gets a copy.
    DeviceBroadcast broadcast;
    broadcast.event = event;
    const DWORD size = std::min<DWORD>(header->dbch_size, kBroadcastLimit);
    const auto* bytes = reinterpret_cast<const BYTE*>(header);
    broadcast.header.assign(bytes, bytes + size);
    reinterpret_cast<DEV_BROADCAST_HDR*>(broadcast.header.data())->dbch_size = size;

    EnsureModeWorker();
    {
        ScopedLock state(m_stateLock);
        m_broadcasts.push_back(std::move(broadcast));
    }
    WakeModeWorker();
}

void WindowPreview::HandleDeviceBroadcast(const DeviceBroadcast& broadcast)
{
    ScopedLock camera(m_cameraLock);
    if (IDeviceEnumerator* enumerator = DeviceEnumerator()) {
        std::vector<BYTE> header = broadcast.header;
        enumerator->OnDeviceChange(broadcast.event, reinterpret_cast<DEV_BROADCAST_HDR*>(header.data()));
    }
    RefreshSettingsDialog();
}

int WindowPreview::FindVideoDevice(const std::wstring& path)
{
    IDeviceEnumerator* enumerator = DeviceEnumerator();
    if (!enumerator || path.empty()) return -1;
    const int count = enumerator->GetDeviceCount(TRUE);
    for (int i = 0; i < count; ++i) {
        ComPtr<IDeviceInfo> device;
        if (SUCCEEDED(enumerator->GetDevice(i, TRUE, device.Out())) && device && device->GetDevicePath() == path)
            return i;
    }
    return -1;
}

HRESULT WindowPreview::OnDeviceChanged(int deviceIndex, int change, IDeviceInfo* device)
{
    WriteLog("%s:%d:Device Change:%d", kLogSource, __LINE__, change);
    ScopedLock camera(m_cameraLock);
    IDeviceEnumerator* enumerator = DeviceEnumerator();
    ComPtr<IPreviewEngine> live;
    int mode = 0, index = 0;
    std::wstring chosenPath;
    {
        ScopedLock state(m_stateLock);
        if (m_finalized) return S_OK;
        live = m_live;
        mode = m_mode;
        index = m_choices.videoDeviceIndex;
        chosenPath = m_videoDevicePath;
    }
    if (live && enumerator) {
        const std::wstring changedPath = device ? device->GetDevicePath() : std::wstring();
        // The chosen camera is known by its path; its index is only where the list holds it now.
        const bool known = !chosenPath.empty();
        const bool isChosen = known ? changedPath == chosenPath : deviceIndex == index;
        const bool onlyOneArrived = change == kDeviceAdded && enumerator->GetDeviceCount(TRUE) == 1;
        if (known && !(change == kDeviceRemoved && isChosen)) {
            const int found = FindVideoDevice(chosenPath);
            if (found >= 0) index = found;
        }
        {
            ScopedLock state(m_stateLock);
            m_choices.videoDeviceIndex = index;
        }

        if (onlyOneArrived || isChosen) {
            if (change == kDeviceRemoved && isChosen) {
                live->CloseCamera(); // also ends a recording
                m_recording = 0;
                ScopedLock state(m_stateLock);
                m_choices.videoDeviceIndex = 0;
                m_videoDevicePath.clear();
            }
            if (mode == kLiveMode) {
                LoadPreviewSettings();
                OpenChosenCamera();
            }
        }
    }
    RefreshSettingsDialog();
    return S_OK;
}

HRESULT WindowPreview::OnDeviceEvent(int, int, int)
{
    return S_OK;
}

void WindowPreview::RefreshSettingsDialog()
{
    HWND dialog = nullptr;
    {
        ScopedLock state(m_stateLock);
        dialog = m_settingsDialog;
    }
    // Posted: neither the worker nor the GUI thread waits for the dialog's refill.
    if (dialog) PostMessageW(dialog, kSettingsRefreshMessage, 0, 0);
}

// Microphones.

HRESULT WindowPreview::OnAudioDeviceChange(int deviceIndex, int change)
{
    // The index belongs to the GUI thread: the change is handed over, never waited for.
    const HWND hwnd = m_hwnd.load();
    if (!hwnd || !PostMessageW(hwnd, kAudioChangeMessage, static_cast<WPARAM>(deviceIndex), change))
        HandleAudioChange(deviceIndex, change);
    return S_OK;
}

void WindowPreview::HandleAudioChange(int deviceIndex, int change)
{
    ComPtr<IPreviewEngine> live = Live();
    if (live) {
        std::wstring chosenId;
        int index = 0;
        {
            ScopedLock state(m_stateLock);
            chosenId = m_audioDeviceId;
            index = m_choices.audioDeviceIndex;
        }
        bool concerns = (change == kAudioDeviceAdded && m_services.AudioDeviceCount() == 1) || deviceIndex == index;
        int followed = index;
        if (!chosenId.empty()) {
            // The microphone last opened, found again by its endpoint id; gone: the first one.
            int found = -1;
            const int count = m_services.AudioDeviceCount();
            for (int i = 0; i < count && found < 0; ++i)
                if (m_services.AudioDeviceId(i) == chosenId) found = i;
            followed = found >= 0 ? found : 0;
            if (found < 0) chosenId.clear();
        } else if (change == kAudioDeviceRemoved) {
            // Not opened yet: the list moved down behind the removed entry.
            if (deviceIndex == index)
                followed = 0;
            else if (deviceIndex < index)
                followed = index - 1;
        }
        if (followed != index) concerns = true;
        if (concerns) {
            {
                ScopedLock state(m_stateLock);
                m_choices.audioDeviceIndex = followed;
                m_audioDeviceId = chosenId;
            }
            live->SetAudioDeviceIndex(followed); // for the next opening
        }
    }
    RefreshSettingsDialog();
}

// Pen input.

D2D1_POINT_2F WindowPreview::StylusPointToDips(const LONG* packet)
{
    const HWND hwnd = m_hwnd.load();
    int dpiX = 0, dpiY = 0;
    if (HDC dc = GetDC(hwnd)) {
        dpiX = GetDeviceCaps(dc, LOGPIXELSX);
        dpiY = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(hwnd, dc);
    }
    if (dpiX == 0) dpiX = 96;
    if (dpiY == 0) dpiY = 96;
    const int x = static_cast<int>(packet[0] / (kHimetricPerInch / dpiX));
    const int y = static_cast<int>(packet[1] / (kHimetricPerInch / dpiY));
    return PixelsToDips(static_cast<float>(x), static_cast<float>(y));
}

HRESULT WindowPreview::StylusCursor(IRealTimeStylus* source, const StylusInfo* stylus, std::wstring* name, int* kind)
{
    name->clear();
    *kind = -1;
    if (!source || !stylus) return E_POINTER;
    ComPtr<IInkTablet> tablet;
    const HRESULT hr = source->GetTabletFromTabletContextId(stylus->tcid, tablet.Out());
    if (FAILED(hr)) return hr;
    ComPtr<IInkTablet2> kindOfTablet;
    if (tablet && SUCCEEDED(tablet.As(kindOfTablet)) && kindOfTablet) {
        TabletDeviceKind deviceKind = TDK_Mouse;
        if (SUCCEEDED(kindOfTablet->get_DeviceKind(&deviceKind))) *kind = deviceKind;
    }
    ComPtr<IInkCursor> cursor;
    if (SUCCEEDED(source->GetStylusForId(stylus->cid, cursor.Out())) && cursor) {
        UniqueVariant text;
        VARIANT* value = text.Out();
        value->vt = VT_BSTR;
        value->bstrVal = nullptr;
        if (SUCCEEDED(cursor->get_Name(&value->bstrVal)) && text.Text()) *name = text.Text();
    }
    return hr;
}

HRESULT WindowPreview::OnStylusEvent(StylusPhase phase, IRealTimeStylus* source, const StylusInfo* stylus,
                                     const LONG* packet)
{
    std::wstring name;
    int kind = -1;
    const HRESULT hr = StylusCursor(source, stylus, &name, &kind);
    if (FAILED(hr) || name.empty()) return hr;
    ComPtr<IPreviewEngine> active = Active();
    if (!active) return hr;

    const D2D1_POINT_2F point = packet ? StylusPointToDips(packet) : D2D1::Point2F(0.0f, 0.0f);
    const bool pen = name == L"Stylus" && kind == TDK_Pen;
    const bool touch = name == L"Stylus" && kind == TDK_Touch;
    const bool eraser = name == L"Eraser";
    // The mouse and a finger act as the left button; their moves come as window messages.
    const bool button = name == L"Mouse" || touch;
    const wchar_t* pointer = pen ? L"Pen" : L"Eraser";
    switch (phase) {
    case StylusPhase::Down:
        if (button)
            active->OnLeftButtonDown(point.x, point.y);
        else if (pen || eraser)
            active->OnStylusDown(point.x, point.y, pointer);
        break;
    case StylusPhase::Move:
        if (pen || eraser) active->OnStylusMove(point.x, point.y, pointer);
        break;
    case StylusPhase::Up:
        if (button)
            active->OnLeftButtonUp(point.x, point.y);
        else if (pen || eraser)
            active->OnStylusUp(point.x, point.y, pointer);
        break;
    }
    return hr;
}

HRESULT WindowPreview::OnStylusDown(IRealTimeStylus* source, const StylusInfo* stylus, ULONG, LONG* packet, LONG**)
{
    return OnStylusEvent(StylusPhase::Down, source, stylus, packet);
}

HRESULT WindowPreview::OnPackets(IRealTimeStylus* source, const StylusInfo* stylus, ULONG packetCount,
                                 ULONG bufferLength, LONG* packets, ULONG*, LONG**)
{
    // The last packet of the buffer; without one the point stays at the origin.
    const LONG* last = nullptr;
    LONG origin[2] = {0, 0};
    if (packets && packetCount > 0) {
        const ULONG perPacket = bufferLength / packetCount;
        if (perPacket >= 2) last = packets + static_cast<size_t>(packetCount - 1) * perPacket;
    }
    return OnStylusEvent(StylusPhase::Move, source, stylus, last ? last : origin);
}

HRESULT WindowPreview::OnStylusUp(IRealTimeStylus* source, const StylusInfo* stylus, ULONG, LONG* packet, LONG**)
{
    return OnStylusEvent(StylusPhase::Up, source, stylus, packet);
}
