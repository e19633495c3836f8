#include <cstdio>

#include <windows.h>

#include "app/CrashHandler.h"
#include "app/QuillmarkApplication.h"
#include "app/SystemReport.h"
#include "common/Log.h"
#include "framework/ComPtr.h"
#include "framework/IWindowApplication.h"
#include "framework/SharedObject.h"

namespace {
constexpr const char* kSourceFile = "Main.cpp";
}

// The program reads no command line. A start-up that fails leaves no window to tell the user
// anything: it ends with exit code 1 and says why in the log and on standard error, where a
// launcher or a terminal sees it. The system report is written either way.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    Quillmark::InstallCrashHandler(1);
    Quillmark::ComPtr<IWindowApplication> application;
    const HRESULT hr = Quillmark::SharedObject<Quillmark::QuillmarkApplication>::Create(&application);
    Quillmark::LogSystemInfo();
    Quillmark::LogOsVersion();
    if (FAILED(hr)) {
        Quillmark::WriteLog("%s:%d:Start-up failed, no main window hr = %x", kSourceFile, __LINE__,
                            static_cast<unsigned>(hr));
        std::fprintf(stderr, "Quillmark: start-up failed, no main window could be made (hr = 0x%08x)\n", static_cast<unsigned>(hr));
        return 1;
    }
    application->Run();
    return 0;
}
