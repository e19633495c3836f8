#pragma once

#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IWindowLayout, "AB407813-F5AA-48AB-BD5B-E7901CD53932",
                               0xab407813, 0xf5aa, 0x48ab, 0xbd, 0x5b, 0xe7, 0x90, 0x1c, 0xd5, 0x39, 0x32)

struct IWindow;

// A main window and an ordered list of child windows that the layout places; an index is a
// position in that list.
struct IWindowLayout : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetMainWindow(IWindow* window) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMainWindow(IWindow** window) = 0;
    virtual HRESULT STDMETHODCALLTYPE InsertChildWindow(IWindow* window, unsigned int* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChildWindowCount(unsigned int* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChildWindow(unsigned int index, IWindow** window) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateLayout() = 0;
    virtual HRESULT STDMETHODCALLTYPE DetachChildren() = 0;
    virtual ~IWindowLayout() = default;
};
