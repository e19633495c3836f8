/*
 * Declares the interface that ties a main window and a window factory to a Run call, both
 * replaceable through setters.
 */
#pragma once

#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IWindowApplication, "A624D983-3728-46A9-91B4-3F08FE244D7E",
                               0xa624d983, 0x3728, 0x46a9, 0x91, 0xb4, 0x3f, 0x08, 0xfe, 0x24, 0x4d, 0x7e)

struct IWindow;
struct IWindowFactory;

// The application object: its main window, the window factory and the message loop.
struct IWindowApplication : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetMainWindow(IWindow** window) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMainWindow(IWindow* window) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWindowFactory(IWindowFactory** factory) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWindowFactory(IWindowFactory* factory) = 0;
    virtual HRESULT STDMETHODCALLTYPE Run() = 0;
    // Declared last, so the operations before it keep their virtual table positions; deleting
    // through this interface runs the implementer's destructor.
    virtual ~IWindowApplication() = default;
};
