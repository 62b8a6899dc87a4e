#pragma once
// The capture device's frame callback: takes the frames of the renderer filter or of the
// Sample Grabber and hands them to the engine's IOrvelCamCallback.

#include <camera/CaptureDevice.h>

#include <framework/ComPtr.h>
#include <framework/Lock.h>
#include <framework/SharedObject.h>

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

// Lives inside its owner, the capture device, as a ProcessObject: the filters' references
// are counted (the owner checks at its Shutdown that they all came back) and free nothing.
//
// BufferCB runs on a streaming thread, everything else on the owner's thread. The engine's
// callback, the clock and the recorded format are guarded: a stream that still runs while
// the owner changes them sees the old values or the new ones, never a released callback.
class CSampleGrabberCB : public ISampleGrabberCB
{
public:
    using InterfaceList = Interfaces<ISampleGrabberCB>;

    CSampleGrabberCB() noexcept;
    // Only checks that Shutdown let go of everything: what is still held is left unreleased.
    virtual ~CSampleGrabberCB();
    CSampleGrabberCB(const CSampleGrabberCB&) = delete;
    CSampleGrabberCB& operator=(const CSampleGrabberCB&) = delete;

    STDMETHODIMP SampleCB(double time, IMediaSample* sample) override { return 0; }
    // On the streaming thread: the frame, stamped with the system clock's time.
    STDMETHODIMP BufferCB(double time, BYTE* buffer, long length) override;

    // Records the major type and subtype, and for video the size of the bitmap header
    // (0 x 0 when the format block holds none).
    HRESULT SetMediaType(const AM_MEDIA_TYPE& type);
    // The engine's callback; the clock is made again when an earlier Shutdown released it.
    HRESULT SetOwnerCallback(IOrvelCamCallback* callback);
    // Releases the engine's callback and the clock; for the owner's Shutdown, while COM is
    // initialised. A second call does nothing.
    void Shutdown();

    struct Format
    {
        GUID majorType;
        GUID subtype;
        LONG width;
        LONG height;
    };
    Format GrabberFormat() const;

private:
    mutable CriticalSection m_lock;
    Format m_format;
    ComPtr<IOrvelCamCallback> m_owner;
    ComPtr<IReferenceClock> m_clock;
};
