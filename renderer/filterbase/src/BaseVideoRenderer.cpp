/*
 * Adds quality reporting on top of BaseRenderer by answering queries for IQualProp and
 * IQualityControl itself and passing other interface requests to the base. Dropped and drawn frame
 * counts come from the renderer's own counters. Frame rate, jitter and both sync offsets read as
 * zero with a success code, so a caller cannot tell them from measured zeros.
 */
#include <filterbase/BaseVideoRenderer.h>

namespace filterbase
{
namespace
{

HRESULT ReadZero(int* value) noexcept
{
    if (!value) return E_POINTER;
    *value = 0;
    return S_OK;
}

} // namespace

BaseVideoRenderer::BaseVideoRenderer(const CLSID& clsid, const wchar_t* name, IUnknown* outer, HRESULT* result) noexcept
    : BaseRenderer(clsid, name, outer, result)
{}

BaseVideoRenderer::~BaseVideoRenderer() = default;

STDMETHODIMP BaseVideoRenderer::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    // The cast picks the base subobject whose method table the caller will use, since the two
    // interfaces have different addresses within the object.
    if (iid == IID_IQualProp) return GetInterface(static_cast<IQualProp*>(this), out);
    if (iid == IID_IQualityControl) return GetInterface(static_cast<IQualityControl*>(this), out);
    return BaseRenderer::NonDelegatingQueryInterface(iid, out);
}

STDMETHODIMP BaseVideoRenderer::get_FramesDroppedInRenderer(int* frames)
{
    if (!frames) return E_POINTER;
    *frames = static_cast<int>(FramesDropped());
    return S_OK;
}

STDMETHODIMP BaseVideoRenderer::get_FramesDrawn(int* frames)
{
    if (!frames) return E_POINTER;
    *frames = static_cast<int>(FramesRendered());
    return S_OK;
}

STDMETHODIMP BaseVideoRenderer::get_AvgFrameRate(int* rate)
{
    return ReadZero(rate);
}

STDMETHODIMP BaseVideoRenderer::get_Jitter(int* jitter)
{
    return ReadZero(jitter);
}

STDMETHODIMP BaseVideoRenderer::get_AvgSyncOffset(int* offset)
{
    return ReadZero(offset);
}

STDMETHODIMP BaseVideoRenderer::get_DevSyncOffset(int* deviation)
{
    return ReadZero(deviation);
}

STDMETHODIMP BaseVideoRenderer::Notify(IBaseFilter* self, Quality quality)
{
    return E_NOTIMPL;
}

STDMETHODIMP BaseVideoRenderer::SetSink(IQualityControl* sink)
{
    // The filter lock covers the change of sink; a null sink is stored like another value.
    ScopedLock lock(FilterLock());
    m_qualitySink = sink;
    return S_OK;
}

} // namespace filterbase
