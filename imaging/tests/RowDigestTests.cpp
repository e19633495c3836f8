// A fixed suite over every row utility, folded into one digest that the native and the Windows
// build must both give: inputs come from a generator of the tests' own and are made without any
// transcendental function, so both runtimes make the same ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <ios>

#include "imaging/tests/RowRoutines.h"

namespace QuillmarkTest {

namespace {

constexpr std::uint64_t kRecordedDigest = 0x7655bf372cd4e102ull;

} // namespace

TEST(RowUtilities, TheFixedSuiteGivesTheRecordedDigest)
{
    std::uint64_t digest = 1469598103934665603ull;
    for (const auto& table : {LogicRoutines(), ShiftRoutines(), MaskedRowRoutines(), ChannelRoutines(), FillRoutines(),
                              ConversionRoutines(), JpegRowRoutines(), LinearKernel16Routines(),
                              CubicKernelRoutines()}) {
        for (const RowRoutine& routine : table) {
            digest = DigestOf(routine, digest);
        }
    }
    EXPECT_EQ(kRecordedDigest, digest) << std::hex << "0x" << digest;
}

} // namespace QuillmarkTest
