/*
 * Locks a Media Foundation buffer and reports its top scan line and stride, through the 2D
 * interface when the buffer offers one and through the plain lock otherwise; the destructor
 * releases a lock still recorded in m_locked.
 */
#include <drawing/MediaBufferLock.h>

#include <cstdlib>

MediaBufferLock::MediaBufferLock(IMFMediaBuffer* buffer) : m_buffer(buffer)
{
    if (m_buffer) m_buffer.As(m_buffer2D);
}

MediaBufferLock::~MediaBufferLock()
{
    UnlockBuffer();
}

HRESULT MediaBufferLock::LockBuffer(LONG defaultStride, DWORD heightInPixels, BYTE** scanLine0, LONG* stride)
{
    if (!scanLine0 || !stride) return E_POINTER;
    if (!m_buffer) return E_UNEXPECTED;
    HRESULT hr = S_OK;
    if (m_buffer2D) {
        hr = m_buffer2D->Lock2D(scanLine0, stride);
    } else {
        BYTE* data = nullptr;
        hr = m_buffer->Lock(&data, nullptr, nullptr);
        // A negative stride means bottom-up rows, so the top row is the last in memory: stride
        // -400 and height 3 give data + 800.
        if (SUCCEEDED(hr)) {
            *stride = defaultStride;
            *scanLine0 = defaultStride >= 0 || heightInPixels == 0
                             ? data
                             : data + static_cast<size_t>(std::labs(defaultStride)) * (heightInPixels - 1);
        }
    }
    m_locked = SUCCEEDED(hr);
    return hr;
}

void MediaBufferLock::UnlockBuffer()
{
    if (!m_locked) return;
    if (m_buffer2D)
        m_buffer2D->Unlock2D();
    else
        m_buffer->Unlock();
    m_locked = FALSE;
}
