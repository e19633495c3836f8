// What showing a live camera costs: the stand-in camera's 1920 x 1080 picture at 30 frames a
// second on a real canvas window (canvas) or in Quillmark.exe itself (program), for a number of
// seconds, first alone and then while the pointer moves over the picture every 30 ms; then a
// freehand stroke of 500 positions, one every 30 ms, drawn over the picture; on the canvas, last,
// with the view frozen for 10 s while the camera goes on.
//
// For each phase it prints the frames delivered (in the program, how far the frame number on the
// screen went) and the frames shown per second (read from that number), the user-interface
// thread's and the whole process's CPU in per cent of one core, the busiest threads, and the
// resident memory at the start and the end; on the canvas, how long the pointer's moves waited
// before the window took them. For the stroke: how long each move took to show its ink on the
// screen, overall and in blocks of 50 moves, and the threads' CPU meanwhile; on the canvas also
// what the window's thread spent its time on, by the kind of message. The canvas run ends with a
// profile of one paint: the canvas's own operations on the window's thread, and the Direct2D steps
// a paint is made of, in median milliseconds.
//
// The snapshots (mode snapshots) are clicked in Quillmark.exe showing that picture, a few seconds
// apart: for each, the longest time the frame number on the screen stood still from the click on,
// against the same in the seconds before: how long the snapshot froze the live picture.
//
// The pen (mode pen) starts Quillmark.exe afresh for the board and for the 1080p live picture,
// and draws with its Freehand tool as a hand does, a move of 6 px every 16 ms: short strokes of
// 30 moves and long ones of 300, on the fresh page, then 200 strokes more that fill it, then the
// short and long strokes again. For each: how long the press took to show its dot, and each move
// its ink, the moves of the stroke's first half-second apart from the later ones; the resident
// memory before and after the strokes that filled the page; the machine's load.
//
// The pointer's moves and presses go through SendInput, or with --pointer=x through the X
// server as a person's mouse reaches a program under Wine (the harness's pointer helper, see
// testing/XServerPointer.h).
//
// CPU and memory come from the process's files in /proc, reached through Wine's Z: drive, so
// they count Wine's own threads too (its Direct3D command thread and the software rasteriser).
// Runs under the Wine harness on its virtual display:
//   scripts/wine-harness start build/windows/wine
//   QUILLMARK_WINE_DISPLAY=1 scripts/wine-harness exec build/windows/wine
//       build/windows/app/bench/live_view_benchmark.exe canvas 20      (one line; or program 60,
//       or program 20 --pointer=x, or pen --pointer=x)
//   scripts/wine-harness stop build/windows/wine
//
// The parts: LiveViewCost.cpp (modes canvas and program), CanvasStrokeInk.cpp (their stroke),
// PenBenchmark.cpp (mode pen), and LiveViewMeasuring.h, what they share. This file reads the
// options on the tool's main thread and runs the mode there.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

#include <objbase.h>

#include "bench/LiveViewMeasuring.h"

using namespace LiveViewBench;

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "canvas";
    int seconds = 20;
    // The snapshots of mode snapshots.
    int snapshots = 10;
    std::string canvases = "both";
    PenOptions pen;
    bool understood = true;
    for (int argument = 2; argument < argc; ++argument) {
        const std::string option = argv[argument];
        const std::string strokes = "--strokes=";
        if (option == "--pointer=x") {
            pen.xServer = true;
        } else if (option == "--pointer=sendinput") {
            pen.xServer = false;
        } else if (mode == "pen" && (option == "board" || option == "live")) {
            canvases = option;
        } else if (mode == "pen" && option.compare(0, strokes.size(), strokes) == 0 &&
                   std::atoi(option.c_str() + strokes.size()) >= 0) {
            pen.strokesBetween = std::atoi(option.c_str() + strokes.size());
        } else if (mode == "pen" && option == "--window-thread") {
            pen.windowThread = true;
        } else if (mode == "pen" && option == "--edits") {
            pen.edits = true;
        } else if (mode == "snapshots" && std::atoi(option.c_str()) > 0) {
            snapshots = std::atoi(option.c_str());
        } else if (mode != "pen" && std::atoi(option.c_str()) > 0) {
            seconds = std::atoi(option.c_str());
        } else {
            understood = false;
        }
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 1;
    }
    int result = 2;
    if (understood && mode == "canvas") {
        result = RunCanvas(seconds, pen.xServer);
    } else if (understood && mode == "program") {
        result = RunProgram(seconds, pen.xServer);
    } else if (understood && mode == "snapshots") {
        result = RunSnapshots(snapshots, pen.xServer);
    } else if (understood && mode == "pen") {
        result = RunPen(canvases, pen);
    } else {
        std::fprintf(stderr, "usage: live_view_benchmark.exe canvas|program [seconds a phase] [--pointer=sendinput|x]\n"
                             "       live_view_benchmark.exe snapshots [how many, 10 by default] "
                             "[--pointer=sendinput|x]\n"
                             "       live_view_benchmark.exe pen [board|live] [--strokes=200] [--window-thread] "
                             "[--pointer=sendinput|x]\n"
                             "       live_view_benchmark.exe pen [board|live] --edits [--pointer=sendinput|x]\n");
    }
    CoUninitialize();
    return result;
}
