#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <windows.h>

#include "testing/Screenshot.h"

// The stand-in camera's picture (eight colour bars under a strip of the frame number) as it
// shows on the screen, read back from screenshots.
//
// Threads: any.
namespace QuillmarkTest {

// Where a camera picture of width x height shows in a window of the pane's size: as large as
// fits, centred, in window pixels.
struct PicturePlace {
    float left;
    float top;
    float scale;
    int width;  // of the picture
    int height;

    int X(float pictureX) const { return static_cast<int>(left + pictureX * scale); }
    int Y(float pictureY) const { return static_cast<int>(top + pictureY * scale); }
};

PicturePlace FittedPicture(int paneWidth, int paneHeight, int width, int height);

// How the picture shows in its place, turned or mirrored about its middle: a point x, y from
// the picture's middle shows at xx * x + xy * y, yx * x + yy * y from the middle of its place.
struct PictureView {
    int xx;
    int xy;
    int yx;
    int yy;
};
inline constexpr PictureView kUpright{1, 0, 0, 1};
inline constexpr PictureView kTurnedClockwise{0, -1, 1, 0};
inline constexpr PictureView kTurnedAnticlockwise{0, 1, -1, 0};
inline constexpr PictureView kMirroredLeftToRight{-1, 0, 0, 1};
inline constexpr PictureView kMirroredTopToBottom{1, 0, 0, -1};

// What of the stand-in's picture does not show as it should, seen in that view: the eight bars
// in their order from the picture's left, the number strip at its top (black right of its
// blocks) and the bars reaching its bottom. Points that the view puts outside the picture's
// place, where the pane cuts a turned picture off, are not looked at. Empty when everything
// shows.
std::string WrongInPicture(const Quillmark::Testing::Screenshot& shot, const PicturePlace& place,
                           const PictureView& view = kUpright);

// The frame number the number strip shows.
uint32_t ShownFrameNumber(const Quillmark::Testing::Screenshot& shot, const PicturePlace& place);

// Screenshots of the window's client area until one shows what is looked for, or the time has
// passed: the camera opens on a thread of its own, and its frames take a while on a loaded
// machine. The last screenshot.
Quillmark::Testing::Screenshot ClientAreaOnceItShows(
    HWND window, const std::function<bool(const Quillmark::Testing::Screenshot&)>& shows,
    DWORD timeoutMilliseconds = 60000);

} // namespace QuillmarkTest
