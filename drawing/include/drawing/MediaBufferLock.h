#pragma once
// A scoped lock of a Media Foundation buffer for direct pixel access: the address of the
// picture's first scan line and the row stride, through the buffer's two-dimensional
// interface when it has one, else through a plain lock and the stride the caller expects.
//
// Threading: one thread at a time (the recorder's frame writer).

#include <framework/ComPtr.h>

#include <mfidl.h>
#include <mfobjects.h>

class MediaBufferLock
{
public:
    explicit MediaBufferLock(IMFMediaBuffer* buffer);
    ~MediaBufferLock();
    MediaBufferLock(const MediaBufferLock&) = delete;
    MediaBufferLock& operator=(const MediaBufferLock&) = delete;

    // Without the two-dimensional interface, `defaultStride` is the stride handed out and a
    // negative one (a bottom-up picture) places the first scan line on the last row in memory.
    HRESULT LockBuffer(LONG defaultStride, DWORD heightInPixels, BYTE** scanLine0, LONG* stride);
    void UnlockBuffer();

private:
    ComPtr<IMFMediaBuffer> m_buffer;
    ComPtr<IMF2DBuffer> m_buffer2D;
    BOOL m_locked = FALSE;
};
