/* Keeps the Wine desktop of the harness's prefix alive while tests run.
 *
 * Wine closes a desktop about a second after the last process using it exits and starts it
 * again, in a new explorer.exe, for the next process. That explorer inherits the new process's
 * output handles, so every test run under ctest (which waits for its output pipe to close)
 * would last a second longer than the test. This program uses the desktop and then sleeps
 * until the harness stops the wineserver. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
    GetDesktopWindow();
    Sleep(INFINITE);
    return 0;
}
