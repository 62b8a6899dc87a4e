#pragma once
// The file player: plays one media file (.avi, .wmv, .mpg, .mp4) through a DirectShow graph
// of its own and hands every video sample, on the streaming thread, to the playback engine's
// IOrvelPlayCallback; the file's sound goes to the default audio renderer. AVI files arrive
// as MJPG samples, every other file decoded by the platform to 32-bit RGB.
//
// The flat functions return 32-bit integers: OpenPlaybackFile 0 or -1, the others 0 whatever
// happened. SetPlaybackCallback, OpenPlaybackFile and GetPlaybackDuration initialise COM on
// the calling thread. GetPlaybackPosition runs on the engine's play-time thread, the others
// on the GUI thread; OnMediaFormat comes on the opening thread, OnSample on the DirectShow
// streaming thread and OnPlaybackComplete on the player's event thread.

#include <windows.h>
#include <unknwn.h>

// Frames and the end of the stream, from the file player to the playback engine.
struct IOrvelPlayCallback : public IUnknown
{
    // The grabber's connected video format, once per open whose video was joined; an open
    // that fails reports none, so the format of the picture on show stays.
    virtual HRESULT STDMETHODCALLTYPE OnMediaFormat(GUID subtype, int width, int height) = 0;
    // The end of the stream.
    virtual HRESULT STDMETHODCALLTYPE OnPlaybackComplete() = 0;
    // One video sample, valid only during the call; the time in seconds as the Sample
    // Grabber gives it.
    virtual HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, int width, int height, GUID subtype,
                                               double time) = 0;
};

__CRT_UUID_DECL(IOrvelPlayCallback, 0xA1C203E0, 0x1C70, 0x4A26, 0x88, 0x78, 0x1A, 0xCB, 0x66, 0xFC, 0x29, 0x91)

// OpenPlaybackFile's answer for a file whose graph did not connect within the player's time
// limit: the file is given up (its graph was never run) and the player is closed.
constexpr int kPlaybackOpenTimedOut = -3;

// Keeps the callback (counted; replaces the previous one, null lets it go).
int SetPlaybackCallback(IOrvelPlayCallback* callback);
// What OpenPlaybackFile gives for a file it refused before handing it to the platform: an
// AVI file whose header states a picture of no size, a negative one or one past 8192 pixels
// a side (the platform's parsers trust those sizes). The refusal is logged.
constexpr int kPlaybackFileRefused = -2;

// Closes the file before and opens and runs this one; 0, kPlaybackFileRefused,
// kPlaybackOpenTimedOut, or -1 when the file cannot be opened or its video cannot be joined
// (the graph is then not run). The graph is built and connected on a thread of its own, which
// the caller waits for a few seconds at most: a file the platform's parser never finishes
// cannot hold the caller, and the graph left behind is released when its thread returns.
int OpenPlaybackFile(const wchar_t* path);
// In 100-ns units; the out value is left alone when the file has no seeking.
int GetPlaybackDuration(LONGLONG* duration);
int GetPlaybackPosition(LONGLONG* position);
// Runs the graph again after a pause; does nothing after StopPlayback until the next open.
int StartPlayback();
// Pauses the graph; the event thread ends within about a second.
int PausePlayback();
// Stops the graph at position 0 and lets its media control go.
int StopPlayback();
// The volume step 0..99 (an index outside is clamped); no effect on a file without sound.
int SetPlaybackVolume(int index);
// Moves to the position (100-ns units); position 0 restarts the end-of-stream watch.
int SeekPlayback(LONGLONG position);

// For the program's exit path, while COM is still initialised: closes the file and lets the
// callback go, which would otherwise go with the static player after COM.
void ShutdownFilePlayer();
