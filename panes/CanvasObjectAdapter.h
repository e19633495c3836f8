#pragma once

#include <string>

#include <windows.h>

#include <d2d1.h>

#include "canvas/FontFormat.h"
#include "framework/ComPtr.h"
#include "framework/SharedObject.h"
#include "panes/CanvasObjects.h"

namespace Quillmark {

// One of the capture library's canvas objects (CPreview or a class derived from it) as the
// preview pane drives it, through ICanvasObject or one of the interfaces derived from it. The
// two differ only in shape: colours come by reference and go as four floats, the context menu's
// position comes as floats and goes as a point, and the video flag and the freeze without a tip
// are the object's canvas's own.
//
// The adapter holds the object's only reference outside the object itself; the object's reader
// callbacks hold it too, so they are let go when the adapter goes, and the object goes with it.
//
// Threads: those of the object; the adapter keeps no state of its own after its construction.
template <class Object, class Interface>
class CanvasObjectForwarder : public Interface {
public:
    HRESULT SetActive(bool active, const D2D1_COLOR_F* pageColor, bool dropFrames) override
    {
        return m_object->SetActive(active, pageColor, dropFrames);
    }
    HRESULT SetBackgroundColor(const D2D1_COLOR_F& color) override
    {
        return m_object->SetBackgroundColor(color.r, color.g, color.b, color.a);
    }
    HRESULT Repaint() override { return m_object->Repaint(); }
    HRESULT CloseCamera() override { return m_object->CloseCamera(); }
    HRESULT ReleaseCallbacks() override { return m_object->ReleaseCallbacks(); }
    int Notify(unsigned code, LPARAM value) override { return m_object->Notify(code, value); }

    HRESULT SetRotation(float degrees) override { return m_object->SetRotation(degrees); }
    HRESULT SetZoom(float factor) override { return m_object->SetZoom(factor); }
    HRESULT SetFillColor(const D2D1_COLOR_F* color) override { return m_object->SetFillColor(color); }
    HRESULT SetLineColor(const D2D1_COLOR_F* color) override { return m_object->SetLineColor(color); }
    HRESULT SetStrokeWidth(float width) override { return m_object->SetStrokeWidth(width); }
    HRESULT SetFlipHorizontal(bool on) override { return m_object->SetFlipHorizontal(on); }
    HRESULT SetFlipVertical(bool on) override { return m_object->SetFlipVertical(on); }
    HRESULT SetFreeze(bool freeze) override { return m_object->SetFreeze(freeze); }
    HRESULT SaveSnapshot(const std::wstring& folder) override { return m_object->SaveSnapshot(folder); }
    HRESULT OpenPicture(const std::wstring& path) override { return m_object->OpenPicture(path); }
    HRESULT ImportPicture(const std::wstring& path) override { return m_object->ImportPicture(path); }
    HRESULT ExportPicture(const std::wstring& path) override { return m_object->ExportPicture(path); }

    HRESULT OnMouseEnter(float x, float y) override { return m_object->OnMouseEnter(x, y); }
    HRESULT OnMouseLeave() override { return m_object->OnMouseLeave(); }
    HRESULT OnLeftButtonDown(float x, float y) override { return m_object->OnLeftButtonDown(x, y); }
    HRESULT OnLeftButtonUp(float x, float y) override { return m_object->OnLeftButtonUp(x, y); }
    HRESULT OnMouseMove(float x, float y) override { return m_object->OnMouseMove(x, y); }
    HRESULT OnMouseMoveAlong(const std::vector<D2D1_POINT_2F>& passed, float x, float y) override
    {
        return m_object->OnMouseMoveAlong(passed, x, y);
    }
    HRESULT OnKeyDown(UINT virtualKey) override { return m_object->OnKeyDown(virtualKey); }
    HRESULT OnChar(UINT character, UINT repeat) override { return m_object->OnChar(character, repeat); }
    // The canvas truncates the position to whole pixels itself, so the point loses nothing.
    HRESULT OnContextMenu(float x, float y) override
    {
        return m_object->OnContextMenu(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
    }
    HRESULT OnEditCommand(int command) override { return m_object->OnEditCommand(command); }
    HRESULT ReservedCanvasCall() override { return m_object->ReservedCanvasCall(); }

    HRESULT Undo() override { return m_object->Undo(); }
    HRESULT Redo() override { return m_object->Redo(); }
    HRESULT EraseAll() override { return m_object->EraseAll(); }
    HRESULT SetTool(int tool) override { return m_object->SetTool(tool); }
    HRESULT CutSelection() override { return m_object->CutSelection(); }
    HRESULT DuplicateSelection() override { return m_object->DuplicateSelection(); }
    HRESULT SetTextFont(FontFormat font) override { return m_object->SetTextFont(font); }
    HRESULT SetPageColor(const D2D1_COLOR_F& color) override
    {
        return m_object->SetPageColor(color.r, color.g, color.b, color.a);
    }
    HRESULT SetFrameSize(int width, int height) override { return m_object->SetFrameSize(width, height); }

    HRESULT SetBrightness(int percent) override { return m_object->SetBrightness(percent); }
    HRESULT SetAutoFocus(bool on) override { return m_object->SetAutoFocus(on); }
    HRESULT ZoomOut(bool pressed) override { return m_object->ZoomOut(pressed); }
    HRESULT ZoomIn(bool pressed) override { return m_object->ZoomIn(pressed); }

    HRESULT SetVideoActive(bool active) override
    {
        m_object->GetDrawDevice().SetVideoActive(active ? TRUE : FALSE);
        return S_OK;
    }
    HRESULT ClearFreeze() override
    {
        m_object->GetDrawDevice().ClearFreeze();
        return S_OK;
    }
    HRESULT ClearSource() override { return m_object->GetDrawDevice().ClearSource(); }

protected:
    explicit CanvasObjectForwarder(Object* object) : m_object(object) {}
    ~CanvasObjectForwarder() { m_object->ReleaseCallbacks(); }

    ComPtr<Object> m_object;
};

// The drawing board, and any canvas object driven through ICanvasObject alone.
template <class Object, class Interface>
class CanvasObjectAdapter : public CanvasObjectForwarder<Object, Interface> {
public:
    using Interfaces = InterfaceList<ICanvasObject>;

protected:
    explicit CanvasObjectAdapter(Object* object) : CanvasObjectForwarder<Object, Interface>(object) {}
};

// The live camera.
template <class Object>
class CanvasObjectAdapter<Object, ILiveCameraObject> : public CanvasObjectForwarder<Object, ILiveCameraObject> {
public:
    using Interfaces = InterfaceList<ILiveCameraObject, ICanvasObject>;

    HRESULT OpenCamera(int videoIndex, int audioIndex) override
    {
        return this->m_object->OpenCamera(videoIndex, audioIndex);
    }
    HRESULT SetPowerLineFrequency(int index) override { return this->m_object->SetPowerLineFrequency(index); }
    HRESULT StartRecord(const std::wstring& folder, int quality) override
    {
        return this->m_object->StartRecord(folder, quality);
    }
    HRESULT StopRecord() override { return this->m_object->StopRecord(); }
    HRESULT SetAudioDevice(const std::wstring& endpointId) override
    {
        return this->m_object->SetAudioDevice(endpointId);
    }

protected:
    explicit CanvasObjectAdapter(Object* object) : CanvasObjectForwarder<Object, ILiveCameraObject>(object) {}
};

// The file player.
template <class Object>
class CanvasObjectAdapter<Object, IFilePlayerObject> : public CanvasObjectForwarder<Object, IFilePlayerObject> {
public:
    using Interfaces = InterfaceList<IFilePlayerObject, ICanvasObject>;

    HRESULT OpenMedia(const std::wstring& path) override { return this->m_object->OpenMedia(path); }
    HRESULT Play() override { return this->m_object->Play(); }
    HRESULT Pause() override { return this->m_object->Pause(); }
    HRESULT Stop() override { return this->m_object->Stop(); }
    HRESULT Seek(int phase, int perMille) override { return this->m_object->Seek(phase, perMille); }
    HRESULT SetVolume(int level) override { return this->m_object->SetVolume(level); }

protected:
    explicit CanvasObjectAdapter(Object* object) : CanvasObjectForwarder<Object, IFilePlayerObject>(object) {}
};

// Hands the object out through the pane's interface; the adapter takes a reference of its own.
template <class Object, class Interface>
HRESULT AdaptCanvasObject(Object* object, Interface** out)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    return SharedObject<CanvasObjectAdapter<Object, Interface>>::Create(out, object);
}

// Makes the capture library's object on the window, notifying the owner window, and hands it out
// through the pane's interface.
template <class Object, class Interface>
HRESULT CreateCanvasObject(HWND window, HWND owner, Interface** out)
{
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    ComPtr<Object> object;
    const HRESULT hr = Object::CreateInstance(window, owner, &object);
    if (FAILED(hr)) {
        return hr;
    }
    const HRESULT adapted = AdaptCanvasObject(object.Get(), out);
    if (FAILED(adapted)) {
        // The callbacks hold the object; without them it goes with the last reference.
        object->ReleaseCallbacks();
    }
    return adapted;
}

} // namespace Quillmark
