// Design sizes at a screen DPI other than 96. The DPI is read once per process, so the parent
// test sets it and runs the check in a child copy of this program.
#include <gtest/gtest.h>

#include "common/ScreenScale.h"
#include "testing/ChildProcess.h"
#include "testing/ScreenDpi.h"

namespace QuillmarkTest {

constexpr wchar_t kChildVariable[] = L"QUILLMARK_SCALE_DPI_CHILD";

TEST(ScaleByDpiTest, ScalesByTheDesktopDpi)
{
    Quillmark::Testing::ScreenDpi dpi(144);
    const auto exitCode = Quillmark::Testing::RunTestsInChildProcess(L"ScaleByDpiChild.*", {{kChildVariable, L"1"}});
    ASSERT_TRUE(exitCode.has_value()) << "the child did not start or did not end";
    EXPECT_EQ(0u, *exitCode) << "the child's checks failed; its output is above";
}

TEST(ScaleByDpiChild, SizesGrowByTheDpiOver96)
{
    if (!Quillmark::Testing::IsChildProcess(kChildVariable)) {
        GTEST_SKIP() << "runs as the child of ScaleByDpiTest";
    }
    EXPECT_FLOAT_EQ(75.0f, Quillmark::ScaleByDpi(50.0f));
    EXPECT_FLOAT_EQ(36.0f, Quillmark::ScaleByDpi(24.0f));
}

} // namespace QuillmarkTest
