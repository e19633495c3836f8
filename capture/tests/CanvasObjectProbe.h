#pragma once

#include <cstring>
#include <cwchar>
#include <mutex>
#include <thread>

#include "capture/CPreview.h"
#include "capture/DShowPreview.h"

namespace Quillmark {

// The canvas object's insides as the tests read them: its canvas, its reference count, its tip,
// its hardware-zoom flag, the reader recording's waiting frames and worker, the reader camera's
// link, the reader with its colour converter and its moves, the object lock, and the played
// file's duration and reading.
class CPreviewProbe {
public:
    static DrawDevice& Canvas(CPreview& object) { return object.m_drawDevice; }
    static ULONG References(CPreview& object)
    {
        object.AddRef();
        return object.Release();
    }
    static const TipInfo& Tip(const CPreview& object) { return object.m_tip; }
    static bool HardwareZoom(const CPreview& object) { return object.m_hardwareZoom != 0; }
    static DWORD QueuedFrames(CPreview& object) { return object.m_sampleQueue.Size(); }
    // Sound requests asked of the recording's sound reader and not yet answered, and its
    // callbacks still running.
    static int SoundRequests(CPreview& object) { return object.m_soundReads.Outstanding(); }
    static IMFSourceReader* Reader(CPreview& object) { return object.m_pReader.Get(); }
    static IMFTransform* ColorConverter(CPreview& object) { return object.m_pColorConverter.Get(); }
    // The reader recording's worker thread (0 before the first).
    static DWORD WorkerThreadId(CPreview& object) { return object.m_workerThreadId; }
    // The played file's audio renderer no longer answered: its requests read no more sound.
    static void DetachSoundSink(CPreview& object) { object.m_pAudioStreamSink = nullptr; }
    // Reading goes on as after a resume, without asking the reader for a sample.
    static void ResumeWithoutReading(CPreview& object) { object.m_readingEnabled = 1; }
    static bool ReadingEnabled(CPreview& object) { return object.m_readingEnabled != 0; }
    // The stream of the open file's sound.
    static DWORD FileSoundStream(CPreview& object) { return object.m_fileAudioStream; }
    // The moves of the file's or the camera's reader.
    static ReaderRequests::Moves ReaderMoves(CPreview& object) { return object.m_readerReads.LastMoves(); }
    // Plays a file of the duration through the reader from now on, from its first sample.
    static void ReadFrom(CPreview& object, IMFSourceReader* reader, LONGLONG duration)
    {
        CriticalSectionLock hold(object.m_objectLock);
        object.m_pReader = reader;
        // What an open begins anew: nothing of a reader before (its moves, the frames it showed)
        // is taken for this one's.
        object.BeginReading();
        object.m_playbackFirstSample = 1;
        ResetEvent(object.m_pacingEnd.Get());
        object.m_fileSource = 1;
        object.m_duration = duration;
        // The test's readers are of sources that can seek.
        object.m_canSeek = true;
    }
    // The open file's requests go through the reader from now on, as through a reader just
    // opened; nothing may be asked of the one before.
    static void ReadThrough(CPreview& object, IMFSourceReader* reader)
    {
        CriticalSectionLock hold(object.m_objectLock);
        object.m_pReader = reader;
        object.BeginReading();
    }
    // Whether the object lock is free, or held only for a moment: another thread tries to take
    // it until it can, for up to 2 s. The object's other threads pass through the lock (a
    // flush's answer does, before it moves the reader), and on a busy machine such a pass can
    // last while the system runs other work, which a single try cannot tell from a hold of the
    // caller's. A lock the caller holds, as it waits here, stays held throughout.
    static bool ObjectLockFree(CPreview& object)
    {
        bool free = false;
        std::thread([&] {
            const ULONGLONG deadline = GetTickCount64() + 2000;
            while (!(free = object.m_objectLock.TryEnter()) && GetTickCount64() < deadline) {
                Sleep(1);
            }
            if (free) {
                object.m_objectLock.Leave();
            }
        }).join();
        return free;
    }
    static void SetDuration(CPreview& object, LONGLONG duration)
    {
        CriticalSectionLock hold(object.m_objectLock);
        object.m_duration = duration;
    }
    // The symbolic link of an open reader camera, as the open keeps it.
    static void SetSymbolicLink(CPreview& object, const wchar_t* link)
    {
        CoTaskMemFree(object.m_symbolicLink);
        object.m_symbolicLink = nullptr;
        if (link != nullptr) {
            const size_t bytes = (wcslen(link) + 1) * sizeof(wchar_t);
            object.m_symbolicLink = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
            memcpy(object.m_symbolicLink, link, bytes);
        }
    }
};

// The live camera object's recording state: whether it records, its writer thread's id (0 before
// the first), and the lock of the chosen audio device, which a start takes to read the choice.
class DShowPreviewProbe {
public:
    static bool Recording(const DShowPreview& object) { return object.m_recording; }
    static DWORD WriterThreadId(const DShowPreview& object) { return object.m_writerThreadId; }
    static std::mutex& AudioDeviceLock(DShowPreview& object) { return object.m_audioDeviceLock; }
};

} // namespace Quillmark
