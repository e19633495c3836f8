#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include <d2d1.h>

#include "canvas/FontFormat.h"
#include "capture/IAudioChangeListener.h"
#include "capture/IDeviceEnumerator.h"
#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(ICanvasObject, "5B0C3E61-2F7A-4D19-9C84-3A6E0F1D7B25",
                               0x5b0c3e61, 0x2f7a, 0x4d19, 0x9c, 0x84, 0x3a, 0x6e, 0x0f, 0x1d, 0x7b, 0x25)
QUILLMARK_DECLARE_INTERFACE_ID(ILiveCameraObject, "5B0C3E62-2F7A-4D19-9C84-3A6E0F1D7B25",
                               0x5b0c3e62, 0x2f7a, 0x4d19, 0x9c, 0x84, 0x3a, 0x6e, 0x0f, 0x1d, 0x7b, 0x25)
QUILLMARK_DECLARE_INTERFACE_ID(IFilePlayerObject, "5B0C3E63-2F7A-4D19-9C84-3A6E0F1D7B25",
                               0x5b0c3e63, 0x2f7a, 0x4d19, 0x9c, 0x84, 0x3a, 0x6e, 0x0f, 0x1d, 0x7b, 0x25)

// The canvas objects of the preview pane as the pane drives them: the drawing board (CPreview),
// the live camera (DShowPreview) and the file player (DShowPlay), each owning the DrawDevice of
// one mode on the pane's window. The operations carry the names of the capture library's
// objects; the pane reaches those objects only through these interfaces, so that the pane can
// be run against objects of the tests' own.
//
// Threads: created on the pane's start-up thread and used on the user-interface thread;
// SetAudioDevice also from the system's audio notification thread.

// The part every canvas object shares.
struct ICanvasObject : public IUnknown {
    // An active object draws its frames; drop frames lets go of the kept frame bitmaps; a page
    // colour, when given, becomes the page colour.
    virtual HRESULT SetActive(bool active, const D2D1_COLOR_F* pageColor, bool dropFrames) = 0;
    virtual HRESULT SetBackgroundColor(const D2D1_COLOR_F& color) = 0;
    // Lays the canvas out for its window's size and draws it; on the window's thread it waits for
    // nothing once the canvas has its window's target, which its first call there makes.
    virtual HRESULT Repaint() = 0;
    // Closes the object's source; the live camera also ends a running recording.
    virtual HRESULT CloseCamera() = 0;
    virtual HRESULT ReleaseCallbacks() = 0;
    // Posts NotifyCommand with the code and value to the owner window.
    virtual int Notify(unsigned code, LPARAM value) = 0;

    virtual HRESULT SetRotation(float degrees) = 0;
    virtual HRESULT SetZoom(float factor) = 0;
    virtual HRESULT SetFillColor(const D2D1_COLOR_F* color) = 0;
    virtual HRESULT SetLineColor(const D2D1_COLOR_F* color) = 0;
    virtual HRESULT SetStrokeWidth(float width) = 0;
    virtual HRESULT SetFlipHorizontal(bool on) = 0;
    virtual HRESULT SetFlipVertical(bool on) = 0;
    virtual HRESULT SetFreeze(bool freeze) = 0;
    virtual HRESULT SaveSnapshot(const std::wstring& folder) = 0;
    virtual HRESULT OpenPicture(const std::wstring& path) = 0;
    virtual HRESULT ImportPicture(const std::wstring& path) = 0;
    virtual HRESULT ExportPicture(const std::wstring& path) = 0;

    // Positions in device-independent pixels of the pane's window; the context menu's at the
    // screen position, converted the same way.
    virtual HRESULT OnMouseEnter(float x, float y) = 0;
    virtual HRESULT OnMouseLeave() = 0;
    virtual HRESULT OnLeftButtonDown(float x, float y) = 0;
    virtual HRESULT OnLeftButtonUp(float x, float y) = 0;
    virtual HRESULT OnMouseMove(float x, float y) = 0;
    // A move after the positions the pointer passed since the last one, oldest first, that the
    // pane's window did not see as moves of their own.
    virtual HRESULT OnMouseMoveAlong(const std::vector<D2D1_POINT_2F>& passed, float x, float y) = 0;
    virtual HRESULT OnKeyDown(UINT virtualKey) = 0;
    virtual HRESULT OnChar(UINT character, UINT repeat) = 0;
    virtual HRESULT OnContextMenu(float x, float y) = 0;
    virtual HRESULT OnEditCommand(int command) = 0;
    virtual HRESULT ReservedCanvasCall() = 0;

    virtual HRESULT Undo() = 0;
    virtual HRESULT Redo() = 0;
    virtual HRESULT EraseAll() = 0;
    // A ShapeKind number.
    virtual HRESULT SetTool(int tool) = 0;
    virtual HRESULT CutSelection() = 0;
    virtual HRESULT DuplicateSelection() = 0;
    virtual HRESULT SetTextFont(Quillmark::FontFormat font) = 0;
    virtual HRESULT SetPageColor(const D2D1_COLOR_F& color) = 0;
    virtual HRESULT SetFrameSize(int width, int height) = 0;

    // The camera's, on the live camera; the others ignore them.
    virtual HRESULT SetBrightness(int percent) = 0;
    virtual HRESULT SetAutoFocus(bool on) = 0;
    virtual HRESULT ZoomOut(bool pressed) = 0;
    virtual HRESULT ZoomIn(bool pressed) = 0;

    // Of the object's DrawDevice: whether video feeds it, the freeze cleared without a tip, and
    // every frame and picture it shows or keeps let go, so that it shows its page and shapes.
    virtual HRESULT SetVideoActive(bool active) = 0;
    virtual HRESULT ClearFreeze() = 0;
    virtual HRESULT ClearSource() = 0;
};

// The live camera.
struct ILiveCameraObject : public ICanvasObject {
    // Camera videoIndex of the camera list; the audio index goes to the capture device.
    virtual HRESULT OpenCamera(int videoIndex, int audioIndex) = 0;
    // 0 off, 1 50 Hz, 2 60 Hz.
    virtual HRESULT SetPowerLineFrequency(int index) = 0;
    // A WMV recording in the folder; quality 0 to 2.
    virtual HRESULT StartRecord(const std::wstring& folder, int quality) = 0;
    virtual HRESULT StopRecord() = 0;
    // The audio device whose sound recordings take, by its endpoint id (the first device when
    // it has gone).
    virtual HRESULT SetAudioDevice(const std::wstring& endpointId) = 0;
};

// The file player.
struct IFilePlayerObject : public ICanvasObject {
    virtual HRESULT OpenMedia(const std::wstring& path) = 0;
    virtual HRESULT Play() = 0;
    virtual HRESULT Pause() = 0;
    // Stops and rewinds to the start.
    virtual HRESULT Stop() = 0;
    // A SliderPhase and a position in per mille of the duration.
    virtual HRESULT Seek(int phase, int perMille) = 0;
    virtual HRESULT SetVolume(int level) = 0;
};

namespace Quillmark {

// One audio capture device as the settings dialog lists it: its friendly name, the media-subtype
// names of its formats in the device's order, the format that the next recording uses, and the
// endpoint id that tells the device apart wherever it is in the list.
struct AudioDeviceChoices {
    std::wstring friendlyName;
    std::vector<std::wstring> formats;
    int currentFormat = 0;
    std::wstring endpointId;
};

// Where the preview pane takes its canvas objects and device lists from: the capture library's
// in the program, objects of their own in the tests.
//
// Threads: the creators run on the pane's start-up thread, the rest on the user-interface
// thread.
class CaptureServices {
public:
    // CPreview::CreateInstance, DShowPlay::CreateInstance and DShowPreview::CreateInstance:
    // objects drawing on the window and notifying the owner window.
    virtual HRESULT CreateDrawingBoard(HWND window, HWND owner, ICanvasObject** object) = 0;
    virtual HRESULT CreatePlayer(HWND window, HWND owner, IFilePlayerObject** object) = 0;
    virtual HRESULT CreateLiveCamera(HWND window, HWND owner, ILiveCameraObject** object) = 0;

    // The process-wide camera list; null where there is none.
    virtual IDeviceEnumerator* GetDeviceEnumerator() = 0;

    // The listeners of the process-wide list of audio capture endpoints.
    virtual HRESULT AddAudioChangeListener(IAudioChangeListener* listener) = 0;
    virtual HRESULT RemoveAudioChangeListener(IAudioChangeListener* listener) = 0;

    // The process-wide list of audio capture devices as it is now. Both fail with E_INVALIDARG
    // for a device outside the list, and the second for a format outside the device's.
    virtual int GetAudioDeviceCount() = 0;
    virtual HRESULT GetAudioDevice(int index, AudioDeviceChoices* device) = 0;
    virtual HRESULT SetAudioFormatIndex(int device, int format) = 0;

protected:
    ~CaptureServices() = default;
};

// The program's capture library.
CaptureServices& ProgramCaptureServices();

} // namespace Quillmark
