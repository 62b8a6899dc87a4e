#pragma once
// What the application's start-up reaches outside the window framework: its resources
// folder, the Media Foundation start-up, the display and session registrations and the
// handlers of the main window's children. The program uses the real ones; tests give their
// own.

#include <windows.h>

#include <string>

struct IWindowMessageHandler;

struct StartupEnvironment
{
    // The folder of "Language.ini", the ".lproj" folders and "AppIcon.ico", with its
    // trailing backslash; empty: the "Resources" folder of the program folder.
    std::wstring resourcesFolder;
    // MFStartup with version 0x00020070, full start-up.
    HRESULT (*startMediaFoundation)();
    // Display-state power notifications to the window; the handle is kept, never tested.
    HPOWERNOTIFY (*registerDisplayStateNotification)(HWND window);
    // Session notifications of all sessions to the window; the result is not tested.
    BOOL (*registerSessionNotification)(HWND window);
    // The handler of the child window of a row of the child-window table (a ChildWindowRow);
    // null: the program's own bars and working area.
    HRESULT (*createChildHandler)(UINT row, IWindowMessageHandler** handler);
};

// The real platform calls over the program's own resources folder.
StartupEnvironment ProgramStartupEnvironment();

// The power-setting identifier of the console display state.
extern const GUID kConsoleDisplayStateSetting;
