/*
 * Declares the interface that makes windows and dialogs, with three window variants differing in
 * whether the caller supplies a style and a handler.
 */
#pragma once

#include <windows.h>

#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IWindowFactory, "B2F92698-7D01-4FEB-B6D0-EEB3C9042FEA",
                               0xb2f92698, 0x7d01, 0x4feb, 0xb6, 0xd0, 0xee, 0xb3, 0xc9, 0x04, 0x2f, 0xea)

struct IWindow;
struct IWindowMessageHandler;

// Creates framework windows (class "QuillmarkWindowClass") and framework dialogs, each bound
// to a new IWindow and the given message handler. Every operation first empties its
// out-parameter.
struct IWindowFactory : public IUnknown {
    // Since the out-parameter is emptied first, a pointer still holding a counted reference must
    // be released before its address is passed, or that reference is lost.
    virtual HRESULT STDMETHODCALLTYPE CreateWindowWithStyle(int x, int y, int width, int height,
                                                            IWindowMessageHandler* handler, IWindow* parent,
                                                            DWORD style, IWindow** window) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateWindowWithHandler(int x, int y, int width, int height,
                                                              IWindowMessageHandler* handler, IWindow* parent,
                                                              IWindow** window) = 0;
    // A handler can still be set on the result with IWindow::SetMessageHandler, but Windows has
    // sent WM_CREATE by then.
    virtual HRESULT STDMETHODCALLTYPE CreateWindowWithoutHandler(int x, int y, int width, int height,
                                                                 IWindow* parent, IWindow** window) = 0;
    // Takes no position or size, because a Win32 dialog template carries its own.
    virtual HRESULT STDMETHODCALLTYPE CreateDialogWindow(int templateId, IWindowMessageHandler* handler,
                                                         IWindow* parent, IWindow** window) = 0;
};
