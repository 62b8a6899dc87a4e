#pragma once
// The source of an endpoint through the factory in force.

#include <engines/AudioDevices.h>

HRESULT CreateAudioSourceOfEndpoint(const std::wstring& endpointId, IMFMediaSource** source);

// Whether the source is the stand-in of CreateEndpointFormatSource, which cannot be started.
bool IsEndpointFormatSource(IMFMediaSource* source);
