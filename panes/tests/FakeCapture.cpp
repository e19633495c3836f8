/*
 * Replaces the capture side with objects that record calls instead of touching devices.
 * FakeCapture creates the canvas objects and keeps a reference to the latest of each kind, so a
 * test can reach what the program was given. Calls are written as text into a shared Journal,
 * which the tests read back, while the behaviour settings choose results and delays. Cameras come
 * from FakeDeviceList, where a planned change takes effect at the next device event; sound devices
 * are a separate list behind its own lock. Objects hold plain pointers to the journal, which must
 * outlive them.
 */
#include "FakeCapture.h"

#include <algorithm>
#include <cstdio>

#include "common/CommandId.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
using Quillmark::InterfaceList;
using Quillmark::SharedObject;

void Journal::Add(const std::string& entry)
{
    // The journal does its own locking, so entries may be added on one thread while another reads
    // them.
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.push_back(entry);
}

std::vector<std::string> Journal::Entries() const
{
    // Returns a copy made under the lock; the caller can walk through it while further entries
    // arrive.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_entries;
}

std::vector<std::string> Journal::With(const std::string& prefix) const
{
    std::vector<std::string> found;
    // Works on the copy from Entries() and takes no lock itself: std::mutex is not recursive, so
    // holding it here while Entries() locks it again would be an error.
    for (const std::string& entry : Entries()) {
        // An entry shorter than the prefix does not match, and an empty prefix matches every
        // entry.
        if (entry.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(entry);
        }
    }
    return found;
}

bool Journal::Contains(const std::string& entry) const
{
    // Compares whole entries: "StopRecord" is not found by asking for "Stop", as it would be
    // through With.
    const std::vector<std::string> entries = Entries();
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

void Journal::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.clear();
}

std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    // Works on single wchar_t units. "Café" becomes "Caf?", and a character stored as a surrogate
    // pair becomes two question marks, so different names can give the same text.
    for (wchar_t character : text) {
        narrow += character < 128 ? static_cast<char>(character) : '?';
    }
    return narrow;
}

std::string ColorText(const D2D1_COLOR_F* color)
{
    // A missing colour is written as "-", which keeps it distinct from black, "0,0,0,1".
    if (color == nullptr) {
        return "-";
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%g,%g,%g,%g", color->r, color->g, color->b, color->a);
    return text;
}

template <class I>
std::string FakeCanvasObject<I>::Number(float value)
{
    char text[32];
    // %g drops trailing zeros and keeps six significant digits, so 1.0 is written as "1" and 0.5
    // as "0.5"; expected journal entries have to use the same form.
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

template <class I>
std::string FakeCanvasObject<I>::Hex(UINT32 value)
{
    char text[16];
    // Eight upper-case digits with leading zeros: 255 is written as "000000FF".
    std::snprintf(text, sizeof(text), "%08X", value);
    return text;
}

// The member templates above are defined in a source file, so other source files can link only to
// the instantiations listed here. A further canvas interface needs its own line.
template class FakeCanvasObject<ICanvasObject>;
template class FakeCanvasObject<IFilePlayerObject>;
template class FakeCanvasObject<ILiveCameraObject>;

// The device path at an index of the camera list, "none" where there is no device.
std::string PathAt(IDeviceEnumerator* cameras, int index)
{
    ComPtr<IDeviceInfo> device;
    // A missing list, a refused index and an empty result are treated alike.
    if (cameras == nullptr || FAILED(cameras->GetDevice(index, true, &device)) || !device) {
        return "none";
    }
    return Narrow(device->GetDevicePath());
}

HRESULT FakeLiveCamera::OpenCamera(int videoIndex, int audioIndex)
{
    // The delay and the callback come before the camera is looked up, so a change that the
    // callback makes to the list already counts for the path and the result. The journal entry
    // therefore appears when opening ends, not when it begins.
    if (m_capture->behaviour.openCameraMilliseconds > 0) {
        Sleep(m_capture->behaviour.openCameraMilliseconds);
    }
    if (m_capture->behaviour.whileOpening) {
        m_capture->behaviour.whileOpening();
    }
    // Lets a test see from the journal whether the camera was opened on the thread stored in
    // m_creatingThread; the suffix is added only then.
    const bool creatingThread = GetCurrentThreadId() == m_creatingThread;
    const std::string path = PathAt(m_capture->GetDeviceEnumerator(), videoIndex);
    Note("OpenCamera " + std::to_string(videoIndex) + " " + std::to_string(audioIndex) + " " + path +
         (creatingThread ? " creating-thread" : ""));
    // The camera list's own answer for an index past its end.
    return path == "none" ? E_INVALIDARG : m_capture->behaviour.openCamera;
}

HRESULT FakeLiveCamera::StartRecord(const std::wstring& folder, int quality)
{
    Note("StartRecord " + Narrow(folder) + " " + std::to_string(quality));
    // A device that has gone since records the first one.
    Quillmark::AudioDeviceChoices sound;
    // Sets the fallback before the search. With no sound devices this call fails and leaves the
    // default-constructed value, whose endpoint id is then recorded.
    m_capture->GetAudioDevice(0, &sound);
    for (int i = 0; i < m_capture->GetAudioDeviceCount(); ++i) {
        Quillmark::AudioDeviceChoices listed;
        // The count and each entry are fetched under separate locks, so the list may shrink in
        // between; a failed fetch is skipped.
        if (SUCCEEDED(m_capture->GetAudioDevice(i, &listed)) && listed.endpointId == m_audioEndpointId) {
            sound = listed;
        }
    }
    m_capture->recordedSound = sound.endpointId;
    // After a failed start nothing is running, so a later stop or close posts no notification.
    m_recordingRunning = SUCCEEDED(m_capture->behaviour.startRecord);
    return m_capture->behaviour.startRecord;
}

HRESULT FakeLiveCamera::StopRecord()
{
    Note("StopRecord");
    EndRecording();
    return S_OK;
}

HRESULT FakeLiveCamera::CloseCamera()
{
    Note("CloseCamera");
    // Closing ends a running recording too, with the same notification as StopRecord.
    EndRecording();
    return S_OK;
}

void FakeLiveCamera::EndRecording()
{
    // Clearing the flag first means one notification per recording: StopRecord followed by
    // CloseCamera posts once.
    if (m_recordingRunning) {
        m_recordingRunning = false;
        // Posted rather than sent, so the owner handles it from its message loop and not inside
        // this call.
        PostMessageW(m_owner, WM_COMMAND, MAKEWPARAM(Quillmark::NotifyCommand, Quillmark::NotifyRecordingStopped), 1);
    }
}

namespace {

// One format of a fake camera. It holds a copy of the camera's description taken when the format
// was requested, so later changes to the device do not show in it.
class FakeFormat : public IFormatInfo {
public:
    using Interfaces = InterfaceList<IFormatInfo>;

    const std::wstring& GetDescription() override { return m_description; }
    HRESULT GetMediaType(AM_MEDIA_TYPE** out) override
    {
        *out = nullptr;
        return S_OK;
    }
    HRESULT GetFrameRate(int index, int* framesPerSecond) override
    {
        // The output is left untouched for an index outside the list.
        if (index < 0 || index >= static_cast<int>(m_camera.frameRates.size())) {
            return E_INVALIDARG;
        }
        *framesPerSecond = m_camera.frameRates[static_cast<size_t>(index)];
        return S_OK;
    }
    int GetCurrentFrameRateIndex() override { return m_camera.currentFrameRate; }
    HRESULT SetFrameRateIndex(int index) override
    {
        // Noted before the index is checked, so refused attempts appear as well. The choice itself
        // is not stored: GetCurrentFrameRateIndex keeps giving the camera's original value.
        m_journal->Add("camera " + Narrow(m_camera.name) + ".SetFrameRateIndex " + std::to_string(index));
        return index >= 0 && index < static_cast<int>(m_camera.frameRates.size()) ? S_OK : E_INVALIDARG;
    }

protected:
    FakeFormat(Journal* journal, const FakeCamera& camera, std::wstring description)
        : m_journal(journal), m_camera(camera), m_description(std::move(description))
    {
    }

private:
    Journal* m_journal;
    FakeCamera m_camera;
    std::wstring m_description;
};

// A camera built from a FakeCamera description. It owns its copy, so the chosen format and user
// data belong to this object and last as long as it does.
class FakeDevice : public IDeviceInfo {
public:
    using Interfaces = InterfaceList<IDeviceInfo>;

    HRESULT GetMoniker(IMoniker** out) override
    {
        *out = nullptr;
        return E_FAIL;
    }
    const std::wstring& GetFriendlyName() override { return m_camera.name; }
    const std::wstring& GetDevicePath() override { return m_camera.path; }
    int GetWaveInId() override { return -1; }
    int GetFormatCount() override { return static_cast<int>(m_camera.formats.size()); }
    int GetCurrentFormatIndex() override { return m_camera.currentFormat; }
    AM_MEDIA_TYPE* GetCurrentMediaType() override { return nullptr; }
    HRESULT SetCurrentFormatIndex(int index) override
    {
        m_journal->Add("camera " + Narrow(m_camera.name) + ".SetCurrentFormatIndex " + std::to_string(index));
        // A camera with refusesFormats set rejects valid indices too and keeps its current format;
        // the attempt is already in the journal.
        if (m_camera.refusesFormats || index < 0 || index >= GetFormatCount()) {
            return E_INVALIDARG;
        }
        m_camera.currentFormat = index;
        return S_OK;
    }
    HRESULT GetFormat(int index, IFormatInfo** out) override
    {
        if (index < 0 || index >= GetFormatCount()) {
            return E_INVALIDARG;
        }
        // The format receives the camera as it is now, including a current format chosen earlier.
        return SharedObject<FakeFormat>::Create(out, m_journal, m_camera, m_camera.formats[static_cast<size_t>(index)]);
    }
    HRESULT SetUserData(int value) override
    {
        m_journal->Add("camera " + Narrow(m_camera.name) + ".SetUserData " + std::to_string(value));
        m_userData = value;
        return S_OK;
    }
    int GetUserData() override { return m_userData; }

protected:
    FakeDevice(Journal* journal, FakeCamera camera) : m_journal(journal), m_camera(std::move(camera)) {}

private:
    Journal* m_journal;
    FakeCamera m_camera;
    int m_userData = 0;
};

} // namespace

void FakeDeviceList::SetCameras(const std::vector<FakeCamera>& cameras)
{
    // Replaces the list at once without telling the listeners; PlanChange is the way to a change
    // they hear of.
    m_devices.clear();
    for (const FakeCamera& camera : cameras) {
        ComPtr<IDeviceInfo> device;
        SharedObject<FakeDevice>::Create(&device, m_journal, camera);
        m_devices.push_back(device);
    }
}

void FakeDeviceList::PlanChange(const std::vector<FakeCamera>& cameras)
{
    // Only stored here and applied by the next OnDeviceChange. A second plan before that event
    // replaces the first.
    m_planned = cameras;
    m_changePlanned = true;
}

int FakeDeviceList::CurrentFormat(int index) const
{
    // at() throws for an index outside the list; a negative one becomes a huge unsigned value and
    // throws too.
    return m_devices.at(static_cast<size_t>(index))->GetCurrentFormatIndex();
}

HRESULT FakeDeviceList::QueryInterface(REFIID iid, void** object)
{
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDeviceEnumerator)) {
        *object = static_cast<IDeviceEnumerator*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

int FakeDeviceList::GetDeviceCount(bool video)
{
    // This list holds cameras only. Sound devices are counted as 0 here, and GetDevice refuses
    // them to match.
    return video ? static_cast<int>(m_devices.size()) : 0;
}

HRESULT FakeDeviceList::GetDevice(int index, bool video, IDeviceInfo** out)
{
    if (!video || index < 0 || index >= static_cast<int>(m_devices.size())) {
        return E_INVALIDARG;
    }
    return m_devices[static_cast<size_t>(index)].CopyTo(out);
}

// Devices still listed keep their objects and their place; arrivals go to the end; the
// listeners hear of the last change, or of none (index 0, change 0) when nothing changed.
HRESULT FakeDeviceList::OnDeviceChange(WPARAM event, DEV_BROADCAST_HDR*)
{
    m_journal->Add("devices.OnDeviceChange " + std::to_string(event));
    // Without a plan the event is noted in the journal, but the list stays as it is and no
    // listener is called.
    if (!m_changePlanned) {
        return S_OK;
    }
    // A plan is used up by one event. Clearing the flag before the listeners run keeps an event
    // raised from a listener from applying it again.
    m_changePlanned = false;
    std::vector<ComPtr<IDeviceInfo>> old = std::move(m_devices);
    std::vector<FakeCamera> arrived = m_planned;
    // A moved-from vector is valid but has no guaranteed content, so it is emptied explicitly
    // before being refilled.
    m_devices.clear();
    int index = 0;
    int change = 0;
    ComPtr<IDeviceInfo> changed;
    for (size_t i = 0; i < old.size(); ++i) {
        // Cameras are matched by device path. A match is taken out of arrived, so what remains
        // after the loop is new.
        const auto same = std::find_if(arrived.begin(), arrived.end(),
                                       [&](const FakeCamera& camera) { return camera.path == old[i]->GetDevicePath(); });
        if (same != arrived.end()) {
            // The old object stays, with its chosen format and user data; other details that the
            // plan gives for the same path are not taken over.
            m_devices.push_back(old[i]);
            arrived.erase(same);
        } else {
            // A removal is reported with its index in the old list, an arrival with its index in
            // the new one. From A, B, C to A, C, D, the loss of B sets index 1 and change 2; then
            // D sets index 2 and change 1, and the listeners hear only of D.
            index = static_cast<int>(i);
            change = 2;
            changed = old[i];
        }
    }
    for (const FakeCamera& camera : arrived) {
        ComPtr<IDeviceInfo> device;
        SharedObject<FakeDevice>::Create(&device, m_journal, camera);
        index = static_cast<int>(m_devices.size());
        change = 1;
        changed = device;
        m_devices.push_back(device);
    }
    // Called when the list is complete, so a listener that asks for devices sees the new state.
    TellListeners(index, change, changed.Get());
    return S_OK;
}

void FakeDeviceList::TellListeners(int index, int change, IDeviceInfo* device)
{
    // Iterates over a copy, so a listener may add or remove listeners during the call, and the
    // copied pointers keep those still to be called alive.
    const auto listeners = m_listeners;
    for (const ComPtr<IDeviceChangeListener>& listener : listeners) {
        listener->OnDeviceChange(index, change, device);
    }
}

HRESULT FakeDeviceList::AddDeviceChangeListener(IDeviceChangeListener* listener)
{
    m_journal->Add("devices.AddDeviceChangeListener");
    // Duplicates are not filtered: a listener added twice is called twice and has to be removed
    // twice.
    m_listeners.emplace_back(listener);
    return S_OK;
}

HRESULT FakeDeviceList::RemoveDeviceChangeListener(IDeviceChangeListener* listener)
{
    m_journal->Add("devices.RemoveDeviceChangeListener");
    const auto found = std::find_if(m_listeners.begin(), m_listeners.end(),
                                    [listener](const ComPtr<IDeviceChangeListener>& held) { return held.Get() == listener; });
    if (found == m_listeners.end()) {
        return E_INVALIDARG;
    }
    m_listeners.erase(found);
    return S_OK;
}

FakeCapture::FakeCapture() = default;

namespace {

// One canvas object, unless its creation is to fail; the capture side keeps a reference.
template <class Object, class I, class... Args>
HRESULT MakeObject(HRESULT failure, I** object, ComPtr<I>& kept, Args&&... args)
{
    // A failing value ends here with both outputs untouched, so the capture side keeps whatever
    // object it held before.
    if (FAILED(failure)) {
        return failure;
    }
    const HRESULT hr = SharedObject<Object>::Create(object, std::forward<Args>(args)...);
    // The second reference lets a test reach the object that the program received; it replaces the
    // one from an earlier creation.
    kept = *object;
    return hr;
}

} // namespace

HRESULT FakeCapture::CreateDrawingBoard(HWND, HWND owner, ICanvasObject** object)
{
    return MakeObject<FakeDrawingBoard>(behaviour.drawingBoardCreation, object, board, &journal, owner);
}

HRESULT FakeCapture::CreatePlayer(HWND, HWND owner, IFilePlayerObject** object)
{
    return MakeObject<FakeFilePlayer>(behaviour.playerCreation, object, player, &journal, owner);
}

HRESULT FakeCapture::CreateLiveCamera(HWND window, HWND owner, ILiveCameraObject** object)
{
    // With programLiveCamera set, the program's own service makes the camera, and
    // liveCameraCreation is not consulted. A failure clears live, so no earlier camera is mistaken
    // for this one.
    if (behaviour.programLiveCamera) {
        const HRESULT hr = Quillmark::ProgramCaptureServices().CreateLiveCamera(window, owner, object);
        live = SUCCEEDED(hr) ? *object : nullptr;
        return hr;
    }
    return MakeObject<FakeLiveCamera>(behaviour.liveCameraCreation, object, live, &journal, owner, this);
}

HRESULT FakeCapture::AddAudioChangeListener(IAudioChangeListener* listener)
{
    journal.Add("audio.AddAudioChangeListener");
    // There is room for one listener; a later one replaces it.
    audioListener = listener;
    return S_OK;
}

HRESULT FakeCapture::RemoveAudioChangeListener(IAudioChangeListener* listener)
{
    journal.Add("audio.RemoveAudioChangeListener");
    // Removing a listener that is not the current one is noted and succeeds, but leaves the
    // current one in place.
    if (audioListener.Get() == listener) {
        audioListener = nullptr;
    }
    return S_OK;
}

void FakeCapture::SetAudioDevices(const std::vector<Quillmark::AudioDeviceChoices>& devices)
{
    // The lock covers the sound list alone. The audio listener is not told of the new list.
    std::lock_guard<std::mutex> lock(m_audioLock);
    m_audioDevices = devices;
}

int FakeCapture::CurrentAudioFormat(int device) const
{
    std::lock_guard<std::mutex> lock(m_audioLock);
    // at() throws for an index that is not in the list.
    return m_audioDevices.at(static_cast<size_t>(device)).currentFormat;
}

int FakeCapture::GetAudioDeviceCount()
{
    std::lock_guard<std::mutex> lock(m_audioLock);
    return static_cast<int>(m_audioDevices.size());
}

HRESULT FakeCapture::GetAudioDevice(int index, Quillmark::AudioDeviceChoices* device)
{
    // The entry is copied out under the lock, so the caller's copy does not follow later changes.
    // A refused index leaves the caller's object as it was.
    std::lock_guard<std::mutex> lock(m_audioLock);
    if (index < 0 || index >= static_cast<int>(m_audioDevices.size())) {
        return E_INVALIDARG;
    }
    *device = m_audioDevices[static_cast<size_t>(index)];
    return S_OK;
}

HRESULT FakeCapture::SetAudioFormatIndex(int device, int format)
{
    // Written before the lock is taken, so the journal's lock and this one are not held together,
    // and refused choices are recorded as well.
    journal.Add("audio.SetCurrentFormatIndex " + std::to_string(device) + " " + std::to_string(format));
    std::lock_guard<std::mutex> lock(m_audioLock);
    if (device < 0 || device >= static_cast<int>(m_audioDevices.size())) {
        return E_INVALIDARG;
    }
    Quillmark::AudioDeviceChoices& chosen = m_audioDevices[static_cast<size_t>(device)];
    if (format < 0 || format >= static_cast<int>(chosen.formats.size())) {
        return E_INVALIDARG;
    }
    // Changes the stored entry, so the choice shows in CurrentAudioFormat and in copies fetched
    // afterwards, until SetAudioDevices replaces the list.
    chosen.currentFormat = format;
    return S_OK;
}

} // namespace QuillmarkTest
