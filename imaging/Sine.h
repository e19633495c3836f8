#pragma once

namespace Quillmark::Imaging {

// The library's own double-precision sine, within about one unit in the last place of the true
// sine for |x| up to a million. The compilers' runtimes disagree in the last bit for some
// arguments, and the resize's Lanczos weights must come out the same with every compiler: this
// one uses only additions and multiplications in a fixed order. Pure function: any thread.
double Sine(double x);

} // namespace Quillmark::Imaging
