// A word typed into a text box as a person types it: the keys through the X server, which Wine
// turns into the canvas window's key and character messages, at a person's pace and fast. Every
// character, the last one included, shows within a few reads of the screen after its key, on the
// drawing board and on the live picture.
//
// What is judged is counted in reads of the screen, never in time. On a busy machine a read can
// come while the program's threads wait for a processor: a character that shows only after the
// bound fails the journey on an idle machine and is told on a busy one, as the pen journeys judge
// lost positions (MachineLoad). A character that does not show at all fails it on any machine.
// Ctrl+A and Ctrl+C, their Ctrl let go right after the letter, copy the word typed.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"
#include "app/tests/MachineLoad.h"

namespace QuillmarkTest {

using Quillmark::Testing::Screenshot;

namespace {

// A character shows by the fifth read after its key on an idle machine: the reads that may
// come before the window's thread has taken the key, during the paint under way when it came
// (a paint of the board's page takes about as long as a read of the screen), during the paint
// that draws it, before that paint reaches the screen, and the one that shows it.
constexpr int kReadsBound = 5;
// Reads after which a character that has not shown is taken not to come at all: on a busy
// machine a read takes tens of milliseconds, and the presenter can wait for a processor for
// a second or more.
constexpr int kReadsGivenUp = 400;
// A letter of the default 30-point text is dozens of pixels of ink; the smoothing of the edges
// of those shown already does not change.
constexpr int kInkOfALetter = 15;

// The default ink, whatever lies under it: the black page, the live picture's white, yellow and
// cyan bars, or the text box's veil over them.
bool Blue(uint32_t rgb)
{
    const int red = static_cast<int>((rgb >> 16) & 0xFF);
    const int green = static_cast<int>((rgb >> 8) & 0xFF);
    const int blue = static_cast<int>(rgb & 0xFF);
    return blue > 90 && blue > red + 60 && blue > green + 60;
}

// The word: one capital, typed with Shift through the keyboard, and no space, so that every
// key adds ink.
const std::wstring kWord = L"Quillmark";

struct Word {
    // For each key, the reads of the screen after the X server handled it until its character
    // showed; kReadsGivenUp + 1 when it did not.
    std::vector<int> reads;
    // The ink in the box once each character showed.
    std::vector<int> ink;
    Screenshot last;
};

// Types the word into a box opened by a click at the point of the pane, one key at a time, and
// reads the screen after each key until the character shows, before the next key comes at the
// pace. A person does not wait for the screen; a character that shows only once the next key
// comes is still caught, as the read count of its own key.
Word TypeKeyByKey(Journey& journey, POINT click, const RECT& box, DWORD paceMilliseconds)
{
    Word word;
    journey.ClickAt(journey.OnCanvas(click));
    int ink = CountPixels(journey.Canvas(), box, Blue);
    for (const wchar_t character : kWord) {
        const DWORD sent = GetTickCount();
        journey.KeyIn(std::wstring(1, character));
        int reads = 0;
        int now = ink;
        while (reads <= kReadsGivenUp && now < ink + kInkOfALetter) {
            word.last = journey.Canvas();
            now = CountPixels(word.last, box, Blue);
            ++reads;
        }
        word.reads.push_back(reads);
        word.ink.push_back(now);
        ink = now;
        const DWORD taken = GetTickCount() - sent;
        if (taken < paceMilliseconds) {
            Journey::Pause(paceMilliseconds - taken);
        }
    }
    return word;
}

// Types the whole word fast into a box opened by a click at the point, then counts the reads of
// the screen after the last key until the box holds the ink of the whole word: more than
// halfway from the ink of the word but its last letter to the ink of the whole word, as typed
// key by key. kReadsGivenUp + 1 when it does not come.
int ReadsUntilWhole(Journey& journey, POINT click, const RECT& box, DWORD paceMilliseconds, const Word& typed,
                    Screenshot* last)
{
    journey.ClickAt(journey.OnCanvas(click));
    journey.KeyIn(kWord, paceMilliseconds);
    const size_t letters = typed.ink.size();
    const int whole = (typed.ink[letters - 2] + typed.ink[letters - 1]) / 2;
    int reads = 0;
    for (int ink = 0; reads <= kReadsGivenUp && ink <= whole;) {
        *last = journey.Canvas();
        ink = CountPixels(*last, box, Blue);
        ++reads;
    }
    return reads;
}

std::string ReadsText(const std::vector<int>& reads)
{
    std::string text;
    for (size_t key = 0; key < reads.size(); ++key) {
        text += (key == 0 ? "" : " ") + std::string(1, static_cast<char>(kWord[key])) + ":" + std::to_string(reads[key]);
    }
    return text;
}

// The board or the live picture at the place: a word typed key by key at a person's pace in a box
// opened three tenths of the picture down, and one typed fast in a box below it, on the picture's
// left, over the live picture's white, yellow and cyan bars.
void TypeOnThePicture(Journey& journey, const PicturePlace& place, const std::wstring& what)
{
    journey.Click(L"Text");
    const int left = place.X(place.width * 0.05f);
    const int right = place.X(place.width * 0.6f);
    const int lineHeight = 100;
    const POINT first{left, place.Y(place.height * 0.3f)};
    const POINT second{left, first.y + 2 * lineHeight};
    const auto boxAt = [&](POINT click) { return RECT{click.x - 4, click.y - 4, right - click.x, lineHeight}; };

    MachineLoad load;
    const Word paced = TypeKeyByKey(journey, first, boxAt(first), 150);
    journey.Keep(paced.last, what + L"-paced");
    Screenshot fastLast;
    const int fast = ReadsUntilWhole(journey, second, boxAt(second), 30, paced, &fastLast);
    journey.Keep(fastLast, what + L"-fast");
    load.Measure();

    const std::string name(what.begin(), what.end());
    std::cout << "[ FIGURES  ] " << name << ": reads after each key until its letter showed, 150 ms apart: "
              << ReadsText(paced.reads) << "; after the last of the keys 30 ms apart until the whole word showed: "
              << fast << "; machine: " << load.Text() << std::endl;
    std::string late;
    for (size_t key = 0; key < paced.reads.size(); ++key) {
        const std::string letter(1, static_cast<char>(kWord[key]));
        EXPECT_LE(paced.reads[key], kReadsGivenUp) << name << ": the letter " << letter << " of " << key + 1
                                                   << " typed did not show";
        if (paced.reads[key] > kReadsBound) {
            late += "the letter " + letter + " showed at read " + std::to_string(paced.reads[key]) + " after its key; ";
        }
    }
    EXPECT_LE(fast, kReadsGivenUp) << name << ": the word typed fast did not show whole";
    if (fast > kReadsBound) {
        late += "the word typed fast showed whole at read " + std::to_string(fast) + " after its last key; ";
    }
    if (!late.empty()) {
        late = name + ": " + late + "of at most " + std::to_string(kReadsBound);
        if (load.Idle()) {
            ADD_FAILURE() << late;
        } else {
            std::cout << "[ FIGURES  ] on a busy machine: " << late << std::endl;
        }
    }
}

// The clipboard's text; empty when it holds none.
std::wstring ClipboardText()
{
    std::wstring text;
    if (!OpenClipboard(nullptr)) {
        return text;
    }
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = units;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void EmptyTheClipboard()
{
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

} // namespace

// A word typed into a text box through the X server, then Ctrl+A and Ctrl+C as a person types them,
// Ctrl let go 20 ms after each letter, eight times on the live picture and on the board. The letters
// that find the canvas painting reach the box after Ctrl was let go, and count as typed with it
// held, as they were: the clipboard holds the word every time.
TEST(TextToolJourney, CtrlAAndCtrlCLetGoRightAfterTheirLettersCopyTheWordTyped)
{
    Journey journey(XServerPointerSetup());
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const std::wstring words[] = {L"Quill", L"mark", L"Pen", L"board", L"Live", L"copy", L"Word", L"text"};
    constexpr unsigned kControl = Quillmark::Testing::XServerPointer::kControlKeysym;
    journey.Click(L"Text");
    for (const bool board : {false, true}) {
        const PicturePlace place = board ? journey.ShowBoard() : journey.LivePicture();
        journey.ClickAt(journey.OnCanvas(POINT{place.X(place.width * 0.05f), place.Y(place.height * 0.3f)}));
        for (const std::wstring& word : words) {
            EmptyTheClipboard();
            // Each word takes the place of the one before, which Ctrl+A left selected.
            journey.KeyIn(word);
            for (const wchar_t letter : {L'a', L'c'}) {
                journey.HoldKeyIn(kControl, true);
                journey.KeyIn(std::wstring(1, letter));
                Journey::Pause(20);
                journey.HoldKeyIn(kControl, false);
            }
            ASSERT_TRUE(Journey::WaitUntil([&] { return ClipboardText() == word; }, 30000))
                << (board ? "on the board" : "on the live picture") << ", Ctrl+A and Ctrl+C did not copy \""
                << Narrow(word) << "\", the word typed: the clipboard holds \"" << Narrow(ClipboardText()) << "\"";
        }
    }
}

TEST(TextToolJourney, EveryLetterTypedThroughTheKeyboardShowsOnTheBoardWithinAFewReads)
{
    Journey journey(XServerPointerSetup());
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const PicturePlace page = journey.ShowBoard();
    TypeOnThePicture(journey, page, L"board");
}

TEST(TextToolJourney, EveryLetterTypedThroughTheKeyboardShowsOnTheLivePictureWithinAFewReads)
{
    Journey journey(XServerPointerSetup());
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    TypeOnThePicture(journey, journey.LivePicture(), L"live");
}

} // namespace QuillmarkTest
