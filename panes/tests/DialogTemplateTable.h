#pragma once

// The six dialog templates as their tables describe them, and a reader of the template bytes
// that the program embeds. Shared by the tests that read the bytes and those that make windows.
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace QuillmarkTest {

// Text of a control that the dialog replaces at initialisation; not checked.
constexpr const wchar_t* kAnyText = nullptr;

// One control as the dialog's table gives it; positions and sizes in dialog units.
struct ControlCase {
    int id;
    const wchar_t* className;
    const wchar_t* text;
    DWORD style; // bits that must be set, the control's type bits included
    int x, y, width, height;
};

struct TemplateCase {
    int id;
    DWORD style;
    int width, height;
    int pointSize;
    const wchar_t* face;
    const wchar_t* caption;
    std::vector<ControlCase> controls;
};

std::vector<TemplateCase> Templates();

// Whether a style carries the expected type (the low bits of a static, a button or a combo
// box) and every expected flag.
bool StyleHas(DWORD style, DWORD expected, const std::wstring& className);

// One control and the whole of an extended dialog template, as its bytes hold them.
struct TemplateControl {
    DWORD style = 0;
    short x = 0, y = 0, width = 0, height = 0;
    int id = 0;
    std::wstring className;
    std::wstring text;
};

struct DialogTemplate {
    DWORD style = 0;
    short width = 0, height = 0;
    std::wstring caption;
    WORD pointSize = 0;
    std::wstring face;
    std::vector<TemplateControl> controls;
};

// The template of this program's own resources; nothing when it is missing or not extended.
std::optional<DialogTemplate> ReadDialogTemplate(int id);

} // namespace QuillmarkTest
