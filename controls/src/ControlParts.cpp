#include <controls/ControlParts.h>

#include "ControlSupport.h"

#include <shell/GraphicsFactories.h>

namespace ControlParts
{
void IconSource::Set(UINT id, const std::wstring* path)
{
    if (path)
        file = *path;
    else
        resourceId = id;
}

HRESULT IconSource::Load(ID2D1RenderTarget* target, bool fromFile, ID2D1Bitmap** bitmap) const
{
    return fromFile ? LoadScaledBitmapFromFile(target, file.c_str(), bitmap)
                    : LoadScaledBitmapFromResource(target, resourceId, L"PNG", bitmap);
}

ResourceLoading::ResourceLoading()
{
    m_readyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_loadedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

ResourceLoading::~ResourceLoading()
{
    if (m_readyEvent) CloseHandle(m_readyEvent);
    if (m_loadedEvent) CloseHandle(m_loadedEvent);
}

bool ResourceLoading::WaitLoaded(DWORD milliseconds) const
{
    return ControlSupport::WaitPumping(m_loadedEvent, milliseconds);
}

HRESULT ResourceLoading::StartFirstThread(IUnknown* owner, HRESULT (*routine)(void*), void* context, DWORD* threadId,
                                          HANDLE* thread)
{
    if (ControlSupport::StartResourceThread(owner, routine, context, threadId, thread)) return S_OK;
    // No thread: the same routine here.
    SetReady();
    return routine(context);
}

HRESULT ResourceLoading::StartLoader(IUnknown* owner, HRESULT (*routine)(void*), void* context)
{
    // A resource thread that runs loads what was given; otherwise one is started for it, so
    // that decoding stays off the GUI thread.
    if (m_loaderRunning) return S_OK;
    m_loaderRunning = true;
    ResetEvent(m_loadedEvent);
    if (ControlSupport::StartResourceThread(owner, routine, context, nullptr, nullptr)) return S_OK;
    // No thread: loaded here, with the calling thread's COM.
    return routine(context);
}

void ResourceLoading::EndLoading()
{
    m_loaderRunning = false;
    SetEvent(m_loadedEvent);
}
} // namespace ControlParts
