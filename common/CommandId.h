#pragma once

namespace Quillmark {

// The identifiers in the low word of a WM_COMMAND's wParam that the bars and the aspect-ratio
// drop-down send up to the application window. The high word carries a small argument (a
// button state, a slider value, a record flag); lParam is the sending control or a pointer.
enum CommandId : unsigned short {
    CmdLiveMode = 0,
    CmdPlaybackMode = 1,
    CmdDrawingMode = 2,

    CmdUndo = 32,
    CmdRedo = 33,
    CmdSnapshot = 34,
    CmdImportImage = 35,
    CmdExportImage = 36,
    CmdFreeze = 37,
    CmdFlipHorizontal = 39,
    CmdFlipVertical = 40,
    CmdSelfTimer = 41,

    CmdToolPencil = 64,
    CmdToolArrow = 65,
    CmdToolEraser = 66,
    CmdEraseAll = 67,
    CmdToolLine = 68,
    CmdToolRectangle = 69,
    CmdToolEllipse = 70,
    CmdToolText = 71,
    CmdToolSelect = 72,
    CmdToolCut = 73,
    CmdToolCreate = 74,
    CmdToolNone = 75,

    CmdSettings = 96,
    CmdRecord = 97,
    CmdRotate = 98,
    CmdZoom = 99,
    CmdLineColor = 100,
    CmdFillColor = 101,
    CmdFont = 102,
    CmdStrokeWidth = 103,
    CmdPageWhite = 104,
    CmdPageBlack = 105,
    CmdOpenFile = 106,
    CmdDrawingSize = 107,
    CmdPlay = 108,
    CmdStop = 109,
    CmdAutoFocus = 112,
    CmdBrightness = 113,
    CmdZoomOut = 114,
    CmdZoomIn = 115,
    CmdSeek = 116,
    CmdVolume = 117,

    // Sent up by the preview pane with a NotifyCode in the high word.
    NotifyCommand = 144,

    // The text box's context menu; these go to the preview pane directly.
    CmdMenuCopy = 32771,
    CmdMenuPaste = 32772,
    CmdMenuCut = 32773,
};

// The high word of a NotifyCommand: the state change that a canvas or capture object reports
// to the bar that shows it. Code 5 is never sent.
enum NotifyCode : unsigned short {
    NotifyUndoAvailable = 0,
    NotifyRedoAvailable = 1,
    NotifyCreateAvailable = 2,
    NotifyCutAvailable = 3,
    NotifyBrightness = 4,
    NotifyTip = 6,
    NotifyDuration = 7,
    NotifyPlaybackTime = 8,
    NotifyPlaybackPosition = 9,
    NotifyPlaying = 10,
    NotifyEndOfStream = 11,
    NotifyPictureOpened = 12,
    NotifyRecordingTime = 13,
    NotifyRecordingStarted = 14,
    NotifyRecordingStopped = 15,
    NotifyDeviceOpened = 16,
    NotifyFreezeState = 17,
    NotifyVideoHeight = 18,
    // A picture opened or imported that decoded, and whose call answered S_OK while it waited
    // for the canvas, could not be shown or placed once it reached it. lParam is the file's
    // path, a posted std::wstring.
    NotifyPictureNotShown = 19,
    NotifyImportNotPlaced = 20,
    // An export whose call answered S_OK while it waited for the canvas could not be written once
    // it reached it. lParam is the file's path, a posted std::wstring.
    NotifyExportNotSaved = 21,
};

// What the preview pane shows: the live camera, a played file or the drawing board.
enum UiMode : int {
    UiModeLive = 0,
    UiModePlayback = 1,
    UiModeDrawing = 2,
};

} // namespace Quillmark
