#include "app/tests/StandInPicture.h"

#include <algorithm>

#include "capture/tests/fixtures/TestPicture.h"

namespace QuillmarkTest {

using Quillmark::Testing::Screenshot;

PicturePlace FittedPicture(int paneWidth, int paneHeight, int width, int height)
{
    // The tighter direction sets the scale: a 1280 x 720 picture in an 800 x 600 pane gets
    // min(0.625, 0.833) = 0.625, shows 800 x 450 and starts at left 0, top 75.
    const float scale = std::min(static_cast<float>(paneWidth) / width, static_cast<float>(paneHeight) / height);
    return {(paneWidth - width * scale) / 2.0f, (paneHeight - height * scale) / 2.0f, scale, width, height};
}

std::string WrongInPicture(const Screenshot& shot, const PicturePlace& place, const PictureView& view)
{
    using Quillmark::CaptureFixtures::BarColour;
    const auto rgb = [](Quillmark::CaptureFixtures::Rgb colour) {
        return (static_cast<uint32_t>(colour.r) << 16) | (static_cast<uint32_t>(colour.g) << 8) | colour.b;
    };
    std::string wrong;
    const auto expect = [&](const char* what, float pictureX, float pictureY, uint32_t colour) {
        const float fromMiddleX = pictureX - place.width / 2.0f;
        const float fromMiddleY = pictureY - place.height / 2.0f;
        const float shownX = place.width / 2.0f + view.xx * fromMiddleX + view.xy * fromMiddleY;
        const float shownY = place.height / 2.0f + view.yx * fromMiddleX + view.yy * fromMiddleY;
        // With a 1280 x 720 picture turned clockwise, the middle of bar 0 (80, 360) maps to y =
        // 360 - 560 = -200, so it is skipped.
        if (shownX < 0.0f || shownX >= place.width || shownY < 0.0f || shownY >= place.height) {
            return;
        }
        const int x = place.X(shownX);
        const int y = place.Y(shownY);
        if (!Quillmark::Testing::ColorNear(colour, shot.Pixel(x, y), 24)) {
            wrong += std::string(what) + " at " + std::to_string(x) + ", " + std::to_string(y) + " is " +
                     Quillmark::Testing::ColorText(shot.Pixel(x, y)) + "; ";
        }
    };
    const float barWidth = static_cast<float>(place.width) / Quillmark::CaptureFixtures::kBarCount;
    const auto barMiddle = [&](int bar) { return (bar + 0.5f) * barWidth; };
    for (int bar = 0; bar < Quillmark::CaptureFixtures::kBarCount; ++bar) {
        expect("bar", barMiddle(bar), place.height / 2.0f, rgb(BarColour(bar)));
    }
    expect("strip", barMiddle(5), 8.0f, 0x000000);
    expect("bottom bar", barMiddle(5), place.height - 8.0f, rgb(BarColour(5)));
    return wrong;
}

uint32_t ShownFrameNumber(const Screenshot& shot, const PicturePlace& place)
{
    constexpr int block = Quillmark::CaptureFixtures::kNumberBlockSize;
    uint32_t number = 0;
    for (int bit = 0; bit < Quillmark::CaptureFixtures::kNumberBits; ++bit) {
        // Blocks are read at their middles, leftmost as the highest bit: light, dark, light gives
        // 5. No view is applied, so the picture must show upright.
        const uint32_t pixel = shot.Pixel(place.X(bit * block + block / 2.0f), place.Y(block / 2.0f));
        const int level = static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
        number = (number << 1) | (level >= 128 ? 1u : 0u);
    }
    return number;
}

Screenshot ClientAreaOnceItShows(HWND window, const std::function<bool(const Screenshot&)>& shows,
                                 DWORD timeoutMilliseconds)
{
    Screenshot shot = Screenshot::OfClientArea(window);
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps. After a timeout
    // the returned shot may still fail the predicate.
    for (const DWORD start = GetTickCount(); !shows(shot) && GetTickCount() - start < timeoutMilliseconds;) {
        Sleep(200);
        shot = Screenshot::OfClientArea(window);
    }
    return shot;
}

} // namespace QuillmarkTest
