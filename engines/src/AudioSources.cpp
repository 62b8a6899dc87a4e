// The sources of audio capture endpoints: the platform's device source, and a stand-in that
// only describes an endpoint's format where the platform has no device source.

#include <engines/AudioDevices.h>
#include "AudioSourceFactory.h"
#include <engines/QueuedEventGenerator.h>

#include <framework/SharedObject.h>
#include <framework/TaskMemory.h>

#include <audioclient.h>
#include <mfapi.h>
#include <mferror.h>

#include <new>

#include <shell/PlatformDetection.h>

namespace
{

HRESULT DefaultAudioSource(const std::wstring& endpointId, IMFMediaSource** source)
{
    // Wine's MFCreateDeviceSource is an unimplemented entry that ends the process.
    const bool lacksDeviceSource = RunsUnderWine();
    return lacksDeviceSource ? CreateEndpointFormatSource(endpointId, source)
                             : CreateDeviceAudioSource(endpointId, source);
}

volatile LONG_PTR g_factory = 0;

// A live source with one audio stream in the endpoint's mix format. It describes, and
// refuses to start.
class EndpointFormatSource : public QueuedEventGenerator<IMFMediaSource>
{
public:
    using InterfaceList = Interfaces<IMFMediaSource, IMFMediaEventGenerator>;

    static HRESULT Create(IMFPresentationDescriptor* descriptor, IMFMediaSource** source)
    {
        ComPtr<IMFMediaEventQueue> events;
        HRESULT hr = MFCreateEventQueue(events.Out());
        if (SUCCEEDED(hr)) hr = SharedObject<EndpointFormatSource>::Create(source, descriptor, events.Get());
        return hr;
    }

    EndpointFormatSource(IMFPresentationDescriptor* descriptor, IMFMediaEventQueue* events) noexcept
        : QueuedEventGenerator(events), m_descriptor(descriptor)
    {}

    STDMETHODIMP GetCharacteristics(DWORD* characteristics) override
    {
        if (!characteristics) return E_POINTER;
        if (m_shutDown) return MF_E_SHUTDOWN;
        *characteristics = MFMEDIASOURCE_IS_LIVE;
        return S_OK;
    }
    STDMETHODIMP CreatePresentationDescriptor(IMFPresentationDescriptor** descriptor) override
    {
        if (!descriptor) return E_POINTER;
        if (m_shutDown) return MF_E_SHUTDOWN;
        return m_descriptor->Clone(descriptor);
    }
    STDMETHODIMP Start(IMFPresentationDescriptor*, const GUID*, const PROPVARIANT*) override
    {
        return m_shutDown ? MF_E_SHUTDOWN : MF_E_UNSUPPORTED_SERVICE;
    }
    STDMETHODIMP Stop() override { return m_shutDown ? MF_E_SHUTDOWN : S_OK; }
    STDMETHODIMP Pause() override { return m_shutDown ? MF_E_SHUTDOWN : MF_E_INVALID_STATE_TRANSITION; }
    STDMETHODIMP Shutdown() override
    {
        if (m_shutDown) return MF_E_SHUTDOWN;
        m_shutDown = true;
        m_events->Shutdown();
        return S_OK;
    }

private:
    ComPtr<IMFPresentationDescriptor> m_descriptor;
    bool m_shutDown = false;
};

HRESULT DescribeEndpoint(const std::wstring& endpointId, IMFPresentationDescriptor** descriptor)
{
    ComPtr<IMMDeviceEnumerator> enumerator;
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  enumerator.Out());
    ComPtr<IMMDevice> device;
    if (SUCCEEDED(hr)) hr = enumerator->GetDevice(endpointId.c_str(), device.Out());
    ComPtr<IAudioClient> client;
    if (SUCCEEDED(hr)) {
        hr = device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client.Out());
    }
    TaskMemory<WAVEFORMATEX> mixFormat;
    if (SUCCEEDED(hr)) hr = client->GetMixFormat(mixFormat.Out());
    ComPtr<IMFMediaType> type;
    if (SUCCEEDED(hr)) hr = MFCreateMediaType(type.Out());
    if (SUCCEEDED(hr)) {
        hr = MFInitMediaTypeFromWaveFormatEx(type.Get(), mixFormat.Get(),
                                             static_cast<UINT32>(sizeof(WAVEFORMATEX) + mixFormat.Get()->cbSize));
    }
    ComPtr<IMFStreamDescriptor> stream;
    IMFMediaType* types[] = {type.Get()};
    if (SUCCEEDED(hr)) hr = MFCreateStreamDescriptor(0, 1, types, stream.Out());
    ComPtr<IMFMediaTypeHandler> handler;
    if (SUCCEEDED(hr)) hr = stream->GetMediaTypeHandler(handler.Out());
    if (SUCCEEDED(hr)) hr = handler->SetCurrentMediaType(type.Get());
    ComPtr<IMFPresentationDescriptor> created;
    IMFStreamDescriptor* streams[] = {stream.Get()};
    if (SUCCEEDED(hr)) hr = MFCreatePresentationDescriptor(1, streams, created.Out());
    if (SUCCEEDED(hr)) hr = created->SelectStream(0);
    if (SUCCEEDED(hr)) *descriptor = created.Detach();
    return hr;
}

} // namespace

HRESULT CreateDeviceAudioSource(const std::wstring& endpointId, IMFMediaSource** source)
{
    if (!source) return E_POINTER;
    *source = nullptr;
    using CreateDeviceSource = HRESULT(WINAPI*)(IMFAttributes*, IMFMediaSource**);
    HMODULE mf = LoadLibraryW(L"mf.dll");
    if (!mf) return HRESULT_FROM_WIN32(GetLastError());
    auto create =
        reinterpret_cast<CreateDeviceSource>(reinterpret_cast<void*>(GetProcAddress(mf, "MFCreateDeviceSource")));
    HRESULT hr = create ? S_OK : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    ComPtr<IMFAttributes> attributes;
    if (SUCCEEDED(hr)) hr = MFCreateAttributes(attributes.Out(), 2);
    if (SUCCEEDED(hr)) {
        hr = attributes->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_AUDCAP_GUID);
    }
    if (SUCCEEDED(hr))
        hr = attributes->SetString(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_AUDCAP_ENDPOINT_ID, endpointId.c_str());
    if (SUCCEEDED(hr)) hr = create(attributes.Get(), source);
    if (SUCCEEDED(hr) && !*source) hr = E_FAIL;
    // mf.dll stays loaded: the source lives in it.
    return hr;
}

HRESULT CreateEndpointFormatSource(const std::wstring& endpointId, IMFMediaSource** source)
{
    if (!source) return E_POINTER;
    *source = nullptr;
    ComPtr<IMFPresentationDescriptor> descriptor;
    const HRESULT hr = DescribeEndpoint(endpointId, descriptor.Out());
    if (FAILED(hr)) return hr;
    return EndpointFormatSource::Create(descriptor.Get(), source);
}

bool IsEndpointFormatSource(IMFMediaSource* source)
{
    return source && dynamic_cast<EndpointFormatSource*>(source) != nullptr;
}

AudioSourceFactory SetAudioSourceFactory(AudioSourceFactory factory)
{
    const LONG_PTR previous = InterlockedExchange(&g_factory, reinterpret_cast<LONG_PTR>(factory));
    return previous ? reinterpret_cast<AudioSourceFactory>(previous) : &DefaultAudioSource;
}

HRESULT CreateAudioSourceOfEndpoint(const std::wstring& endpointId, IMFMediaSource** source)
{
    const LONG_PTR current = InterlockedCompareExchange(&g_factory, 0, 0);
    const AudioSourceFactory factory = current ? reinterpret_cast<AudioSourceFactory>(current) : &DefaultAudioSource;
    return factory(endpointId, source);
}
