/*
 * Turns HTML source into plain text in one forward pass, without building a tree of elements.
 * PageText walks the source by index, skips what a reader does not see, and hands single
 * characters, blanks and breaks to a TextBuilder. The builder only remembers separators and writes
 * them when the next visible character comes. Tag searches run on a lower-case copy whose indices
 * match the source's. Markup left unclosed ends the pass early, and the text gathered so far is
 * returned.
 */
#include "panes/PageText.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <initializer_list>
#include <utility>

namespace Quillmark {

namespace {

constexpr wchar_t kBullet[] = L"\u2022 ";

// The text of a page as it is built: words joined by single blanks, line and paragraph breaks
// asked for and written only once the next word comes, so none gathers at either end.
class TextBuilder {
public:
    // Takes one character, not a whole word. A pending break wins over a pending blank, so "a</p>
    // <p>b" gives "a", two line ends, then "b" with no stray blank before it.
    void Word(wchar_t character)
    {
        if (m_breaks > 0) {
            if (!m_text.empty()) {
                for (int line = 0; line < m_breaks; ++line) {
                    m_text += L"\r\n";
                }
            }
            // Outside the test for empty text, so a list that opens the page keeps its first
            // bullet although its breaks are dropped.
            m_text += m_linePrefix;
            m_breaks = 0;
            m_linePrefix.clear();
            m_blank = false;
        } else if (m_blank && !m_text.empty()) {
            m_text += L' ';
        }
        m_blank = false;
        m_text += character;
    }
    void Blank() { m_blank = true; }
    // Ends the line; a paragraph also leaves a blank line.
    void Break(int lines) { m_breaks = std::max(m_breaks, lines); }
    // The bullet waits for the item's first character, even across further breaks as in "<li><p>".
    // An empty item writes nothing, and the next item's bullet replaces its own.
    void Bullet()
    {
        Break(1);
        m_linePrefix = kBullet;
    }
    std::wstring Take() { return std::move(m_text); }

private:
    std::wstring m_text;
    std::wstring m_linePrefix;
    // Line ends owed before the next character: 1 starts a new line, 2 also leaves an empty one.
    // Requests merge to the larger, so "</p><p>" owes 2, not 4.
    int m_breaks = 0;
    bool m_blank = false;
};

// Maps character by character, so the length never changes; PageText relies on this to use
// positions found in the copy on the original.
std::wstring Lower(std::wstring_view text)
{
    std::wstring lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return lower;
}

// The name of a tag from the text between its angle brackets: "p", "/p", "br".
std::wstring TagName(std::wstring_view tag)
{
    // The search starts after a leading slash, which keeps it in the name: "/p" stays "/p", while
    // "br/" becomes "br".
    size_t end = tag.find_first_of(L" \t\r\n/>", tag.empty() || tag[0] != L'/' ? 0 : 1);
    return Lower(tag.substr(0, end == std::wstring_view::npos ? tag.size() : end));
}

// The character a reference ("amp", "#169", "#xA9") stands for; 0 for one it does not know.
wchar_t ReferencedCharacter(std::wstring_view name)
{
    constexpr std::array<std::pair<std::wstring_view, wchar_t>, 8> kNamed{{{L"amp", L'&'},
                                                                          {L"lt", L'<'},
                                                                          {L"gt", L'>'},
                                                                          {L"quot", L'"'},
                                                                          {L"apos", L'\''},
                                                                          {L"nbsp", L'\u00a0'},
                                                                          {L"copy", L'\u00a9'},
                                                                          {L"reg", L'\u00ae'}}};
    for (const auto& [named, character] : kNamed) {
        if (name == named) {
            return character;
        }
    }
    if (name.size() < 2 || name[0] != L'#') {
        return 0;
    }
    const bool hexadecimal = name[1] == L'x' || name[1] == L'X';
    unsigned long value = 0;
    for (const wchar_t digit : name.substr(hexadecimal ? 2 : 1)) {
        const int base = hexadecimal ? 16 : 10;
        int number = -1;
        if (digit >= L'0' && digit <= L'9') {
            number = digit - L'0';
        } else if (hexadecimal && std::towlower(digit) >= L'a' && std::towlower(digit) <= L'f') {
            number = static_cast<int>(std::towlower(digit) - L'a') + 10;
        }
        // Checking before the multiplication keeps the value small however many digits follow.
        // "#xA9" runs 10, then 10 * 16 + 9 = 169.
        if (number < 0 || value > 0xFFFF) {
            return 0;
        }
        value = value * base + static_cast<unsigned long>(number);
    }
    // The result is a single wchar_t, so a larger number such as "#128512" counts as unknown.
    return value > 0 && value <= 0xFFFF ? static_cast<wchar_t>(value) : 0;
}

bool Among(const std::wstring& name, std::initializer_list<std::wstring_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::wstring PageText(std::wstring_view html)
{
    // The body's content, or the whole page when it has no body tag.
    const std::wstring lower = Lower(html);
    size_t position = 0;
    if (const size_t body = lower.find(L"<body"); body != std::wstring::npos) {
        const size_t open = lower.find(L'>', body);
        position = open == std::wstring::npos ? html.size() : open + 1;
    }

    TextBuilder text;
    while (position < html.size()) {
        const wchar_t character = html[position];
        // Tested before ordinary tags, because a comment may itself contain ">".
        if (html.substr(position, 4) == L"<!--") {
            const size_t end = html.find(L"-->", position + 4);
            position = end == std::wstring_view::npos ? html.size() : end + 3;
            continue;
        }
        if (character == L'<') {
            const size_t close = html.find(L'>', position);
            if (close == std::wstring_view::npos) {
                break;
            }
            const std::wstring name = TagName(html.substr(position + 1, close - position - 1));
            position = close + 1;
            // The content is jumped over whole, so a "<" inside a script is not read as a tag.
            if (Among(name, {L"script", L"style", L"title", L"head"})) {
                const size_t end = lower.find(L"</" + name, position);
                const size_t endClose = end == std::wstring::npos ? end : lower.find(L'>', end);
                position = endClose == std::wstring::npos ? html.size() : endClose + 1;
            } else if (name == L"li") {
                text.Bullet();
            } else if (name == L"br" || Among(name, {L"div", L"/div", L"tr", L"/tr"})) {
                text.Break(1);
            } else if (Among(name, {L"p", L"/p", L"ul", L"/ul", L"ol", L"/ol", L"table", L"/table", L"h1", L"/h1",
                                    L"h2", L"/h2", L"h3", L"/h3", L"h4", L"/h4", L"h5", L"/h5", L"h6", L"/h6"})) {
                text.Break(2);
            }
            continue;
        }
        if (character == L'&') {
            const size_t end = html.find(L';', position);
            // At most nine characters may stand between the ampersand and the semicolon. Anything
            // longer or unknown falls through, and the ampersand is written as it stands.
            if (end != std::wstring_view::npos && end - position <= 10) {
                if (const wchar_t referenced = ReferencedCharacter(html.substr(position + 1, end - position - 1))) {
                    // Goes straight to Word, so a "&lt;" cannot open a tag and a "&nbsp;" is not
                    // merged with the blanks around it.
                    text.Word(referenced);
                    position = end + 1;
                    continue;
                }
            }
        }
        if (std::iswspace(character)) {
            text.Blank();
        } else {
            text.Word(character);
        }
        ++position;
    }
    return text.Take();
}

} // namespace Quillmark
