#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include "common/CommandId.h"
#include "framework/ComPtr.h"
#include "framework/PostedPayload.h"
#include "framework/SharedObject.h"
#include "panes/CanvasObjects.h"

// Recording stand-ins for the capture side of the preview pane: the three canvas objects, the
// camera list with its devices and formats, and the audio listener registration. Every call
// is written to one journal as "<object>.<operation> <arguments>", in the order it was made.
//
// Threads: the journal takes calls from the pane's start-up thread, the user-interface thread
// and the tests' audio thread; it has a lock of its own. The camera list is changed by the
// test between messages, on the user-interface thread.
namespace QuillmarkTest {

class Journal {
public:
    void Add(const std::string& entry);
    std::vector<std::string> Entries() const;
    // The entries that begin with the prefix, in order.
    std::vector<std::string> With(const std::string& prefix) const;
    bool Contains(const std::string& entry) const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_entries;
};

std::string Narrow(const std::wstring& text);
std::string ColorText(const D2D1_COLOR_F* color);

class FakeCapture;

// What the fakes answer and how the live camera behaves.
struct FakeBehaviour {
    // Failures of the creators: the object stays missing.
    HRESULT drawingBoardCreation = S_OK;
    HRESULT playerCreation = S_OK;
    HRESULT liveCameraCreation = S_OK;
    HRESULT openCamera = S_OK;
    HRESULT startRecord = S_OK;
    // How long OpenCamera takes, as a slow camera's does.
    DWORD openCameraMilliseconds = 0;
    // What happens while OpenCamera is under way, before it returns; run by it when set.
    std::function<void()> whileOpening;
    // The live camera is the program's own, on the camera list the pane is given; its calls are
    // not journaled.
    bool programLiveCamera = false;
};

// One canvas object of the three; the live camera and the player add their own operations.
template <class I>
class FakeCanvasObject : public I {
public:
    HRESULT SetActive(bool active, const D2D1_COLOR_F* pageColor, bool dropFrames) override
    {
        return Note("SetActive " + std::to_string(active) + " " + ColorText(pageColor) + " " +
                    std::to_string(dropFrames));
    }
    HRESULT SetBackgroundColor(const D2D1_COLOR_F& color) override
    {
        return Note("SetBackgroundColor " + ColorText(&color));
    }
    HRESULT Repaint() override { return Note("Repaint"); }
    HRESULT CloseCamera() override { return Note("CloseCamera"); }
    HRESULT ReleaseCallbacks() override { return Note("ReleaseCallbacks"); }
    // Posts to the owner window as the capture library's objects do.
    int Notify(unsigned code, LPARAM value) override
    {
        Note("Notify " + std::to_string(code) + " " + std::to_string(value));
        PostMessageW(m_owner, WM_COMMAND, MAKEWPARAM(144, code), value);
        return 0;
    }
    HRESULT SetRotation(float degrees) override { return Note("SetRotation " + Number(degrees)); }
    HRESULT SetZoom(float factor) override { return Note("SetZoom " + Number(factor)); }
    HRESULT SetFillColor(const D2D1_COLOR_F* color) override
    {
        return Note("SetFillColor " + ColorText(color));
    }
    HRESULT SetLineColor(const D2D1_COLOR_F* color) override
    {
        return Note("SetLineColor " + ColorText(color));
    }
    HRESULT SetStrokeWidth(float width) override { return Note("SetStrokeWidth " + Number(width)); }
    HRESULT SetFlipHorizontal(bool on) override { return Note("SetFlipHorizontal " + std::to_string(on)); }
    HRESULT SetFlipVertical(bool on) override { return Note("SetFlipVertical " + std::to_string(on)); }
    HRESULT SetFreeze(bool freeze) override { return Note("SetFreeze " + std::to_string(freeze)); }
    HRESULT SaveSnapshot(const std::wstring& folder) override
    {
        return Note("SaveSnapshot " + Narrow(folder));
    }
    HRESULT OpenPicture(const std::wstring& path) override
    {
        Note("OpenPicture " + Narrow(path));
        FailLater(Quillmark::NotifyPictureNotShown, path);
        return Opens(path) ? S_OK : E_FAIL;
    }
    HRESULT ImportPicture(const std::wstring& path) override
    {
        Note("ImportPicture " + Narrow(path));
        FailLater(Quillmark::NotifyImportNotPlaced, path);
        return Opens(path) ? S_OK : E_FAIL;
    }
    HRESULT ExportPicture(const std::wstring& path) override
    {
        Note("ExportPicture " + Narrow(path));
        FailLater(Quillmark::NotifyExportNotSaved, path);
        return Opens(path) ? S_OK : E_FAIL;
    }
    HRESULT OnMouseEnter(float x, float y) override { return Note("OnMouseEnter " + Point(x, y)); }
    HRESULT OnMouseLeave() override { return Note("OnMouseLeave"); }
    HRESULT OnLeftButtonDown(float x, float y) override
    {
        return Note("OnLeftButtonDown " + Point(x, y));
    }
    HRESULT OnLeftButtonUp(float x, float y) override { return Note("OnLeftButtonUp " + Point(x, y)); }
    HRESULT OnMouseMove(float x, float y) override { return Note("OnMouseMove " + Point(x, y)); }
    HRESULT OnMouseMoveAlong(const std::vector<D2D1_POINT_2F>& passed, float x, float y) override
    {
        std::string through;
        for (const D2D1_POINT_2F& position : passed) {
            through += Point(position.x, position.y) + " ";
        }
        return Note("OnMouseMoveAlong " + through + Point(x, y));
    }
    HRESULT OnKeyDown(UINT virtualKey) override { return Note("OnKeyDown " + std::to_string(virtualKey)); }
    HRESULT OnChar(UINT character, UINT keyData) override
    {
        return Note("OnChar " + std::to_string(character) + " " + std::to_string(keyData));
    }
    HRESULT OnContextMenu(float x, float y) override { return Note("OnContextMenu " + Point(x, y)); }
    HRESULT OnEditCommand(int command) override
    {
        return Note("OnEditCommand " + std::to_string(command));
    }
    HRESULT ReservedCanvasCall() override { return Note("ReservedCanvasCall"); }
    HRESULT Undo() override { return Note("Undo"); }
    HRESULT Redo() override { return Note("Redo"); }
    HRESULT EraseAll() override { return Note("EraseAll"); }
    HRESULT SetTool(int tool) override { return Note("SetTool " + std::to_string(tool)); }
    HRESULT CutSelection() override { return Note("CutSelection"); }
    HRESULT DuplicateSelection() override { return Note("DuplicateSelection"); }
    HRESULT SetTextFont(Quillmark::FontFormat font) override
    {
        return Note("SetTextFont " + Narrow(font.family) + " " + Number(font.size) + " " + std::to_string(font.weight) +
                    " " + Hex(font.color));
    }
    HRESULT SetPageColor(const D2D1_COLOR_F& color) override
    {
        return Note("SetPageColor " + ColorText(&color));
    }
    HRESULT SetFrameSize(int width, int height) override
    {
        return Note("SetFrameSize " + std::to_string(width) + " " + std::to_string(height));
    }
    HRESULT SetBrightness(int percent) override { return Note("SetBrightness " + std::to_string(percent)); }
    HRESULT SetAutoFocus(bool on) override { return Note("SetAutoFocus " + std::to_string(on)); }
    HRESULT ZoomOut(bool pressed) override { return Note("ZoomOut " + std::to_string(pressed)); }
    HRESULT ZoomIn(bool pressed) override { return Note("ZoomIn " + std::to_string(pressed)); }
    HRESULT SetVideoActive(bool active) override
    {
        return Note("SetVideoActive " + std::to_string(active));
    }
    HRESULT ClearFreeze() override { return Note("ClearFreeze"); }
    HRESULT ClearSource() override { return Note("ClearSource"); }

protected:
    FakeCanvasObject(Journal* journal, const char* name, HWND owner) : m_journal(journal), m_name(name), m_owner(owner) {}

    // A file named "broken..." cannot be opened, nor written.
    static bool Opens(const std::wstring& path) { return path.find(L"\\broken") == std::wstring::npos; }
    // A file named "late..." opens, and fails once it reaches the canvas, after the call
    // answered: posted to the owner window as the capture library's canvas posts it.
    void FailLater(Quillmark::NotifyCode code, const std::wstring& path)
    {
        if (path.find(L"\\late") != std::wstring::npos) {
            Quillmark::WindowApiHelpers::PostPayload(m_owner, WM_COMMAND, MAKEWPARAM(Quillmark::NotifyCommand, code),
                                                     path);
        }
    }
    HRESULT Note(const std::string& text)
    {
        m_journal->Add(m_name + "." + text);
        return S_OK;
    }
    static std::string Number(float value);
    static std::string Point(float x, float y) { return Number(x) + "," + Number(y); }
    static std::string Hex(UINT32 value);

    Journal* m_journal;
    std::string m_name;
    HWND m_owner;
};

class FakeDrawingBoard : public FakeCanvasObject<ICanvasObject> {
public:
    using Interfaces = Quillmark::InterfaceList<ICanvasObject>;

protected:
    FakeDrawingBoard(Journal* journal, HWND owner) : FakeCanvasObject(journal, "board", owner) {}
};

class FakeFilePlayer : public FakeCanvasObject<IFilePlayerObject> {
public:
    using Interfaces = Quillmark::InterfaceList<IFilePlayerObject, ICanvasObject>;

    HRESULT OpenMedia(const std::wstring& path) override
    {
        Note("OpenMedia " + Narrow(path));
        return Opens(path) ? S_OK : E_FAIL;
    }
    HRESULT Play() override { return Note("Play"); }
    HRESULT Pause() override { return Note("Pause"); }
    HRESULT Stop() override { return Note("Stop"); }
    HRESULT Seek(int phase, int perMille) override
    {
        return Note("Seek " + std::to_string(phase) + " " + std::to_string(perMille));
    }
    HRESULT SetVolume(int level) override { return Note("SetVolume " + std::to_string(level)); }

protected:
    FakeFilePlayer(Journal* journal, HWND owner) : FakeCanvasObject(journal, "player", owner) {}
};

class FakeLiveCamera : public FakeCanvasObject<ILiveCameraObject> {
public:
    using Interfaces = Quillmark::InterfaceList<ILiveCameraObject, ICanvasObject>;

    // Notes the device path that the index names in the camera list at the time of the call,
    // and whether it was called on the thread that created the object.
    HRESULT OpenCamera(int videoIndex, int audioIndex) override;
    HRESULT SetPowerLineFrequency(int index) override
    {
        return Note("SetPowerLineFrequency " + std::to_string(index));
    }
    // Takes the sound of the audio device the camera was told of, as the live camera does: the
    // capture side's endpoint id of it goes into FakeCapture::recordedSound.
    HRESULT StartRecord(const std::wstring& folder, int quality) override;
    // Both end a running recording and post NotifyRecordingStopped, as the live camera does.
    HRESULT StopRecord() override;
    HRESULT CloseCamera() override;
    HRESULT SetAudioDevice(const std::wstring& endpointId) override
    {
        m_audioEndpointId = endpointId;
        return Note("SetAudioDevice " + Narrow(endpointId));
    }

protected:
    FakeLiveCamera(Journal* journal, HWND owner, FakeCapture* capture)
        : FakeCanvasObject(journal, "live", owner), m_capture(capture), m_creatingThread(GetCurrentThreadId())
    {
    }

private:
    void EndRecording();

    FakeCapture* m_capture;
    DWORD m_creatingThread;
    bool m_recordingRunning = false;
    std::wstring m_audioEndpointId;
};

// One camera of the list. Every format has the same frame rates and current rate.
struct FakeCamera {
    std::wstring name;
    std::wstring path;
    std::vector<std::wstring> formats;
    int currentFormat = 0;
    std::vector<int> frameRates{};
    int currentFrameRate = 0;
    // A camera that takes no format the pane chooses.
    bool refusesFormats = false;
};

// The camera list: the test lays out the cameras, and the next WM_DEVICECHANGE makes a new
// layout current and tells the listeners of the last change, as the camera list does.
class FakeDeviceList : public IDeviceEnumerator {
public:
    explicit FakeDeviceList(Journal* journal) : m_journal(journal) {}

    void SetCameras(const std::vector<FakeCamera>& cameras);
    // The cameras after the next device change.
    void PlanChange(const std::vector<FakeCamera>& cameras);
    int CurrentFormat(int index) const;
    size_t ListenerCount() const { return m_listeners.size(); }
    // Calls every listener as the camera list does after a change.
    void TellListeners(int index, int change, IDeviceInfo* device);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    int GetDeviceCount(bool video) override;
    HRESULT GetDevice(int index, bool video, IDeviceInfo** out) override;
    HRESULT OnDeviceChange(WPARAM event, DEV_BROADCAST_HDR* header) override;
    HRESULT AddDeviceChangeListener(IDeviceChangeListener* listener) override;
    HRESULT RemoveDeviceChangeListener(IDeviceChangeListener* listener) override;

private:
    Journal* m_journal;
    std::vector<Quillmark::ComPtr<IDeviceInfo>> m_devices;
    std::vector<FakeCamera> m_planned;
    bool m_changePlanned = false;
    std::vector<Quillmark::ComPtr<IDeviceChangeListener>> m_listeners;
};

// The capture side as the pane sees it.
class FakeCapture : public Quillmark::CaptureServices {
public:
    FakeCapture();

    Journal journal;
    FakeBehaviour behaviour;
    FakeDeviceList devices{&journal};
    // The camera list the pane is given: the fake above, or the program's.
    IDeviceEnumerator* enumerator = &devices;
    // The audio listener the pane registered, to be called from a thread of the test's own.
    Quillmark::ComPtr<IAudioChangeListener> audioListener;
    // The endpoint id of the audio device whose sound the last recording took.
    std::wstring recordedSound;

    // The audio capture devices; the test may change them while its listener thread runs.
    void SetAudioDevices(const std::vector<Quillmark::AudioDeviceChoices>& devices);
    int CurrentAudioFormat(int device) const;

    HRESULT CreateDrawingBoard(HWND window, HWND owner, ICanvasObject** object) override;
    HRESULT CreatePlayer(HWND window, HWND owner, IFilePlayerObject** object) override;
    HRESULT CreateLiveCamera(HWND window, HWND owner, ILiveCameraObject** object) override;
    IDeviceEnumerator* GetDeviceEnumerator() override { return enumerator; }
    HRESULT AddAudioChangeListener(IAudioChangeListener* listener) override;
    HRESULT RemoveAudioChangeListener(IAudioChangeListener* listener) override;
    int GetAudioDeviceCount() override;
    HRESULT GetAudioDevice(int index, Quillmark::AudioDeviceChoices* device) override;
    HRESULT SetAudioFormatIndex(int device, int format) override;

    // The objects made, null where none was.
    Quillmark::ComPtr<ICanvasObject> board;
    Quillmark::ComPtr<IFilePlayerObject> player;
    Quillmark::ComPtr<ILiveCameraObject> live;

private:
    mutable std::mutex m_audioLock;
    std::vector<Quillmark::AudioDeviceChoices> m_audioDevices;
};

} // namespace QuillmarkTest
