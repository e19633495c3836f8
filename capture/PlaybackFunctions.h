#pragma once

#include <windows.h>

#include "capture/IVantrixPlayCallback.h"

namespace Quillmark {

// The process's playback graph as the player reaches it: flat functions over one process-wide
// PlaybackGraph and one held IVantrixPlayCallback.
//
// Threads: the player's calls and ReportMediaType (inside the open) on the player's own thread; ReportEndOfStream on the graph's event thread; OnPlaybackBuffer and
// DeliverPlaybackFrame on the graph's streaming thread. The held callback is replaced and read
// under a small lock of its own, and called outside it.

// Starts COM on the calling thread and holds the callback (null lets the held one go); 0.
int SetPlayCallback(IVantrixPlayCallback* callback);
// Starts COM on the calling thread and makes the graph and the filters an open makes ahead of
// the first open; 0, or -1 when the graph cannot be made.
int PreparePlayback();
// Builds the graph for the file and pauses it on its first frame; 0, or -1 when it cannot play.
int OpenPlaybackFile(const wchar_t* path);
// The duration in 100-ns units, left untouched without a graph; 0.
int GetPlaybackDuration(LONGLONG* duration);
// Runs once the graph's first frame (or the place's, after a seek) has been handed to the
// player; -1, the graph left paused, when none came within the wait's bound.
int RunPlayback();
int PausePlayback();
// Stops and rewinds; the graph cannot run again until the next open.
int StopPlayback();
// The volume slider's level; 0.
int SetPlaybackVolume(int level);
// An absolute position in 100-ns units; 0, or -1 when a running graph's frame of the place did
// not come within the wait's bound (the graph is left paused).
int SeekPlayback(LONGLONG position);
// The current position in 100-ns units, 0 without a graph.
LONGLONG GetPlaybackPosition();

// Tells the held callback the connected video subtype and size (GUID_NULL, 0 x 0 when there is
// none); 0.
int ReportMediaType();
// Tells the held callback that the file ended; 0.
int ReportEndOfStream();
// One buffer of the graph's grabber with the connected type added and its time made the
// position in the file; -1 when the type cannot be read.
int OnPlaybackBuffer(BYTE* buffer, long length, double sampleTime);
// Hands a frame to the held callback; 0.
int DeliverPlaybackFrame(BYTE* buffer, long length, int width, int height, GUID subtype, double sampleTime);

// The calls the player makes, in a table a test can replace: the motion-JPEG path can then be
// driven with a file's own frames where the platform cannot build its graph.
struct PlaybackFunctions {
    int (*setPlayCallback)(IVantrixPlayCallback* callback);
    int (*openPlaybackFile)(const wchar_t* path);
    int (*getPlaybackDuration)(LONGLONG* duration);
    int (*runPlayback)();
    int (*pausePlayback)();
    int (*stopPlayback)();
    int (*setPlaybackVolume)(int level);
    int (*seekPlayback)(LONGLONG position);
    int (*preparePlayback)();
};

// The table of the functions above.
const PlaybackFunctions& SystemPlaybackFunctions();

} // namespace Quillmark
