#pragma once
// The active audio capture endpoints (microphones) for the whole run, kept current from the
// system's endpoint notifications. Each AudioDevice creates a Media Foundation audio
// capture source and lists that source's media types.
//
// GetDevice hands out uncounted pointers: the enumerator owns its devices. A device that
// goes away is taken out of the list but kept alive until the enumerator's Shutdown, so a
// pointer once handed out stays valid until then.

#include <framework/ComPtr.h>
#include <framework/Lock.h>
#include <framework/SharedObject.h>

#include <windows.h>
#include <mfidl.h>
#include <mmdeviceapi.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

// Told of every addition and removal of an audio capture device.
struct IAudioChangeListener : public IUnknown
{
    // kAudioDeviceAdded: a device was added at `index` (the end of the list);
    // kAudioDeviceRemoved: the device at `index` went, the indices after it move down.
    virtual HRESULT STDMETHODCALLTYPE OnAudioDeviceChange(int index, int change) = 0;
};

__CRT_UUID_DECL(IAudioChangeListener, 0xA7D5C469, 0x445C, 0x4AD1, 0x93, 0x41, 0xC6, 0xA6, 0x82, 0x01, 0xDB, 0x72)

constexpr int kAudioDeviceAdded = 1;
constexpr int kAudioDeviceRemoved = 2;

// Creates the Media Foundation source of the capture endpoint `endpointId`, with a
// reference for the caller.
using AudioSourceFactory = HRESULT (*)(const std::wstring& endpointId, IMFMediaSource** source);

// The platform's audio capture source of the endpoint (MFCreateDeviceSource).
HRESULT CreateDeviceAudioSource(const std::wstring& endpointId, IMFMediaSource** source);
// A source that describes the endpoint's mix format and cannot be started: it stands in for
// the platform's source where that is missing (under Wine, MFCreateDeviceSource aborts).
HRESULT CreateEndpointFormatSource(const std::wstring& endpointId, IMFMediaSource** source);
// The factory every AudioDevice uses; null restores the default (the platform's source, or
// the endpoint format source where the platform has none). Returns the previous factory.
AudioSourceFactory SetAudioSourceFactory(AudioSourceFactory factory);

// One media type of a device's source.
class AudioFormat
{
public:
    AudioFormat(std::wstring subtypeName, ComPtr<IMFMediaType> type) noexcept;

    const std::wstring& GetSubtypeName() const noexcept { return m_subtypeName; }
    IMFMediaType* GetMediaType() const noexcept { return m_type.Get(); }

private:
    std::wstring m_subtypeName;
    ComPtr<IMFMediaType> m_type;
};

class AudioDevice
{
public:
    // Makes the device and loads its formats (from stream 0 of its source). A device whose
    // source cannot be created, or offers no media type, is not made: the failure comes back.
    static HRESULT Create(const std::wstring& id, const std::wstring& name, std::unique_ptr<AudioDevice>& device);

    const std::wstring& GetId() const noexcept { return m_id; }
    const std::wstring& GetName() const noexcept { return m_name; }
    int GetFormatCount() const noexcept { return static_cast<int>(m_formats.size()); }
    HRESULT GetFormat(int index, AudioFormat** format) const noexcept;
    int GetCurrentFormatIndex() const noexcept { return m_currentFormat; }
    HRESULT SetCurrentFormatIndex(int index) noexcept;
    // A new source of the endpoint (counted).
    HRESULT CreateMediaSource(IMFMediaSource** source) const;

private:
    AudioDevice(std::wstring id, std::wstring name) noexcept;
    HRESULT LoadFormats();

    bool m_formatsLoaded = false;
    std::wstring m_id;
    std::wstring m_name;
    std::vector<std::unique_ptr<AudioFormat>> m_formats;
    volatile LONG m_currentFormat = 0;
};

// Whether a friendly name names a document camera: "DOCUMENTCAMERA" in the upper-cased name
// with its blanks (U+0020) removed.
bool IsDocumentCameraName(const std::wstring& name);

// The endpoint list. Endpoint notifications arrive on the system's notification thread and
// do no work there: OnDeviceStateChanged queues the endpoint's id and state and returns at
// once. The enumerator's worker thread (COM initialised) reads the endpoint, makes its
// device, changes the list and tells the listeners; listeners are therefore told on the
// worker thread. The list itself may be read from any thread.
//
// The process-wide enumerator is a ProcessObject: references are counted for the check at
// Shutdown and free nothing.
class AudioEnumerator : public IMMNotificationClient
{
public:
    using InterfaceList = Interfaces<IMMNotificationClient>;

    AudioEnumerator() noexcept;
    // Only checks that Shutdown let go of everything: what is still held is left unreleased.
    virtual ~AudioEnumerator();
    AudioEnumerator(const AudioEnumerator&) = delete;
    AudioEnumerator& operator=(const AudioEnumerator&) = delete;

    // Lists the active capture endpoints (document cameras first), starts the worker and
    // registers for endpoint notifications with the platform's enumerator; runs once until
    // Shutdown.
    HRESULT Init();
    // The same with the endpoints of `endpoints`.
    HRESULT Init(IMMDeviceEnumerator* endpoints);
    // Unregisters the notifications, stops the worker (dropping what it has not handled) and
    // releases the devices, the listeners still added and the endpoint enumerator, while COM
    // is initialised. A second call does nothing; a later GetDeviceCount initialises again.
    void Shutdown();
    // Waits until every notification queued so far has been handled; false when that took
    // longer than `milliseconds`.
    bool WaitForNotifications(DWORD milliseconds);

    int GetDeviceCount();
    // The device at `index`, not counted: the enumerator keeps ownership until Shutdown.
    HRESULT GetDevice(int index, AudioDevice** device);
    HRESULT AddListener(IAudioChangeListener* listener);
    HRESULT RemoveListener(IAudioChangeListener* listener);

    // IMMNotificationClient, on the system's notification thread.
    STDMETHODIMP OnDeviceStateChanged(LPCWSTR id, DWORD newState) override;
    STDMETHODIMP OnDeviceAdded(LPCWSTR id) override;
    STDMETHODIMP OnDeviceRemoved(LPCWSTR id) override;
    STDMETHODIMP OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR id) override;
    STDMETHODIMP OnPropertyValueChanged(LPCWSTR id, const PROPERTYKEY key) override;

private:
    struct StateChange
    {
        std::wstring id;
        DWORD state;
    };

    HRESULT StartWorker();
    void StopWorker();
    static DWORD WINAPI WorkerEntry(void* self);
    void RunWorker();
    void HandleStateChange(const StateChange& change);
    HRESULT DeviceBecameActive(const std::wstring& id);
    void DeviceWentAway(const std::wstring& id);
    void TellListeners(int index, int change);
    // The list index of the endpoint `id`, or -1; m_listLock held.
    int IndexOfIdLocked(const std::wstring& id) const;

    bool m_initialised = false;
    ComPtr<IMMDeviceEnumerator> m_deviceEnumerator;
    std::vector<std::unique_ptr<AudioDevice>> m_devices;
    // Devices taken out of the list; pointers handed out stay valid until Shutdown.
    std::vector<std::unique_ptr<AudioDevice>> m_retired;
    std::vector<ComPtr<IAudioChangeListener>> m_listeners;
    bool m_registered = false;
    CriticalSection m_listLock;

    // The notifications not yet handled. The lock is held only to queue and take them.
    CriticalSection m_queueLock;
    std::deque<StateChange> m_queue;
    // Queued or being handled.
    int m_pending = 0;
    // The worker runs and takes notifications.
    bool m_accepting = false;
    HANDLE m_wake = nullptr; // auto-reset: something was queued, or the worker must stop
    HANDLE m_idle = nullptr; // manual-reset: set while nothing is pending
    HANDLE m_worker = nullptr;
};

// The one enumerator of the process, made (and initialised) on first use.
AudioEnumerator* GetAudioEnumerator();
// For the program's exit path, while COM is still initialised: the Shutdown of the process's
// enumerator, when it was made, which would otherwise release its objects after COM.
void ShutdownAudioEnumerator();
