// The text of a page where no browser can show it: what a reader sees of the page, on lines.
#include <string>

#include <gtest/gtest.h>

#include "panes/PageText.h"

namespace QuillmarkTest {
namespace {

// Each case compares the whole result, blanks and line ends included, so one stray blank or
// missing break fails it. The last paragraph's blank line must not appear at the end: the first
// case stops right after "One.".
TEST(PageTextTest, KeepsWhatAReaderSeesOnItsLines)
{
    struct PageCase {
        const char* name;
        std::wstring html;
        std::wstring text;
    };
    // Lines end in CR LF, and a blank line is two of them. A paragraph's end just before a list
    // still gives one blank line, not two. The decimal 169 and the hexadecimal A9 are the same
    // character, while an unknown name or a lone ampersand stays as written.
    const PageCase cases[] = {
        {"the head and its style are left out",
         L"<html><head><title>Title</title><style>p { color: red; }</style></head>"
         L"<body class=\"x\"><h1>Name</h1><p>One.</p></body></html>",
         L"Name\r\n\r\nOne."},
        {"paragraphs end in a blank line, list items sit on lines after a bullet",
         L"<body><p>First\n  line.</p><ul>\n<li>A</li>\n<li>B <b>bold</b></li></ul><p>Last.</p></body>",
         L"First line.\r\n\r\n\u2022 A\r\n\u2022 B bold\r\n\r\nLast."},
        {"blanks and breaks of the source make one blank; a break tag a line",
         L"<body>  a \t\r\n b<br>c<br/>d  </body>", L"a b\r\nc\r\nd"},
        {"character references",
         L"<body>&copy; 2024 &amp; &lt;x&gt; &quot;q&quot; &#169; &#xA9; &unknown; & alone</body>",
         L"\u00a9 2024 & <x> \"q\" \u00a9 \u00a9 &unknown; & alone"},
        {"comments and scripts are left out",
         L"<body>a<!-- <p>no</p> -->b<script>var x = 1 > 0;</script>c</body>", L"abc"},
        {"a page without a body tag", L"<p>Just</p> text", L"Just\r\n\r\ntext"},
        {"a tag left open ends the text", L"<body>before<p", L"before"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, Quillmark::PageText(c.html));
    }
}

} // namespace
} // namespace QuillmarkTest
