// The entry of Veltrix Pro. The program takes no command-line arguments.
#include <shell/QuenvarApplication.h>

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return RunProgram();
}
