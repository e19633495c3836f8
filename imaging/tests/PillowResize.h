// Resizes by Pillow, the reference that the native resize tests compare with (Debian's
// python3-pil, run by the system's Python, which QUILLMARK_PYTHON3 names).
#pragma once

#include <string>
#include <vector>

namespace QuillmarkTest {

// One resize of a raw image: its Pillow mode ("RGB", "F", ...), sizes and filter name
// (BILINEAR, BICUBIC, LANCZOS, ...); the result is raw in the same mode.
struct PillowResize {
    std::string mode;
    int width, height, targetWidth, targetHeight;
    std::string filter;
    std::vector<char> image;
    std::vector<char> result;
};

// Runs every resize in one run of Python and fills in the results; fails the test when Python
// fails.
void RunPillowResizes(std::vector<PillowResize>& resizes);

// The bytes of values, and values from bytes, for images of 'F' mode.
std::vector<char> PillowBytes(const std::vector<float>& values);
std::vector<float> PillowFloats(const std::vector<char>& bytes);

} // namespace QuillmarkTest
