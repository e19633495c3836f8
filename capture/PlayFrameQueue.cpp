/*
 * Passes video frames from a producer to a consumer through a fixed set of preallocated buffers.
 * Deliver copies a frame into a free buffer and queues it, Take hands out the oldest, and Return
 * frees it for reuse. One lock guards both lists; a taken buffer is in neither, so its holder
 * reads it without the lock.
 */
#include "capture/PlayFrameQueue.h"

#include <cstring>
#include <new>

namespace Quillmark {

bool PlayFrameQueue::Allocate(int width, int height)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_free.clear();
    m_queue.clear();
    for (Buffer& buffer : m_buffers) {
        buffer = Buffer{};
    }
    if (width <= 0 || height <= 0) {
        return false;
    }
    // Two bytes per pixel: 640 by 480 gives 614,400. Widening before the multiplication keeps a
    // large size from wrapping past the limit check.
    const std::uint64_t capacity = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 2;
    if (capacity > kMaximumCapacity) {
        return false;
    }
    for (Buffer& buffer : m_buffers) {
        buffer.data.reset(new (std::nothrow) std::uint8_t[capacity]);
        if (!buffer.data) {
            // All or nothing: one failed allocation drops the buffers already made, and the free
            // list stays empty, so Deliver refuses frames.
            for (Buffer& made : m_buffers) {
                made = Buffer{};
            }
            return false;
        }
        buffer.capacity = static_cast<std::size_t>(capacity);
    }
    for (Buffer& buffer : m_buffers) {
        m_free.push_back(&buffer);
    }
    return true;
}

void PlayFrameQueue::Clear()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_free.clear();
    m_queue.clear();
    for (Buffer& buffer : m_buffers) {
        buffer = Buffer{};
    }
}

bool PlayFrameQueue::Deliver(const std::uint8_t* frame, std::size_t length)
{
    if (frame == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    // Buffers share one capacity, so the front one answers for the rest. With none free, the new
    // frame is dropped and queued ones stay.
    if (m_free.empty() || length > m_free.front()->capacity) {
        return false;
    }
    Buffer* buffer = m_free.front();
    m_free.pop_front();
    std::memcpy(buffer->data.get(), frame, length);
    buffer->length = length;
    m_queue.push_back(buffer);
    return true;
}

PlayFrameQueue::Buffer* PlayFrameQueue::Take()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_queue.empty()) {
        return nullptr;
    }
    Buffer* buffer = m_queue.front();
    m_queue.pop_front();
    return buffer;
}

void PlayFrameQueue::Return(Buffer* buffer)
{
    if (buffer == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_free.push_back(buffer);
}

std::size_t PlayFrameQueue::QueuedCount() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_queue.size();
}

std::size_t PlayFrameQueue::FreeCount() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_free.size();
}

} // namespace Quillmark
