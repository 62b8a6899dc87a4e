#pragma once
// What the engine tests share: a working window that records the engine notifications it
// receives (copying a tip when it arrives, as the working area does), the registered test
// cameras, and a startable audio source that delivers silence whenever it is asked for a
// sample, until a test makes it stop.

#include <drawing/DrawDevice.h>
#include <engines/AssessmentEnvironment.h>
#include <framework/ComPtr.h>
#include <framework/Lock.h>

#include <windows.h>
#include <mfidl.h>

#include <string>
#include <vector>

namespace enginetest
{

// The device path numbers (cameratest::DevicePathOf) of the registered cameras: a model
// listed for the extension-unit zoom, a plain one, and one whose class does not exist.
constexpr int kZoomCameraPath = 1;
constexpr int kPlainCameraPath = 3;
constexpr int kMissingCameraPath = 5;
// The extension-unit zoom models the engine tests give (CPreview::SetCameraZoomModels): the
// id of camera path 1 only. The program's own list holds none of the test cameras.
inline const wchar_t* const kTestZoomModels[] = {L"VID_1D6B&PID_0101"};
template <class Engine>
void GiveTestZoomModels(Engine& engine)
{
    engine.SetCameraZoomModels(kTestZoomModels, 1);
}
// Format 2 of the test camera is MJPG 1920 x 1080 at 30 frames per second, format 0 MJPG
// 320 x 240.
constexpr int kFullHdFormat = 2;
constexpr int kSmallFormat = 0;

// The index of camera `pathNumber` in the device enumerator, with format `formatIndex` made
// current.
int PrepareCamera(int pathNumber, int formatIndex = kFullHdFormat);

struct Notification
{
    UINT16 code;
    LPARAM value;
    TipInfo tip; // for a tip or a text notification: the posted copy, taken on arrival
};

// A visible pop-up window of the given client size on the creating thread; it records every
// WM_COMMAND with id 144.
class NotificationWindow
{
public:
    NotificationWindow(int width = 640, int height = 360);
    ~NotificationWindow();
    NotificationWindow(const NotificationWindow&) = delete;
    NotificationWindow& operator=(const NotificationWindow&) = delete;

    HWND Handle() const { return m_window; }
    // Handles what is waiting in this thread's queue, then gives everything received so far.
    std::vector<Notification> Received();
    // The notifications of one code received so far (after handling the queue).
    std::vector<Notification> Received(UINT16 code);
    // Forgets what was received (after handling the queue).
    void Clear();
    // Handles messages until a notification of `code` (with `value` when not -1) arrives.
    bool WaitFor(UINT16 code, LPARAM value = -1, DWORD milliseconds = 10000);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    std::vector<Notification> m_received;
};

// The number of test audio sources alive, sources shut down, and samples delivered, over the
// whole process.
LONG LiveTestAudioSources();
LONG TestAudioSourceShutdowns();
LONG TestAudioSamplesDelivered();

// An AudioSourceFactory: a live source of one PCM stream (44,100 Hz, 2 channels, 16 bits)
// that starts, and delivers a 10 ms sample of silence for every request, its times 10 ms
// apart from 0.
HRESULT CreateTestAudioSource(const std::wstring& endpointId, IMFMediaSource** source);
// The same in 32-bit float samples, as a shared-mode microphone's mix format is.
HRESULT CreateTestFloatAudioSource(const std::wstring& endpointId, IMFMediaSource** source);

// How the test sources answer the next requests: with samples, with the end of their stream,
// with an error event, or not at all (a microphone gone quiet). Process-wide; kDeliver again
// when a test ends.
enum class TestAudioBehaviour
{
    kDeliver,
    kEndOfStream,
    kError,
    kSilence,
};
void SetTestAudioBehaviour(TestAudioBehaviour behaviour);

// An assessment environment with no data store, no tool and no query classes.
AssessmentEnvironment QuietAssessment();

// The log as it stands, and what was appended after a size.
std::string ReadLog();
std::string LogSince(size_t size);

} // namespace enginetest
