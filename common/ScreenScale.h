#pragma once

// The screen scale and DPI conversion of sizes authored in design units.
//
// Threads: any thread; nothing is cached, every call asks the system.
namespace Quillmark {

// The divisor of every size authored for a 1000 x 600 client area, from the primary screen's
// size in pixels (ScreenScaleForSize of ScaleMath.h).
float GetScreenScale();

// value x horizontal desktop DPI / 96, with the DPI of the process-wide Direct2D factory; 96
// when the factory cannot be had.
float ScaleByDpi(float value);

} // namespace Quillmark
