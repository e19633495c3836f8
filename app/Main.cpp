#include <windows.h>

#include "app/CrashHandler.h"
#include "app/QuillmarkApplication.h"
#include "app/SystemReport.h"
#include "framework/ComPtr.h"
#include "framework/IWindowApplication.h"
#include "framework/SharedObject.h"

// The program reads no command line. A failed start-up ends without a message and with exit
// code 0, like a normal end; the system report is written either way.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    Quillmark::InstallCrashHandler(1);
    Quillmark::ComPtr<IWindowApplication> application;
    const HRESULT hr = Quillmark::SharedObject<Quillmark::QuillmarkApplication>::Create(&application);
    Quillmark::LogSystemInfo();
    Quillmark::LogOsVersion();
    if (SUCCEEDED(hr)) {
        application->Run();
    }
    return 0;
}
