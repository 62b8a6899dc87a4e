#pragma once
// The base of a video renderer: a renderer that also answers IQualProp (frames drawn and
// dropped; the timing statistics are not kept and read 0) and IQualityControl (it takes
// a sink but passes no quality messages on: nothing sits downstream of a renderer).

#include <filterbase/BaseRenderer.h>

#include <amvideo.h>

namespace filterbase
{

class BaseVideoRenderer : public BaseRenderer, public IQualProp, public IQualityControl
{
public:
    BaseVideoRenderer(const CLSID& clsid, const wchar_t* name, IUnknown* outer, HRESULT* result) noexcept;
    ~BaseVideoRenderer() override;

    FILTERBASE_DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // IQualProp
    STDMETHODIMP get_FramesDroppedInRenderer(int* frames) override;
    STDMETHODIMP get_FramesDrawn(int* frames) override;
    STDMETHODIMP get_AvgFrameRate(int* rate) override;
    STDMETHODIMP get_Jitter(int* jitter) override;
    STDMETHODIMP get_AvgSyncOffset(int* offset) override;
    STDMETHODIMP get_DevSyncOffset(int* deviation) override;

    // IQualityControl
    STDMETHODIMP Notify(IBaseFilter* self, Quality quality) override;
    STDMETHODIMP SetSink(IQualityControl* sink) override;

private:
    IQualityControl* m_qualitySink = nullptr; // not counted, as the platform's contract says
};

} // namespace filterbase
