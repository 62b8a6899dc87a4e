#pragma once
// The media buffers of a recording's pictures, taken from a pool: a buffer the writer has let
// go of is handed out again, so once the writer's queue has filled a recording allocates no
// picture memory per frame. A buffer the writer (or anyone) still holds is never handed out.
//
// Threading: Take runs on one thread at a time (the frame-writer thread). A buffer's last
// Release may come on any thread (the writer's); it gives the memory back under the pool's
// lock. Buffers may outlive the pool: their memory then goes with them.

#include <framework/ComPtr.h>

#include <windows.h>
#include <mfobjects.h>

#include <memory>

class RecordBufferPool
{
public:
    RecordBufferPool();
    ~RecordBufferPool();
    RecordBufferPool(const RecordBufferPool&) = delete;
    RecordBufferPool& operator=(const RecordBufferPool&) = delete;

    // A counted buffer of `size` bytes with current length 0: a free one of that size, else
    // a new one. A size other than the last one's lets the free buffers go. E_OUTOFMEMORY.
    HRESULT Take(DWORD size, IMFMediaBuffer** buffer);
    // Buffer memory allocated since the pool was made.
    LONG Allocations() const noexcept;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
