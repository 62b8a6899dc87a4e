#pragma once
// The process-wide Direct2D, DirectWrite and imaging factories, and the bitmap loaders.

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

// Each getter creates its factory on first use (once, whichever threads ask at the same
// time) and hands out a new reference. A failed creation is returned and tried again at
// the next call. The DirectWrite factory is made together with its system font collection,
// which it then holds for its whole life (text formats made with a null collection use it).
//
// Threads: the Direct2D and DirectWrite factories serve any thread. The imaging factory and
// everything that reads images through it (the loaders below) serve only a thread that
// initialised COM itself, in either apartment, at its entry; on any other thread they
// return CO_E_NOTINITIALIZED and leave the thread's COM state alone.
HRESULT GetD2DFactory(ID2D1Factory** factory);
HRESULT GetDWriteFactory(IDWriteFactory** factory);
HRESULT GetWicFactory(IWICImagingFactory** factory);

// Drops the imaging factory; called before COM is uninitialised.
HRESULT ReleaseWicFactory();

// A bitmap of an image file on the given target. Width and height 0 keep the image's
// size; one of them 0 keeps the aspect ratio; both given are used as they are.
// On failure the first failing step's result is returned and *bitmap is left untouched.
HRESULT LoadBitmapFromFile(ID2D1RenderTarget* target, PCWSTR path, UINT width, UINT height, ID2D1Bitmap** bitmap);

// Whether the file is a picture that can be shown: its first frame is decoded and its last
// row read (an empty, cut or mislabelled file, or a header promising more than the file
// holds, fails). S_OK, or the failing step's result. Any thread with COM.
HRESULT CheckPictureFile(PCWSTR path);

// A bitmap of an image file whose pixel size is taken as DIPs and converted to pixels.
HRESULT LoadScaledBitmapFromFile(ID2D1RenderTarget* target, PCWSTR path, ID2D1Bitmap** bitmap);

// As LoadScaledBitmapFromFile for an image stored as a resource of the program's module.
HRESULT LoadScaledBitmapFromResource(ID2D1RenderTarget* target, UINT resourceId, PCWSTR resourceType,
                                     ID2D1Bitmap** bitmap);

// Serialises the drawing of the process's windows: held from the making of a target's
// resources to its EndDraw, by the controls and by the drawing surfaces (after their own
// lock: a surface's lock, then this one). This Wine's d2d1 faults when two threads draw on
// targets of the one factory at once, which Windows serialises itself.
//
// A thread waiting for it still handles the messages sent to its windows, so a holder that
// sends one to the waiting thread (a present may) is never stuck. Recursive.
class ScopedDrawing
{
public:
    ScopedDrawing() noexcept;
    ~ScopedDrawing();
    ScopedDrawing(const ScopedDrawing&) = delete;
    ScopedDrawing& operator=(const ScopedDrawing&) = delete;
};
