#pragma once

// The row utilities with their models, one table per family, defined beside each family's
// tests; the digest suite runs them all.

#include <vector>

#include "imaging/tests/RowSweep.h"

namespace QuillmarkTest {

std::vector<RowRoutine> LogicRoutines();
std::vector<RowRoutine> ShiftRoutines();
std::vector<RowRoutine> MaskedRowRoutines();
std::vector<RowRoutine> ChannelRoutines();
std::vector<RowRoutine> FillRoutines();
std::vector<RowRoutine> ConversionRoutines();
std::vector<RowRoutine> JpegRowRoutines();
std::vector<RowRoutine> LinearKernel16Routines();
std::vector<RowRoutine> CubicKernelRoutines();

} // namespace QuillmarkTest
