#include "CaptureGraphBuilder.h"

#include <new>

namespace
{

class SampleCaptureGraphBuilder final : public ISampleCaptureGraphBuilder
{
public:
    explicit SampleCaptureGraphBuilder(ComPtr<ICaptureGraphBuilder2> inner) noexcept : m_inner(std::move(inner)) {}

    HRESULT AllocCapFile(LPCOLESTR name, DWORDLONG size) override { return m_inner->AllocCapFile(name, size); }
    HRESULT ControlStream(const GUID* category, const GUID* type, IBaseFilter* filter, REFERENCE_TIME* start,
                          REFERENCE_TIME* stop, WORD startCookie, WORD stopCookie) override
    {
        return m_inner->ControlStream(category, type, filter, start, stop, startCookie, stopCookie);
    }
    HRESULT CopyCaptureFile(LPOLESTR oldName, LPOLESTR newName, int allowEscAbort,
                            IAMCopyCaptureFileProgress* callback) override
    {
        return m_inner->CopyCaptureFile(oldName, newName, allowEscAbort, callback);
    }
    HRESULT FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter, REFIID iid, void** out) override
    {
        return m_inner->FindInterface(category, type, filter, iid, out);
    }
    HRESULT FindPin(IUnknown* source, PIN_DIRECTION direction, const GUID* category, const GUID* type, BOOL unconnected,
                    int index, IPin** pin) override
    {
        return m_inner->FindPin(source, direction, category, type, unconnected, index, pin);
    }
    HRESULT GetFiltergraph(IGraphBuilder** graph) override { return m_inner->GetFiltergraph(graph); }
    HRESULT RenderStream(const GUID* category, const GUID* type, IUnknown* source, IBaseFilter* intermediate,
                         IBaseFilter* sink) override
    {
        return m_inner->RenderStream(category, type, source, intermediate, sink);
    }
    HRESULT SetFiltergraph(IGraphBuilder* graph) override { return m_inner->SetFiltergraph(graph); }
    HRESULT SetOutputFileName(const GUID* type, LPCOLESTR name, IBaseFilter** mux, IFileSinkFilter** sink) override
    {
        return m_inner->SetOutputFileName(type, name, mux, sink);
    }

private:
    ComPtr<ICaptureGraphBuilder2> m_inner;
};

} // namespace

std::unique_ptr<ISampleCaptureGraphBuilder> CreateSampleCaptureGraphBuilder()
{
    ComPtr<ICaptureGraphBuilder2> inner;
    if (FAILED(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_ALL, IID_ICaptureGraphBuilder2,
                                inner.Out()))) {
        return nullptr;
    }
    return std::unique_ptr<ISampleCaptureGraphBuilder>(new (std::nothrow) SampleCaptureGraphBuilder(std::move(inner)));
}
