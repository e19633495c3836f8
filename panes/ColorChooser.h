#pragma once

#include <windows.h>

#include <commdlg.h>
#include <d2d1.h>

#include "framework/ComPtr.h"
#include "widgets/IButton.h"

// The colour chooser of the line and fill colour buttons: the platform's chooser on the
// program's template IDD_COLOR, which adds an opacity trackbar and edit, with ColorDialogHook
// as its hook. While it is open, every mouse movement or click on it and every trackbar
// movement sends the colour being built to the chooser's owner, so that the canvases and the
// button's swatch follow the choice.
//
// Threads: user-interface thread only. One chooser at a time (it is modal to the main
// window): the hook keeps the record of the open one in a process-wide slot.
namespace Quillmark {

// What a colour button hands to its chooser through the record's custom data; it must live
// while the chooser is open.
struct ColorDialogContext {
    int alpha;       // the opacity, 0 to 255
    int command;     // CmdLineColor or CmdFillColor, sent with the live colour
    ComPtr<IButton> button; // whose swatch follows the live colour
};

// The chooser's initial colour: each of red, green and blue times 255, truncated.
COLORREF ToColorRef(const D2D1_COLOR_F& color);

// The colour of a chooser's result with an opacity of 0 to 255, each byte divided by 255.
D2D1_COLOR_F FromColorRef(COLORREF color, int alpha);

// Runs ChooseColorW on the record, whose hook is ColorDialogHook and whose custom data is a
// ColorDialogContext, and returns its result: nonzero for OK. When it returns, the hook no
// longer holds the record.
BOOL RunColorChooser(CHOOSECOLORW& record);

// The chooser's hook: localises the captions, each set smaller when it is wider than its
// control (the fonts go with the dialog), sets up the opacity controls and sends the live
// colour. It answers 0 to every message, so the chooser's own processing always follows.
// Messages of a chooser whose WM_INITDIALOG it has not seen yet are left alone: they must not
// touch the record of an earlier chooser.
UINT_PTR CALLBACK ColorDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace Quillmark
