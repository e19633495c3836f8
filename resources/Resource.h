#pragma once

// Identifiers of the resources embedded in Quillmark.exe.

// The program's icon, the one the shell shows for the file.
#define IDI_APP_ICON 1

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
