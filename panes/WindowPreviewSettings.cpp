// The pane's part of the settings dialog: what the dialog shows, what a choice in it stores at
// once, and what "Start Preview" and "Choose" do.
#include <iterator>
#include <string>

#include <shlobj.h>

#include "common/CommandId.h"
#include "common/Localization.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "panes/FitTextToControl.h"
#include "panes/SettingsDialog.h"
#include "panes/WindowPreview.h"
#include "resources/Resource.h"

namespace Quillmark {

namespace {

constexpr int kTextPoints = 9;

// The power-line frequencies by their index, the same in every language.
constexpr const wchar_t* kFlickerTitles[] = {L"Disable", L"50Hz", L"60Hz"};

// Each row pairs a control id with the key of its text. FillSettingsDialog hands the whole table
// to FitLocalizedLabels in one call, so a label added to the dialog needs a row here to be
// translated with the others. The dialog's caption has no control id and is set apart from this
// table.
constexpr LocalizedLabel kLabels[] = {
    {IDC_VIDEO_GROUP, L"sgh-ux-r7K.title"},        {IDC_FORMAT_LABEL, L"ssg-FQ-RvL.title"},
    {IDC_DEVICE_LABEL, L"7QF-Eh-0OU.title"},       {IDC_QUALITY_LABEL, L"vcV-Ku-baL.title"},
    {IDC_FLICKER_LABEL, L"kVu-yY-Z83.title"},      {IDC_FRAME_RATE_LABEL, L"IAb-VO-SKT.title"},
    {IDC_AUDIO_GROUP, L"azu-9g-mAF.title"},        {IDC_AUDIO_DEVICE_LABEL, L"rCb-sC-LL3.title"},
    {IDC_AUDIO_FORMAT_LABEL, L"txs-QC-v8s.title"}, {IDC_SAVE_GROUP, L"SXd-zj-wCI.title"},
    {IDC_CHOOSE_FOLDER, L"sdx-lr-k38.title"},      {IDCANCEL, L"ukH-2O-3LJ.title"},
    {IDOK, L"fcd-X0-Xcd.title"},                   {IDC_MISC_GROUP, L"hkt-E0-x1j.title"},
    {IDC_LANGUAGE_LABEL, L"jPJ-pY-7W2.title"},     {IDC_RESTART_NOTE, L"kvB-co-OOI.title"},
};

// CB_ADDSTRING adds to what a list already holds, so the fill functions empty the combo box first;
// without this a second fill would show the entries twice. It also clears the selection, so
// ComboSelection answers CB_ERR until an entry is selected again.
void ResetCombo(HWND dialog, int id)
{
    SendDlgItemMessageW(dialog, id, CB_RESETCONTENT, 0, 0);
}

// The rest of the code takes an entry's position as its index in the source list. That holds while
// the combo box keeps the order of insertion; a sorting style on the control would break it.
void AddComboEntry(HWND dialog, int id, const std::wstring& text)
{
    SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// CB_SETCURSEL sends no CBN_SELCHANGE, so code that selects an entry must refill the dependent
// lists itself. An index outside the list leaves nothing selected.
void SelectCombo(HWND dialog, int id, int index)
{
    SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The selected entry, CB_ERR when none is (as after typing into the combo box's edit field).
int ComboSelection(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

// A choice stored as soon as it is made. Typing into the list's edit field clears its selection,
// and then nothing is stored.
void StoreSelection(HWND dialog, int id, const wchar_t* setting, int& index)
{
    const int selection = ComboSelection(dialog, id);
    // The variable and the registry value change together or not at all, so the running program
    // and the next start agree on the choice.
    if (selection != CB_ERR) {
        index = selection;
        WriteRegistryDword(setting, static_cast<DWORD>(selection));
    }
}

// Works for the flicker array of plain strings as well as for m_qualityTitles, as long as each
// title converts to std::wstring. The selection is not checked against the number of titles; one
// outside them leaves the combo box without a selection.
template <class Titles>
void FillFixedList(HWND dialog, int id, const Titles& titles, int selection)
{
    ResetCombo(dialog, id);
    for (const auto& title : titles) {
        AddComboEntry(dialog, id, title);
    }
    SelectCombo(dialog, id, selection);
}

} // namespace

// Walks the formats by index until GetFormat fails, and keeps the current one on the way, because
// the frame rate list has to be filled from it afterwards. If the current index matches no format
// read, nothing is selected and the rate list ends up empty.
HRESULT FillFormatList(HWND dialog, IDeviceInfo* device)
{
    // Tested before anything is cleared, so a null device leaves both lists as they were.
    // FillFrameRateList does the opposite: it clears its list first and then rejects a null
    // format.
    if (device == nullptr) {
        return E_INVALIDARG;
    }
    ResetCombo(dialog, IDC_VIDEO_FORMAT);
    const int current = device->GetCurrentFormatIndex();
    ComPtr<IFormatInfo> currentFormat;
    ComPtr<IFormatInfo> format;
    for (int i = 0; SUCCEEDED(device->GetFormat(i, &format)); ++i) {
        AddComboEntry(dialog, IDC_VIDEO_FORMAT, format->GetDescription());
        if (i == current) {
            currentFormat = format;
        }
        // currentFormat holds its own reference, so emptying this pointer does not release the
        // current format. The next GetFormat then starts from a null pointer.
        format = nullptr;
    }
    if (currentFormat) {
        SelectCombo(dialog, IDC_VIDEO_FORMAT, current);
    }
    // With no current format this passes null, which still clears the rates of the camera shown
    // before. The error it returns in that case is ignored on purpose: a camera without a current
    // format is not a failure here.
    FillFrameRateList(dialog, currentFormat.Get());
    return S_OK;
}

// The rates are read by index until GetFrameRate fails, so a combo box position is also the index
// that ApplySettings later gives to SetFrameRateIndex.
HRESULT FillFrameRateList(HWND dialog, IFormatInfo* format)
{
    ResetCombo(dialog, IDC_FRAME_RATE);
    if (format == nullptr) {
        return E_INVALIDARG;
    }
    int count = 0;
    int rate = 0;
    while (SUCCEEDED(format->GetFrameRate(count, &rate))) {
        AddComboEntry(dialog, IDC_FRAME_RATE, std::to_wstring(rate));
        ++count;
    }
    const int current = format->GetCurrentFrameRateIndex();
    if (count > 0) {
        // Falls back to the last rate when the format's own index is not in the list. With 3
        // rates, a current index of 1 selects 1, while -1 or 3 selects 2. The test for an empty
        // list above keeps count - 1 from becoming -1.
        SelectCombo(dialog, IDC_FRAME_RATE, current >= 0 && current < count ? current : count - 1);
    }
    return S_OK;
}

// The device's currentFormat is used unchecked. If it lies outside the formats, nothing is
// selected, and ApplySettings then skips the audio part until the user picks a format.
HRESULT FillAudioFormatList(HWND dialog, const AudioDeviceChoices& device)
{
    ResetCombo(dialog, IDC_AUDIO_FORMAT);
    for (const std::wstring& format : device.formats) {
        AddComboEntry(dialog, IDC_AUDIO_FORMAT, format);
    }
    SelectCombo(dialog, IDC_AUDIO_FORMAT, device.currentFormat);
    return S_OK;
}

// Runs the dialog modally on the calling thread and restarts the preview after IDOK. Cancelling
// does not undo what OnSettingsSelectionChange and ChooseRecordFolder have stored by then, since
// they write while the dialog is open.
HRESULT WindowPreview::ShowSettingsDialog()
{
    // The camera list serves one thread at a time, and the start-up thread or the camera switch
    // may be opening the camera through it.
    if (!Started()) {
        WaitForStartup();
    }
    m_cameraSwitch.Settle();
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETTINGS), WindowHandle(),
                                           SettingsDialogProc, reinterpret_cast<LPARAM>(this));
    // This also covers the -1 of a dialog that could not be made; the preview keeps running as it
    // was.
    if (result != IDOK) {
        return S_OK;
    }
    StartPreview();
    // The view shows the reopened camera: it is no longer frozen, and the left bar's freeze
    // button is released through the notification.
    if (ICanvasObject* canvas = ActiveCanvas()) {
        canvas->ClearFreeze();
        canvas->Notify(NotifyFreezeState, 1);
    }
    return S_OK;
}

// Fills each control from the pane's members, the camera list and the capture object. The lock is
// held to the end, and std::mutex is not recursive, so nothing called from here may take
// m_deviceLock again.
void WindowPreview::FillSettingsDialog(HWND dialog)
{
    std::lock_guard<std::mutex> lock(m_deviceLock);
    SetWindowTextW(dialog, Localize(L"F0z-JX-Cv5.title").c_str());
    FitLocalizedLabels(dialog, kLabels, kTextPoints);

    ResetCombo(dialog, IDC_VIDEO_DEVICE);
    const int cameras = m_deviceEnumerator ? m_deviceEnumerator->GetDeviceCount(true) : 0;
    // Without a camera the dependent lists are emptied too. Their selections then read as CB_ERR,
    // which keeps StoreSelection from storing a flicker value and ApplySettings from touching a
    // camera.
    if (cameras <= 0) {
        ResetCombo(dialog, IDC_VIDEO_FORMAT);
        ResetCombo(dialog, IDC_FRAME_RATE);
        ResetCombo(dialog, IDC_FLICKER);
    } else {
        int listed = 0;
        for (int i = 0; i < cameras; ++i) {
            ComPtr<IDeviceInfo> device;
            if (SUCCEEDED(m_deviceEnumerator->GetDevice(i, true, &device))) {
                AddComboEntry(dialog, IDC_VIDEO_DEVICE, device->GetFriendlyName());
                ++listed;
            }
        }
        // The remembered index counts only if it falls within the entries just added. With 2
        // listed, 1 stays 1, while 2 or -1 becomes 0, the first camera.
        const int selection = m_videoDeviceIndex >= 0 && m_videoDeviceIndex < listed ? m_videoDeviceIndex : 0;
        SelectCombo(dialog, IDC_VIDEO_DEVICE, selection);
        FillFixedList(dialog, IDC_FLICKER, kFlickerTitles, m_flickerIndex);
        ComPtr<IDeviceInfo> selected;
        if (SUCCEEDED(m_deviceEnumerator->GetDevice(selection, true, &selected))) {
            FillFormatList(dialog, selected.Get());
        }
    }

    // Quality and language do not depend on a camera, so they are filled outside the branch above.
    FillFixedList(dialog, IDC_QUALITY, m_qualityTitles, m_qualityIndex);
    ResetCombo(dialog, IDC_LANGUAGE);
    for (const LanguageEntry& language : m_languages) {
        AddComboEntry(dialog, IDC_LANGUAGE, language.title);
    }
    SelectCombo(dialog, IDC_LANGUAGE, m_languageIndex);

    ResetCombo(dialog, IDC_AUDIO_DEVICE);
    const int audioDevices = m_capture.GetAudioDeviceCount();
    if (audioDevices <= 0) {
        ResetCombo(dialog, IDC_AUDIO_FORMAT);
    } else {
        for (int i = 0; i < audioDevices; ++i) {
            AudioDeviceChoices device;
            if (SUCCEEDED(m_capture.GetAudioDevice(i, &device))) {
                AddComboEntry(dialog, IDC_AUDIO_DEVICE, device.friendlyName);
            }
        }
        // Read once, so the selected entry and the format list below come from the same device
        // even if the index changes meanwhile.
        const int selection = m_audioDeviceIndex.load();
        SelectCombo(dialog, IDC_AUDIO_DEVICE, selection);
        AudioDeviceChoices selected;
        if (SUCCEEDED(m_capture.GetAudioDevice(selection, &selected))) {
            FillAudioFormatList(dialog, selected);
        }
    }

    SetDlgItemTextW(dialog, IDC_SAVE_FOLDER, m_recordPath.c_str());
}

// The cases fall into two groups. A new camera, video format or audio device only refills the
// lists that depend on it, and is stored by ApplySettings. Quality, flicker and language are
// stored right here.
HRESULT WindowPreview::OnSettingsSelectionChange(HWND dialog, WPARAM wParam, LPARAM)
{
    const int camera = ComboSelection(dialog, IDC_VIDEO_DEVICE);
    const int format = ComboSelection(dialog, IDC_VIDEO_FORMAT);
    const int audioDevice = ComboSelection(dialog, IDC_AUDIO_DEVICE);
    ComPtr<IDeviceInfo> device;
    if (camera != CB_ERR && m_deviceEnumerator) {
        // The result is not looked at; the cases that need the camera test the pointer instead.
        m_deviceEnumerator->GetDevice(camera, true, &device);
    }
    // A combo box reports more than selection changes, for instance opening its list. Refilling on
    // those as well would throw away a format or rate the user has just picked but not yet
    // applied.
    const bool chosen = HIWORD(wParam) == CBN_SELCHANGE;
    switch (LOWORD(wParam)) {
    case IDC_VIDEO_DEVICE:
        // The formats and rates follow the camera's current format.
        if (chosen && device) {
            FillFormatList(dialog, device.Get());
        }
        break;
    case IDC_VIDEO_FORMAT:
        if (chosen && device && format != CB_ERR) {
            ComPtr<IFormatInfo> formatInfo;
            // The picked format is only read to list its rates. The camera's current format stays
            // as it is until ApplySettings sets it.
            if (SUCCEEDED(device->GetFormat(format, &formatInfo))) {
                FillFrameRateList(dialog, formatInfo.Get());
            }
        }
        break;
    case IDC_AUDIO_DEVICE:
        if (chosen && audioDevice != CB_ERR) {
            AudioDeviceChoices choices;
            if (SUCCEEDED(m_capture.GetAudioDevice(audioDevice, &choices))) {
                FillAudioFormatList(dialog, choices);
            }
        }
        break;
    case IDC_QUALITY:
        // Not limited to CBN_SELCHANGE: other notifications store the current selection again,
        // which changes nothing.
        StoreSelection(dialog, IDC_QUALITY, Settings::kVideoQuality.name, m_qualityIndex);
        break;
    case IDC_FLICKER:
        StoreSelection(dialog, IDC_FLICKER, Settings::kVideoFlicker.name, m_flickerIndex);
        break;
    case IDC_LANGUAGE:
        // The new language takes effect at the next start, as the dialog says; the running
        // program keeps its own texts, and the dialog shows the choice whenever it opens.
        if (const int selection = ComboSelection(dialog, IDC_LANGUAGE);
            selection != CB_ERR && selection < static_cast<int>(m_languages.size())) {
            m_languageIndex = selection;
            // The registry gets the entry's language value rather than its position, so the stored
            // choice does not depend on the order of the list.
            WriteRegistryDword(Settings::kLanguageId.name, m_languages[static_cast<size_t>(selection)].language);
        }
        break;
    default:
        break;
    }
    return S_OK;
}

// Applies the camera part and then the audio part. Each needs its own combo boxes to have a
// selection, and a failure in the first does not stop the second. ShowSettingsDialog restarts the
// preview afterwards.
HRESULT WindowPreview::ApplySettings(HWND dialog, WPARAM)
{
    HRESULT hr = S_OK;
    const int camera = ComboSelection(dialog, IDC_VIDEO_DEVICE);
    const int format = ComboSelection(dialog, IDC_VIDEO_FORMAT);
    const int rate = ComboSelection(dialog, IDC_FRAME_RATE);
    ComPtr<IDeviceInfo> device;
    // The number of cameras is asked for again, because a camera may have gone since the list was
    // filled.
    if (camera != CB_ERR && format != CB_ERR && rate != CB_ERR && m_deviceEnumerator &&
        camera < m_deviceEnumerator->GetDeviceCount(true)) {
        m_videoDeviceIndex = camera;
        hr = m_deviceEnumerator->GetDevice(camera, true, &device);
        if (SUCCEEDED(hr)) {
            // Stored before the format is tried, so this camera is remembered even if it refuses
            // the format.
            WriteRegistryString(Settings::kPreviewDeviceName.name, device->GetFriendlyName());
            hr = device->SetCurrentFormatIndex(format);
        }
        // A format the camera refuses leaves the rate and the stored resolution as they were.
        ComPtr<IFormatInfo> formatInfo;
        if (SUCCEEDED(hr)) {
            hr = device->GetFormat(format, &formatInfo);
        }
        if (SUCCEEDED(hr)) {
            hr = formatInfo->SetFrameRateIndex(rate);
            WriteRegistryString(Settings::kPreviewResolution.name, formatInfo->GetDescription());
        }
        // Kept by its frames a second, which name it whatever the camera lists beside it.
        int framesPerSecond = 0;
        if (SUCCEEDED(hr) && SUCCEEDED(formatInfo->GetFrameRate(rate, &framesPerSecond))) {
            // With rates 15, 25 and 30 listed, selection 2 stores 30, not 2.
            WriteRegistryDword(Settings::kPreviewFrameRate.name, static_cast<DWORD>(framesPerSecond));
        }
    }
    // Depends only on the camera having been found, so the flicker choice reaches it even when the
    // format was refused.
    if (device) {
        hr = device->SetUserData(m_flickerIndex);
    }

    const int audioDevice = ComboSelection(dialog, IDC_AUDIO_DEVICE);
    const int audioFormat = ComboSelection(dialog, IDC_AUDIO_FORMAT);
    if (audioDevice != CB_ERR && audioFormat != CB_ERR) {
        ChooseAudioDevice(audioDevice);
        hr = m_capture.SetAudioFormatIndex(audioDevice, audioFormat);
        // Kept by their names, as the next start lists the devices in the order they are found
        // then. The list may have changed since the choice, from the audio thread.
        AudioDeviceChoices chosen;
        if (SUCCEEDED(hr) && SUCCEEDED(m_capture.GetAudioDevice(audioDevice, &chosen)) &&
            audioFormat < static_cast<int>(chosen.formats.size())) {
            WriteRegistryString(Settings::kAudioDeviceName.name, chosen.friendlyName);
            WriteRegistryString(Settings::kAudioFormat.name, chosen.formats[static_cast<size_t>(audioFormat)]);
        }
    }
    return hr;
}

// Opens the shell's folder dialog with the folder now in the field and stores a different choice
// at once, in the field, the registry and m_recordPath. Cancelling returns S_OK and changes
// nothing.
HRESULT WindowPreview::ChooseRecordFolder(HWND dialog, WPARAM, LPARAM)
{
    wchar_t start[MAX_PATH] = {};
    GetDlgItemTextW(dialog, IDC_SAVE_FOLDER, start, static_cast<int>(std::size(start)));
    BROWSEINFOW browse{};
    browse.hwndOwner = dialog;
    browse.lpfn = BrowseFolderCallback;
    // Passes a pointer to the local buffer to the callback. The buffer stays valid because
    // SHBrowseForFolderW returns only when its dialog has closed.
    browse.lParam = reinterpret_cast<LPARAM>(start);
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    if (chosen == nullptr) {
        return S_OK;
    }
    wchar_t path[MAX_PATH] = {};
    // Leaves the path empty when the chosen item is not a folder of the file system, which is why
    // the path is tested below.
    SHGetPathFromIDListW(chosen, path);
    ComPtr<IMalloc> allocator;
    if (SUCCEEDED(SHGetMalloc(&allocator))) {
        // The item list belongs to the caller and must go back to the shell's allocator. Freeing
        // it before the path is tested covers both outcomes.
        allocator->Free(chosen);
    }
    // The comparison is case-sensitive, so the same folder spelled in other capitals counts as a
    // change and is stored again.
    if (path[0] != L'\0' && m_recordPath != path) {
        SetDlgItemTextW(dialog, IDC_SAVE_FOLDER, path);
        WriteRegistryString(Settings::kRecordPath.name, path);
        m_recordPath = path;
    }
    return S_OK;
}

} // namespace Quillmark
