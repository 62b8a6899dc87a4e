#include <engines/AudioDevices.h>
#include "AudioSourceFactory.h"

#include <framework/Utilities.h>

#include <mfapi.h>
#include <mferror.h>

#include <new>
#include <utility>

AudioFormat::AudioFormat(std::wstring subtypeName, ComPtr<IMFMediaType> type) noexcept
    : m_subtypeName(std::move(subtypeName)), m_type(std::move(type))
{}

AudioDevice::AudioDevice(std::wstring id, std::wstring name) noexcept : m_id(std::move(id)), m_name(std::move(name)) {}

HRESULT AudioDevice::Create(const std::wstring& id, const std::wstring& name, std::unique_ptr<AudioDevice>& device)
{
    device.reset();
    std::unique_ptr<AudioDevice> created(new (std::nothrow) AudioDevice(id, name));
    if (!created) return E_OUTOFMEMORY;
    const HRESULT hr = created->LoadFormats();
    if (FAILED(hr)) return hr;
    device = std::move(created);
    return S_OK;
}

HRESULT AudioDevice::LoadFormats()
{
    if (m_formatsLoaded) return S_OK;
    m_formatsLoaded = true;
    ComPtr<IMFMediaSource> source;
    HRESULT hr = CreateMediaSource(source.Out());
    ComPtr<IMFPresentationDescriptor> presentation;
    if (SUCCEEDED(hr)) hr = source->CreatePresentationDescriptor(presentation.Out());
    ComPtr<IMFStreamDescriptor> stream;
    BOOL selected = FALSE;
    if (SUCCEEDED(hr)) hr = presentation->GetStreamDescriptorByIndex(0, &selected, stream.Out());
    ComPtr<IMFMediaTypeHandler> handler;
    if (SUCCEEDED(hr)) hr = stream->GetMediaTypeHandler(handler.Out());
    DWORD count = 0;
    if (SUCCEEDED(hr)) hr = handler->GetMediaTypeCount(&count);
    for (DWORD index = 0; SUCCEEDED(hr) && index < count; ++index) {
        ComPtr<IMFMediaType> type;
        hr = handler->GetMediaTypeByIndex(index, type.Out());
        GUID subtype = GUID_NULL;
        if (SUCCEEDED(hr)) hr = type->GetGUID(MF_MT_SUBTYPE, &subtype);
        if (SUCCEEDED(hr)) {
            std::unique_ptr<AudioFormat> format(new (std::nothrow) AudioFormat(GuidToName(subtype), type));
            if (!format) {
                hr = E_OUTOFMEMORY;
            } else {
                m_formats.push_back(std::move(format));
            }
        }
    }
    // A source without a media type cannot be recorded from.
    if (SUCCEEDED(hr) && m_formats.empty()) hr = MF_E_INVALIDMEDIATYPE;
    // The source served only to read its types.
    if (source) source->Shutdown();
    return hr;
}

HRESULT AudioDevice::GetFormat(int index, AudioFormat** format) const noexcept
{
    if (!format) return E_INVALIDARG;
    *format = nullptr;
    if (index < 0 || index >= GetFormatCount()) return E_INVALIDARG;
    *format = m_formats[static_cast<size_t>(index)].get();
    return S_OK;
}

HRESULT AudioDevice::SetCurrentFormatIndex(int index) noexcept
{
    if (index < 0 || index >= GetFormatCount()) return E_INVALIDARG;
    InterlockedExchange(&m_currentFormat, index);
    return S_OK;
}

HRESULT AudioDevice::CreateMediaSource(IMFMediaSource** source) const
{
    if (!source) return E_POINTER;
    *source = nullptr;
    const HRESULT hr = CreateAudioSourceOfEndpoint(m_id, source);
    if (SUCCEEDED(hr) && !*source) return E_FAIL;
    return hr;
}

bool IsDocumentCameraName(const std::wstring& name)
{
    std::wstring folded;
    folded.reserve(name.size());
    for (wchar_t character : name) {
        if (character != L' ') folded.push_back(character);
    }
    if (!folded.empty()) CharUpperBuffW(&folded[0], static_cast<DWORD>(folded.size()));
    return folded.find(L"DOCUMENTCAMERA") != std::wstring::npos;
}
