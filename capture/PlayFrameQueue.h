#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace Quillmark {

// The two compressed-frame buffers of motion-JPEG playback: delivery copies a frame into the
// first free buffer and queues it, the decode thread takes the first queued buffer and hands it
// back when drawn. With both buffers waiting, delivery drops the frame, so it never blocks the
// graph. A frame longer than a buffer is dropped too: the file decides its length.
//
// Threads: Deliver on the graph's streaming thread, Take and Return on the decode thread,
// Allocate and Clear on the user-interface thread. One small lock guards both lists and the
// copy into a buffer; it is never held while anything else is waited for. A taken buffer is the
// decode thread's until it returns it, so the owner reallocates only while no buffer is taken
// (the player holds its decode lock around both).
class PlayFrameQueue {
public:
    struct Buffer {
        std::size_t capacity = 0;
        std::size_t length = 0;
        std::unique_ptr<std::uint8_t[]> data;
    };

    // The largest capacity handed out: the decoder takes its input length as an int.
    static constexpr std::size_t kMaximumCapacity = 0x7FFFFFFF;

    // Frees the buffers and makes two of width x height x 2 bytes, both free. False, with none
    // left, for a size of 0 or below, beyond kMaximumCapacity, or an allocation that failed.
    bool Allocate(int width, int height);
    // Frees both buffers and empties both lists.
    void Clear();

    // False when the frame was dropped (no buffers, none free, too long, or null).
    bool Deliver(const std::uint8_t* frame, std::size_t length);
    // The first queued buffer, out of the queue; null when none waits.
    Buffer* Take();
    // A taken buffer goes to the back of the free list.
    void Return(Buffer* buffer);

    std::size_t QueuedCount() const;
    std::size_t FreeCount() const;

private:
    mutable std::mutex m_lock;
    Buffer m_buffers[2];
    std::deque<Buffer*> m_free;
    std::deque<Buffer*> m_queue;
};

} // namespace Quillmark
