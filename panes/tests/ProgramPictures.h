#pragma once

// The pictures that ship in Resources\\ beside the program, with the ids of their embedded
// copies, and what WIC makes of an image file.
#include <string>
#include <vector>

#include <windows.h>

#include <wincodec.h>

#include "resources/Resource.h"

namespace QuillmarkTest {

// How a picture is shown: a button stretches it to its face, square or 108:28 for the mode
// and About buttons; a slider draws its icon at the icon's own size.
enum class Shape { Square, Wide, SliderIcon };

struct Picture {
    const wchar_t* file;
    int id; // 0: no embedded copy
    Shape shape;
};

inline constexpr Picture kPictures[] = {
    {L"About.png", IDB_ABOUT, Shape::Wide},
    {L"button_arrow.png", IDB_ARROW, Shape::Square},
    {L"button_autofocus.png", 0, Shape::Square},
    {L"button_create.png", IDB_CREATE, Shape::Square},
    {L"button_cut.png", IDB_CUT, Shape::Square},
    {L"button_drawingmode.png", IDB_DRAWING_MODE, Shape::Wide},
    {L"button_ellipse.png", IDB_ELLIPSE, Shape::Square},
    {L"button_eraseall.png", IDB_ERASE_ALL, Shape::Square},
    {L"button_eraser.png", IDB_ERASER, Shape::Square},
    {L"button_export.png", IDB_EXPORT, Shape::Square},
    {L"button_fliph.png", IDB_FLIP_HORIZONTAL, Shape::Square},
    {L"button_flipv.png", IDB_FLIP_VERTICAL, Shape::Square},
    {L"button_font.png", 0, Shape::Square},
    {L"button_freeze.png", IDB_FREEZE, Shape::Square},
    {L"button_import.png", IDB_IMPORT, Shape::Square},
    {L"button_line.png", IDB_LINE, Shape::Square},
    {L"button_livemode.png", IDB_LIVE_MODE, Shape::Wide},
    {L"button_openfile.png", IDB_OPEN_FILE, Shape::Square},
    {L"button_pageblack.png", 0, Shape::Square},
    {L"button_pagewhite.png", 0, Shape::Square},
    {L"button_pencil.png", IDB_PENCIL, Shape::Square},
    {L"button_playbackmode.png", IDB_PLAYBACK_MODE, Shape::Wide},
    {L"button_playstart.png", 0, Shape::Square},
    {L"button_playstop.png", 0, Shape::Square},
    {L"button_recordstart.png", IDB_RECORD_START, Shape::Square},
    {L"button_recordstop.png", IDB_RECORD_STOP, Shape::Square},
    {L"button_rectangle.png", IDB_RECTANGLE, Shape::Square},
    {L"button_redo.png", IDB_REDO, Shape::Square},
    {L"button_selection.png", IDB_SELECTION, Shape::Square},
    {L"button_selftimer.png", IDB_SELF_TIMER, Shape::Square},
    {L"button_settings.png", 0, Shape::Square},
    {L"button_snapshoot.png", IDB_SNAPSHOT, Shape::Square},
    {L"button_text.png", IDB_TEXT, Shape::Square},
    {L"button_undo.png", IDB_UNDO, Shape::Square},
    {L"button_zoom_in.png", IDB_ZOOM_IN, Shape::Square},
    {L"button_zoom_out.png", IDB_ZOOM_OUT, Shape::Square},
    {L"tip_aspectratio.png", 0, Shape::Square},
    {L"tip_brightness.png", IDB_TIP_BRIGHTNESS, Shape::SliderIcon},
    {L"tip_rotate.png", IDB_TIP_ROTATE, Shape::SliderIcon},
    {L"tip_volume.png", 0, Shape::SliderIcon},
    {L"tip_width.png", 0, Shape::SliderIcon},
};

// The program's Resources folder, with a trailing backslash.
std::wstring ProgramResources();

// The size of every frame of an image file as WIC decodes it; empty when it cannot.
std::vector<SIZE> FrameSizes(IWICImagingFactory* wic, const std::wstring& path);

std::string Narrow(const std::wstring& text);

} // namespace QuillmarkTest
