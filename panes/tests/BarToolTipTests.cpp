// Every control of the five bars shows its tip in the loaded language.
#include <algorithm>

#include <gtest/gtest.h>

#include "BarTestSupport.h"
#include "common/Localization.h"
#include "panes/WindowBottomBar.h"
#include "panes/WindowBottomRBar.h"
#include "panes/WindowLeftBar.h"
#include "panes/WindowRightBar.h"
#include "panes/WindowTopBar.h"

namespace QuillmarkTest {

// Creates the five bars one after another under one loaded language and compares the tips found on
// their controls with a written list for that language. The language is a test parameter, so the
// single test body runs once in English and once in German. It is loaded before the first bar is
// made, so the bars are built with it in force. Both lists are sorted before the comparison: the
// order of the controls does not matter, but a missing, extra or repeated tip fails.
class BarToolTipTest : public BarTest, public testing::WithParamInterface<LANGID> {
protected:
    // Puts US English back after the German run, since other tests find their controls by the
    // English tips.
    void TearDown() override
    {
        BarTest::TearDown();
        Quillmark::LoadLocalization(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    }

    // The tips of the bar's controls, sorted; the labels, which have none, are left out.
    std::vector<std::wstring> Tips() const
    {
        std::vector<std::wstring> tips;
        for (const Control& control : ControlsOf(m_bar)) {
            // A control without a tip is skipped, but one with an empty tip is kept as an empty
            // string and counts in the comparison.
            if (control.toolTip) {
                tips.push_back(*control.toolTip);
            }
        }
        std::sort(tips.begin(), tips.end());
        return tips;
    }

    // Called between bars so that one test can make several. The window is destroyed while the
    // handler is still held; then both members are cleared for the next MakeBar.
    void DestroyBar()
    {
        DestroyWindow(m_bar);
        m_barWindow = nullptr;
        m_barHandler = nullptr;
    }
};

std::vector<std::wstring> Sorted(std::vector<std::wstring> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST_P(BarToolTipTest, EveryControlShowsItsTipInTheLoadedLanguage)
{
    // The sublanguage is dropped before comparing: 0x0407, German for Germany, leaves 0x07, which
    // is LANG_GERMAN.
    const bool german = PRIMARYLANGID(GetParam()) == LANG_GERMAN;
    Quillmark::LoadLocalization(GetParam());
    const auto texts = [&](std::vector<std::wstring> english, std::vector<std::wstring> inGerman) {
        return Sorted(german ? inGerman : english);
    };

    MakeBar<Quillmark::WindowTopBar>(Quillmark::TopBarIndex);
    EXPECT_EQ(texts({L"Live Mode", L"Playback Mode", L"Drawing mode", L"About"},
                    {L"Live-Modus", L"Wiedergabemodus", L"Zeichenmodus", L"Info"}),
              Tips());
    DestroyBar();

    MakeBar<Quillmark::WindowLeftBar>(Quillmark::LeftBarIndex);
    EXPECT_EQ(texts({L"Undo", L"Redo", L"Erase all/selection", L"Snapshot with your drawing", L"Import an image file",
                     L"Export your drawing", L"Freeze the live view", L"Interval Timer Shooting", L"Flip horizontally",
                     L"Flip vertically"},
                    {L"Rückgängig", L"Wiederherstellen", L"Alles/Auswahl löschen", L"Schnappschuss mit Zeichnung",
                     L"Bilddatei importieren", L"Zeichnung exportieren", L"Livebild einfrieren", L"Intervallaufnahme",
                     L"Horizontal spiegeln", L"Vertikal spiegeln"}),
              Tips());
    DestroyBar();

    MakeBar<Quillmark::WindowRightBar>(Quillmark::RightBarIndex);
    EXPECT_EQ(texts({L"Freehand", L"Eraser", L"Line", L"Arrow", L"Rectangle", L"Ellipse", L"Text", L"Selection",
                     L"Cut Out", L"Duplicate"},
                    {L"Freihand", L"Radiergummi", L"Linie", L"Pfeil", L"Rechteck", L"Ellipse", L"Text", L"Auswahl",
                     L"Bereich ausschneiden", L"Duplizieren"}),
              Tips());
    DestroyBar();

    // The position slider's tip is empty.
    MakeBar<Quillmark::WindowBottomBar>(Quillmark::BottomBarIndex);
    // Fourteen tips, the slider's empty one among them in both languages. The three time labels
    // and the size drop-down have none and so are not listed.
    EXPECT_EQ(texts({L"Setting", L"Record / Stop", L"Auto focus", L"Zoom Out", L"Zoom In", L"Brightness", L"Rotate",
                     L"Open file", L"Play / Pause", L"", L"Volume", L"Aspect Ratio", L"White board", L"Black board"},
                    {L"Einstellungen", L"Aufnahme / Stopp", L"Autofokus", L"Verkleinern", L"Vergrößern", L"Helligkeit",
                     L"Drehen", L"Datei öffnen", L"Wiedergabe / Pause", L"", L"Lautstärke", L"Seitenverhältnis",
                     L"Weiße Tafel", L"Schwarze Tafel"}),
              Tips());
    DestroyBar();

    MakeBar<Quillmark::WindowBottomRBar>(Quillmark::BottomRightBarIndex);
    // No DestroyBar follows, as no further bar is made.
    EXPECT_EQ(texts({L"Width", L"Ink Color", L"Fill Color", L"Fonts"},
                    {L"Strichstärke", L"Stiftfarbe", L"Füllfarbe", L"Schriftart"}),
              Tips());
}

INSTANTIATE_TEST_SUITE_P(Languages, BarToolTipTest,
                         testing::Values(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                         MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)),
                         [](const testing::TestParamInfo<LANGID>& info) {
                             // The names must be unique within the suite: a third language that is
                             // not German would also be called English here, and the test library
                             // rejects duplicates.
                             return PRIMARYLANGID(info.param) == LANG_GERMAN ? std::string("German")
                                                                              : std::string("English");
                         });

} // namespace QuillmarkTest
