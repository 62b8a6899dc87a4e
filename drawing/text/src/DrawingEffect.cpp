#include <drawing/DrawingEffect.h>

#include <new>

HRESULT DrawingEffect::Create(UINT32 color, DrawingEffect** effect) noexcept
{
    if (!effect) return E_POINTER;
    *effect = nullptr;
    DrawingEffect* created = new (std::nothrow) DrawingEffect(color);
    if (!created) return E_OUTOFMEMORY;
    created->AddRef();
    *effect = created;
    return S_OK;
}

DrawingEffect* DrawingEffect::FromUnknown(IUnknown* effect) noexcept
{
    if (!effect) return nullptr;
    ComPtr<DrawingEffect> ours;
    if (FAILED(ComPtr<IUnknown>(effect).As(ours))) return nullptr;
    // The caller's pointer keeps the object alive; no reference is handed out.
    return ours.Get();
}
