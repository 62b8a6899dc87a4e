#pragma once
// A thin wrapper of the platform's capture graph builder: every operation goes to the
// inner CLSID_CaptureGraphBuilder2 object unchanged.

#include <framework/ComPtr.h>

#include <windows.h>
#include <dshow.h>

#include <memory>

class ISampleCaptureGraphBuilder
{
public:
    virtual ~ISampleCaptureGraphBuilder() = default;

    virtual HRESULT AllocCapFile(LPCOLESTR name, DWORDLONG size) = 0;
    virtual HRESULT ControlStream(const GUID* category, const GUID* type, IBaseFilter* filter, REFERENCE_TIME* start,
                                  REFERENCE_TIME* stop, WORD startCookie, WORD stopCookie) = 0;
    virtual HRESULT CopyCaptureFile(LPOLESTR oldName, LPOLESTR newName, int allowEscAbort,
                                    IAMCopyCaptureFileProgress* callback) = 0;
    virtual HRESULT FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter, REFIID iid,
                                  void** out) = 0;
    virtual HRESULT FindPin(IUnknown* source, PIN_DIRECTION direction, const GUID* category, const GUID* type,
                            BOOL unconnected, int index, IPin** pin) = 0;
    virtual HRESULT GetFiltergraph(IGraphBuilder** graph) = 0;
    virtual HRESULT RenderStream(const GUID* category, const GUID* type, IUnknown* source, IBaseFilter* intermediate,
                                 IBaseFilter* sink) = 0;
    virtual HRESULT SetFiltergraph(IGraphBuilder* graph) = 0;
    virtual HRESULT SetOutputFileName(const GUID* type, LPCOLESTR name, IBaseFilter** mux, IFileSinkFilter** sink) = 0;

    // Releases the intermediate filters the wrapper inserted itself (it inserts none).
    virtual void ReleaseFilters() {}
};

// The wrapper around a new inner builder (all contexts); null when it cannot be created.
std::unique_ptr<ISampleCaptureGraphBuilder> CreateSampleCaptureGraphBuilder();
