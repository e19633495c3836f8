// The time the canvas takes to compose one recording frame, without annotations, with a
// rectangle and with a 3840 x 2160 imported picture over a 1920 x 1080 camera frame, recorded
// at 1280 x 720. Prints the median milliseconds per frame of each and the ratios to the frame
// without annotations. Runs under the Wine harness on its virtual display:
//   scripts/wine-harness start build/windows/wine
//   QUILLMARK_WINE_DISPLAY=1 scripts/wine-harness exec build/windows/wine
//       build/windows/bench/canvas_compose_benchmark.exe   (one line)
//   scripts/wine-harness stop build/windows/wine
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <d2d1.h>
#include <wincodec.h>

#include "canvas/DrawDevice.h"
#include "canvas/ImageFiles.h"
#include "canvas/ShapeKind.h"
#include "framework/ComPtr.h"

using namespace Quillmark;

namespace {

constexpr UINT32 kFrameWidth = 1920;
constexpr UINT32 kFrameHeight = 1080;
constexpr UINT32 kRecordingWidth = 1280;
constexpr UINT32 kRecordingHeight = 720;
constexpr UINT kPictureWidth = 3840;
constexpr UINT kPictureHeight = 2160;
constexpr int kRounds = 9;
constexpr int kFramesPerRound = 10;

// Median milliseconds of one composition over rounds of frames.
double MedianMilliseconds(DrawDevice& canvas)
{
    std::vector<double> rounds;
    int width = 0;
    int height = 0;
    // The first composition makes what the shapes need for the recording surface.
    canvas.ComposeRecordingFrame(&width, &height);
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kFramesPerRound; ++frame) {
            canvas.ComposeRecordingFrame(&width, &height);
        }
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        rounds.push_back(spent.count() / kFramesPerRound);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

// A picture file of the size with a gradient, so that it is no flat colour to the encoder.
HRESULT WritePicture(const std::wstring& path)
{
    ComPtr<IWICImagingFactory> wic;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic));
    std::vector<uint32_t> pixels(static_cast<size_t>(kPictureWidth) * kPictureHeight);
    for (UINT y = 0; y < kPictureHeight; ++y) {
        for (UINT x = 0; x < kPictureWidth; ++x) {
            pixels[static_cast<size_t>(y) * kPictureWidth + x] = 0xFF000000u | ((x & 0xFF) << 16) | ((y & 0xFF) << 8);
        }
    }
    ComPtr<IWICBitmap> bitmap;
    if (SUCCEEDED(hr)) {
        hr = wic->CreateBitmapFromMemory(kPictureWidth, kPictureHeight, GUID_WICPixelFormat32bppPBGRA,
                                         kPictureWidth * 4, static_cast<UINT>(pixels.size() * 4),
                                         reinterpret_cast<BYTE*>(pixels.data()), &bitmap);
    }
    if (SUCCEEDED(hr)) {
        hr = ImageFiles::WriteImageFile(wic.Get(), bitmap.Get(), path, kPictureWidth, kPictureHeight);
    }
    return hr;
}

} // namespace

int main()
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 1;
    }
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuillmarkComposeBenchmark";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"compose", WS_POPUP | WS_VISIBLE, 0, 0, 960, 540,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);

    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring picture = std::wstring(folder) + L"quillmark_compose_benchmark.png";

    int result = 1;
    {
        auto canvas = std::make_unique<DrawDevice>();
        const std::vector<uint32_t> frame(static_cast<size_t>(kFrameWidth) * kFrameHeight, 0xFF808080u);
        const D2D1_COLOR_F black = D2D1::ColorF(0, 1.0f);
        if (window != nullptr && SUCCEEDED(canvas->CreateDeviceResources(window)) && SUCCEEDED(WritePicture(picture))) {
            canvas->SetActive(true, &black, false);
            canvas->SetFrameSize(kFrameWidth, kFrameHeight);
            canvas->DrawFrame(reinterpret_cast<const BYTE*>(frame.data()), frame.size() * 4, kFrameWidth * 4);
            canvas->SetRecordingSize(kRecordingWidth, kRecordingHeight);
            const double bare = MedianMilliseconds(*canvas);

            canvas->SetTool(ShapeKindRectangle);
            canvas->OnLeftButtonDown(100, 100);
            canvas->OnMouseMove(300, 250);
            canvas->OnLeftButtonUp(300, 250);
            // A new tool puts the shape being edited on the done list, which recordings show.
            canvas->SetTool(ShapeKindFreehand);
            const double rectangle = MedianMilliseconds(*canvas);

            canvas->SetTool(ShapeKindImportedImage);
            canvas->ImportPicture(picture);
            canvas->SetTool(ShapeKindFreehand);
            const double imported = MedianMilliseconds(*canvas);

            std::printf("recording frame %ux%u from a %ux%u frame, median of %d rounds of %d frames\n",
                        kRecordingWidth, kRecordingHeight, kFrameWidth, kFrameHeight, kRounds, kFramesPerRound);
            std::printf("%-34s %10s %8s\n", "annotations", "ms/frame", "ratio");
            std::printf("%-34s %10.2f %8.2f\n", "none", bare, 1.0);
            std::printf("%-34s %10.2f %8.2f\n", "a rectangle", rectangle, rectangle / bare);
            std::printf("%-34s %10.2f %8.2f\n", "a rectangle and a 3840x2160 import", imported, imported / bare);
            result = 0;
        } else {
            std::fprintf(stderr, "the canvas could not be set up\n");
        }
    }
    DeleteFileW(picture.c_str());
    DestroyWindow(window);
    CoUninitialize();
    return result;
}
