#pragma once

#include <string>
#include <string_view>

namespace Quillmark {

// The text a reader sees of an HTML page, for showing it where no browser can: the body's
// words with the markup taken out, each heading, paragraph and list item on a line of its own
// (items after a bullet), a blank line after each heading, paragraph and list, character
// references replaced by their characters, and runs of blanks and line breaks of the source
// made one blank. What the head holds (the title, the style sheet) and scripts are left out.
// Lines end in "\r\n", as a multi-line edit control takes them.
//
// Threads: any.
std::wstring PageText(std::wstring_view html);

} // namespace Quillmark
