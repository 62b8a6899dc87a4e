#pragma once
// Parts the image controls hold: where their icon comes from, and the state of their
// resource threads.

#include <d2d1.h>
#include <windows.h>

#include <string>

namespace ControlParts
{
// An icon given as a PNG resource of this module or as a file; either, both or neither.
// Changed and read under the owner's lock.
struct IconSource
{
    UINT resourceId = 0;
    std::wstring file;

    // Records the file when path is given, the resource otherwise.
    void Set(UINT id, const std::wstring* path);
    // True when the file (fromFile) or the resource is given.
    bool Has(bool fromFile) const { return fromFile ? !file.empty() : resourceId != 0; }
    bool Any() const { return resourceId != 0 || !file.empty(); }
    // The file (fromFile) or the resource as a bitmap of the target, scaled to the UI.
    HRESULT Load(ID2D1RenderTarget* target, bool fromFile, ID2D1Bitmap** bitmap) const;
};

// The ready event (set once the first resource thread has made the target), the loaded
// event (set while no resource thread is loading the icon source) and whether a resource
// thread will load it (from construction until the first thread's loading ends, and while a
// later loader runs). The events are read on any thread; the rest is used under the owner's
// lock.
class ResourceLoading
{
public:
    ResourceLoading();
    ~ResourceLoading();
    ResourceLoading(const ResourceLoading&) = delete;
    ResourceLoading& operator=(const ResourceLoading&) = delete;

    bool IsReady() const { return WaitForSingleObject(m_readyEvent, 0) == WAIT_OBJECT_0; }
    bool IsLoaded() const { return WaitForSingleObject(m_loadedEvent, 0) == WAIT_OBJECT_0; }
    void SetReady() { SetEvent(m_readyEvent); }
    // Waits, handling this thread's messages, for the loaded event; true when it was set in
    // time.
    bool WaitLoaded(DWORD milliseconds) const;

    // Starts the first resource thread, which runs routine(context) holding a reference to
    // owner; its id goes to *threadId and its handle to *thread (closed at once when thread is
    // null). When none can start, sets the ready event and returns routine's result, run here
    // with the calling thread's COM.
    HRESULT StartFirstThread(IUnknown* owner, HRESULT (*routine)(void*), void* context, DWORD* threadId,
                             HANDLE* thread);
    // Leaves the loading to a resource thread: S_OK when one runs already or a new one runs
    // routine(context), holding a reference to owner; when none can start, routine's result,
    // run here with the calling thread's COM.
    HRESULT StartLoader(IUnknown* owner, HRESULT (*routine)(void*), void* context);
    // The loader's end: no thread loads any more, and the loaded event is set.
    void EndLoading();

private:
    HANDLE m_readyEvent = nullptr;
    HANDLE m_loadedEvent = nullptr;
    bool m_loaderRunning = true;
};
} // namespace ControlParts
