#pragma once

#include <windows.h>

#include "capture/IDeviceInfo.h"
#include "capture/IFormatInfo.h"
#include "panes/CanvasObjects.h"

namespace Quillmark {

// The settings dialog (template 107): camera, format and frame rate, the audio capture device
// and its format, recording quality, power-line frequency, language and the save folder. It
// runs modally inside WindowPreview::ShowSettingsDialog and reaches the pane through one
// process-wide pointer set at WM_INITDIALOG and cleared when the dialog goes; messages before
// it do nothing. The pane's own part (filling, choices, "Start Preview", "Choose") is in
// WindowPreviewSettings.cpp.
//
// Threads: the user-interface thread only; the audio thread's refills arrive as sent messages.
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The folder browser's callback: preselects the folder given as data and shows the path of the
// selected folder as the status text.
int CALLBACK BrowseFolderCallback(HWND window, UINT message, LPARAM lParam, LPARAM data);

// The formats of the camera, its current one selected, and the frame rates of that format.
// E_INVALIDARG for no camera.
HRESULT FillFormatList(HWND dialog, IDeviceInfo* device);

// The frame rates of the format, its current one selected, or the last when none is. The list
// is emptied first; E_INVALIDARG for no format.
HRESULT FillFrameRateList(HWND dialog, IFormatInfo* format);

// The formats of the audio device, its current one selected.
HRESULT FillAudioFormatList(HWND dialog, const AudioDeviceChoices& device);

} // namespace Quillmark
