#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QuillmarkTest {

// The pictures of jpeg/tests/data, compiled into the tests so that they read no file (the
// Windows build runs them under Wine): "baseline_422_642x480", "progressive_422_642x480"
// (the same coefficients in progressive scans), "baseline_420_restarts_643x481",
// "grey_97x61" and "cmyk_16x16".
const std::vector<std::uint8_t>& TestPicture(const std::string& name);

} // namespace QuillmarkTest
