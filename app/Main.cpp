#include <windows.h>

#include "framework/ComPtr.h"
#include "framework/IWindowApplication.h"
#include "framework/SharedObject.h"
#include "framework/WindowApplication.h"

using Quillmark::ComPtr;
using Quillmark::SharedObject;
using Quillmark::WindowApiHelpers::WindowApplication;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    ComPtr<IWindowApplication> application;
    if (SUCCEEDED(SharedObject<WindowApplication>::Create(&application))) {
        application->Run();
    }
    return 0;
}
