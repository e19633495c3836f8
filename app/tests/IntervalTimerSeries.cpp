/*
 * Drives the interval timer's dialog with the journey's pointer and keys and reads each result
 * back from the text of its controls, so that every step waits for what the dialog shows before
 * the next one begins.
 */
#include "app/tests/IntervalTimerSeries.h"

#include "resources/Resource.h"

namespace QuillmarkTest {

std::wstring TextOf(HWND control)
{
    // Room for 63 characters and the ending null: longer text is cut, and a failed read leaves it
    // empty.
    wchar_t text[64] = {};
    GetWindowTextW(control, text, 64);
    return text;
}

HWND OpenIntervalTimer(Journey& journey)
{
    const HWND timer = journey.Control(L"Interval Timer Shooting");
    if (timer == nullptr) {
        return nullptr;
    }
    HWND dialog = nullptr;
    // With a timeout of 0 each check is a single look; ClickUntil does the waiting between looks.
    const bool opened = journey.ClickUntil(
        Journey::MiddleOf(timer), [&] { return (dialog = journey.DialogOnceItShows(L"Interval Timer", 0)) != nullptr; });
    if (!opened) {
        journey.Keep(journey.ScreenOf(journey.Main()), L"no-dialog");
    }
    return dialog;
}

bool SetSeries(Journey& journey, HWND dialog, const std::wstring& seconds, const std::wstring& count,
               const std::wstring& required, const std::wstring& taken)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        journey.Retype(GetDlgItem(dialog, IDC_SECONDS), seconds);
        journey.Retype(GetDlgItem(dialog, IDC_COUNT), count);
        if (Journey::WaitUntil(
                [&] {
                    return TextOf(GetDlgItem(dialog, IDC_REQUIRED_TIME)) == required &&
                           TextOf(GetDlgItem(dialog, IDC_SHOTS_TAKEN)) == taken;
                },
                5000)) {
            return true;
        }
    }
    return false;
}

bool ClickUntilItReads(Journey& journey, HWND button, const std::wstring& text)
{
    return journey.ClickUntil(Journey::MiddleOf(button), [&] { return TextOf(button) == text; });
}

} // namespace QuillmarkTest
