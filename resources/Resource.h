#pragma once

// Identifiers of the resources embedded in Quillmark.exe.

// The program's icon, the one the shell shows for the file and the About window shows large:
// 256, 128, 64, 48, 32 and 16 pixels, in that order.
#define IDI_APP_ICON 109

// The string table: the web address the About window opens on IDM_ABOUT_WEB_SITE.
#define IDS_WEB_ADDRESS 107

// The aspect-ratio drop-down of the bottom bar.
#define IDD_DRAWING_SIZE 101
#define IDC_DRAWING_SIZE 1003

// The About window: the title and version, the static that hosts the web-browser control, the
// page's text where no browser can show it, and the command that opens IDS_WEB_ADDRESS (no
// control sends it).
#define IDD_ABOUT 103
#define IDC_ABOUT_TITLE 1025
#define IDC_ABOUT_BROWSER_HOST 1027
#define IDC_ABOUT_PAGE_TEXT 1028
#define IDM_ABOUT_WEB_SITE 1035

// The yes/no question: the question is the static without an id (-1), IDOK is yes, IDCANCEL no.
#define IDD_YES_NO 106

// The settings dialog.
#define IDD_SETTINGS 107
#define IDC_VIDEO_FORMAT 1003
#define IDC_VIDEO_DEVICE 1004
#define IDC_FRAME_RATE 1005
#define IDC_QUALITY 1006
#define IDC_FLICKER 1007
#define IDC_AUDIO_DEVICE 1008
#define IDC_AUDIO_FORMAT 1009
#define IDC_CHOOSE_FOLDER 1010
#define IDC_SAVE_FOLDER 1011
#define IDC_DEVICE_LABEL 1036
#define IDC_FORMAT_LABEL 1037
#define IDC_FRAME_RATE_LABEL 1038
#define IDC_QUALITY_LABEL 1039
#define IDC_FLICKER_LABEL 1040
#define IDC_AUDIO_DEVICE_LABEL 1041
#define IDC_AUDIO_FORMAT_LABEL 1042
#define IDC_VIDEO_GROUP 1043
#define IDC_AUDIO_GROUP 1044
#define IDC_SAVE_GROUP 1045
#define IDC_LANGUAGE 1056
#define IDC_MISC_GROUP 1057
#define IDC_LANGUAGE_LABEL 1058
#define IDC_RESTART_NOTE 1059

// The colour chooser's template: the platform's control ids (colordlg.h, dlgs.h) and the
// opacity controls.
#define IDD_COLOR 178
#define IDC_OPACITY_LABEL 729
#define IDC_OPACITY 740
#define IDC_OPACITY_TRACKBAR 1015

// The interval timer. The spins are vertical scroll bars beside their edits.
#define IDD_INTERVAL_TIMER 179
#define IDC_RUN 1010
#define IDC_MINUTES 1012
#define IDC_SECONDS 1013
#define IDC_COUNT 1014
#define IDC_HOURS_SPIN 1015
#define IDC_MINUTES_SPIN 1016
#define IDC_SECONDS_SPIN 1017
#define IDC_COUNT_SPIN 1018
#define IDC_PROGRESS 1019
#define IDC_HOURS 1020
#define IDC_SHOTS_TAKEN 1021
#define IDC_REQUIRED_TIME 1022
#define IDC_TIME_LEFT 1023
#define IDC_INTERVAL_LABEL 1046
#define IDC_HOURS_LABEL 1047
#define IDC_MINUTES_LABEL 1048
#define IDC_SECONDS_LABEL 1049
#define IDC_COUNT_LABEL 1050
#define IDC_REQUIRED_LABEL 1051
#define IDC_PROGRESS_LABEL 1052

// The embedded copies of the pictures in Resources\, type "PNG" (a tip names its picture by
// both).
#define IDB_CREATE 189
#define IDB_CUT 190
#define IDB_DRAWING_MODE 191
#define IDB_ELLIPSE 192
#define IDB_ERASE_ALL 193
#define IDB_ERASER 194
#define IDB_EXPORT 195
#define IDB_FLIP_HORIZONTAL 196
#define IDB_FLIP_VERTICAL 197
#define IDB_FREEZE 199
#define IDB_IMPORT 200
#define IDB_LINE 201
#define IDB_LIVE_MODE 202
#define IDB_OPEN_FILE 203
#define IDB_PENCIL 206
#define IDB_PLAYBACK_MODE 207
#define IDB_RECORD_START 210
#define IDB_RECORD_STOP 211
#define IDB_REDO 212
#define IDB_RECTANGLE 213
#define IDB_SELECTION 214
#define IDB_SELF_TIMER 215
#define IDB_SNAPSHOT 217
#define IDB_TEXT 218
#define IDB_UNDO 219
#define IDB_TIP_BRIGHTNESS 229
#define IDB_TIP_ROTATE 233
#define IDB_ARROW 237
#define IDB_ABOUT 238
#define IDB_ZOOM_IN 239
#define IDB_ZOOM_OUT 240

// The canvas's cursors: the hover cursors of the drawing tools, and the cursors over, and
// holding, an annotation shape or one of its handles.
#define IDC_TOOL_ARROW 251
#define IDC_TOOL_ELLIPSE 252
#define IDC_TOOL_ERASER 253
#define IDC_TOOL_LINE 254
#define IDC_TOOL_PENCIL 255
#define IDC_TOOL_SELECTION 256
#define IDC_TOOL_RECTANGLE 257
#define IDC_TOOL_TEXT 258
#define IDC_SHAPE_GRABBED 261
#define IDC_SHAPE_OVER 262
#define IDC_SHAPE_HANDLE 263
