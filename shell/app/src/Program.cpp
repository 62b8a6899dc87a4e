#include <shell/Log.h>
#include <shell/QuenvarApplication.h>

int RunProgram(const StartupEnvironment& environment)
{
    InstallCrashHandler(1);
    ComPtr<IWindowApplication> application;
    const HRESULT hr = SharedObject<QuenvarApplication>::Create(application.Out(), environment);
    LogDisplayAdapters();
    LogOsVersion();
    if (SUCCEEDED(hr) && application) application->RunMessageLoop();
    application.Reset();
    return 0;
}
