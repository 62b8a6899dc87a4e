/*
 * Supplies the startup environment with functions that start Media Foundation and register a
 * window for display state and session notifications; building it calls none of them.
 */
#include <shell/StartupEnvironment.h>

#include <mfapi.h>
#include <wtsapi32.h>

// {6FE69556-704A-47A0-8F24-C28D936FDA47}
const GUID kConsoleDisplayStateSetting = {0x6FE69556, 0x704A, 0x47A0, {0x8F, 0x24, 0xC2, 0x8D, 0x93, 0x6F, 0xDA, 0x47}};

namespace
{
HRESULT StartMediaFoundation()
{
    return MFStartup(0x00020070, MFSTARTUP_FULL);
}

HPOWERNOTIFY RegisterDisplayState(HWND window)
{
    return RegisterPowerSettingNotification(window, &kConsoleDisplayStateSetting, DEVICE_NOTIFY_WINDOW_HANDLE);
}

BOOL RegisterSessions(HWND window)
{
    // Asks for the session changes of all sessions, not just the one the window belongs to.
    return WTSRegisterSessionNotification(window, NOTIFY_FOR_ALL_SESSIONS);
}
} // namespace

StartupEnvironment ProgramStartupEnvironment()
{
    return StartupEnvironment{std::wstring(), StartMediaFoundation, RegisterDisplayState, RegisterSessions, nullptr};
}
