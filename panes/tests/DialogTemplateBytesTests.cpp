// The six dialog templates as the program's own Dialogs.rc builds them, read back from the
// template bytes.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "DialogTemplateTable.h"

namespace QuillmarkTest {

namespace {

// Walks the table from Templates() and compares each entry with what ReadDialogTemplate gets from
// the built resource. SCOPED_TRACE puts the template and control ids into every failure message,
// since the loops share the same lines.
TEST(DialogTemplateBytesTest, TemplateBytesHoldTheTablesStylesFontsAndRectangles)
{
    for (const TemplateCase& expected : Templates()) {
        SCOPED_TRACE("template " + std::to_string(expected.id));
        const std::optional<DialogTemplate> dialog = ReadDialogTemplate(expected.id);
        ASSERT_TRUE(dialog.has_value()) << "no extended template";
        // Masked, so a template may carry further style bits, but one missing expected bit fails.
        EXPECT_EQ(expected.style, dialog->style & expected.style);
        EXPECT_EQ(expected.width, dialog->width);
        EXPECT_EQ(expected.height, dialog->height);
        EXPECT_EQ(expected.caption, dialog->caption);
        EXPECT_EQ(expected.pointSize, dialog->pointSize);
        EXPECT_EQ(expected.face, dialog->face);

        // Fatal on a mismatch because the loop below indexes both vectors by the table's size.
        ASSERT_EQ(expected.controls.size(), dialog->controls.size());
        for (size_t i = 0; i < expected.controls.size(); ++i) {
            const ControlCase& control = expected.controls[i];
            const TemplateControl& actual = dialog->controls[i];
            SCOPED_TRACE("control " + std::to_string(control.id));
            EXPECT_EQ(control.id, actual.id);
            EXPECT_EQ(0, _wcsicmp(control.className, actual.className.c_str()));
            if (control.text != kAnyText) {
                EXPECT_EQ(control.text, actual.text);
            }
            EXPECT_TRUE(StyleHas(actual.style, control.style, control.className)) << std::hex << actual.style;
            // StyleHas lets extra bits pass, so visibility is compared both ways: control 719 is
            // expected without WS_VISIBLE and must not have it.
            EXPECT_EQ((control.style & WS_VISIBLE) != 0, (actual.style & WS_VISIBLE) != 0);
            EXPECT_EQ(control.x, actual.x);
            EXPECT_EQ(control.y, actual.y);
            EXPECT_EQ(control.width, actual.width);
            EXPECT_EQ(control.height, actual.height);
        }
    }
}

} // namespace

} // namespace QuillmarkTest
