#pragma once
// The lock every step of a drawing surface holds: the surface's own lock and, inside it, the
// process-wide drawing lock the controls take too (see ScopedDrawing).

#include <framework/Lock.h>
#include <shell/GraphicsFactories.h>

class SurfaceLock
{
public:
    explicit SurfaceLock(CriticalSection& surface) noexcept : m_surface(surface) {}
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;

private:
    ScopedLock m_surface;
    ScopedDrawing m_drawing;
};
