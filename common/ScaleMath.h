#pragma once

// The arithmetic of the screen scale, of DPI conversions and of the shell's rounding rule,
// without any platform call.
//
// Threads: pure functions, callable from any thread.
namespace Quillmark {

// Every size is authored for a 1000 x 600 client area. On a primary screen narrower than 1000
// or lower than 600 pixels every size is divided by the larger of 1000 / width and
// 600 / height; on any other screen by 1. A size of 0 or less, which the system reports when
// it cannot tell, counts as a screen large enough.
float ScreenScaleForSize(int width, int height);

// value x dpi / 96.
float ScaleValueByDpi(float value, float dpi);

// Rounds halves away from zero: 2.5 gives 3, -2.5 gives -3, 2.45 gives 2. NaN gives 0, and
// values beyond the range of int give its nearest end.
int RoundToInt(float x);

} // namespace Quillmark
