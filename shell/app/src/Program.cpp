#include <shell/Log.h>
#include <shell/QuenvarApplication.h>

#include <camera/CaptureDevice.h>
#include <camera/DeviceEnumerator.h>
#include <camera/FilePlayer.h>
#include <engines/AudioDevices.h>

int RunProgram(const StartupEnvironment& environment)
{
    InstallCrashHandler(1);
    ComPtr<IWindowApplication> application;
    const HRESULT hr = SharedObject<QuenvarApplication>::Create(application.Out(), environment);
    LogDisplayAdapters();
    LogOsVersion();
    if (SUCCEEDED(hr) && application) application->RunMessageLoop();
    // The process-wide camera, file player and audio objects let go of their COM objects while the GUI
    // thread's COM is still up: the application's last release uninitialises it.
    ShutdownFilePlayer();
    ShutdownCaptureDevices();
    ShutdownDeviceEnumerator();
    ShutdownAudioEnumerator();
    application.Reset();
    return 0;
}
