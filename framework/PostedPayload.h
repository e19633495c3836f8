#pragma once

#include <memory>
#include <utility>

#include <windows.h>

#include "framework/ComPtr.h"

namespace Quillmark::WindowApiHelpers {

// How a record or an object travels in the lParam of a posted message. A posted message
// arrives after its sender has moved on, so lParam never holds the address of the sender's
// member or local, which may be overwritten or gone by then. It holds either the address of a
// heap copy of the record (PostPayload) or the interface pointer with a reference of its own
// (PostReference): the message keeps its layout, and the receiver reads lParam as before,
// for as long as it handles the message.
//
// The copy or the reference is let go by the framework's window procedure when the framework
// window that the message was posted to has handled it, or when that window is destroyed
// with the message still queued. A receiver that keeps the record beyond the message, or
// passes it on by posting, takes it over first with TakePostedPayload or TakePostedReference
// (only the window the message was posted to, while it handles it). A receiver that sends the
// message on (SendMessageW) need do nothing: the record lives until the send returns.
//
// Sent messages carry plain pointers to the sender's own records, valid until the send
// returns; a receiver copies what it keeps.
//
// Threads: any thread posts; the receiving window's thread reads, takes and lets go. One lock
// guards the records in flight and is held for no call out of this file; posting may happen
// under any other lock.

namespace PostedPayloadDetail {

using Release = void (*)(void* payload);

template <class T>
void Delete(void* payload)
{
    std::unique_ptr<T> owned(static_cast<T*>(payload));
}

template <class I>
void ReleaseReference(void* payload)
{
    static_cast<I*>(payload)->Release();
}

// Posts the message with lParam = payload and keeps the payload until the receiver is done
// with it; on failure (no window, a full queue) lets go of it at once.
bool Post(HWND window, UINT message, WPARAM wParam, void* payload, Release release);
// Removes the payload from those in flight: true when it was one of them.
bool Take(LPARAM lParam);

} // namespace PostedPayloadDetail

// Posts the message with lParam = the address of a copy of the record. False when the message
// could not be posted (no window among them); the copy is gone then.
template <class T>
bool PostPayload(HWND window, UINT message, WPARAM wParam, T record)
{
    auto copy = std::make_unique<T>(std::move(record));
    return PostedPayloadDetail::Post(window, message, wParam, copy.release(), &PostedPayloadDetail::Delete<T>);
}

// Posts the message with lParam = the object, holding a reference to it until the receiver is
// done with it. A null object is posted as lParam 0.
template <class I>
bool PostReference(HWND window, UINT message, WPARAM wParam, I* object)
{
    if (object == nullptr) {
        return window != nullptr && PostMessageW(window, message, wParam, 0) != FALSE;
    }
    object->AddRef();
    return PostedPayloadDetail::Post(window, message, wParam, object, &PostedPayloadDetail::ReleaseReference<I>);
}

// The record of a posted message, owned by the caller from now on; null when lParam is not a
// record in flight (a sent message's pointer, or one already taken).
template <class T>
std::unique_ptr<T> TakePostedPayload(LPARAM lParam)
{
    if (!PostedPayloadDetail::Take(lParam)) {
        return nullptr;
    }
    return std::unique_ptr<T>(reinterpret_cast<T*>(lParam));
}

// The object of a posted message with the reference that travelled with it; empty when lParam
// is not an object in flight.
template <class I>
ComPtr<I> TakePostedReference(LPARAM lParam)
{
    ComPtr<I> taken;
    if (PostedPayloadDetail::Take(lParam)) {
        taken.Attach(reinterpret_cast<I*>(lParam));
    }
    return taken;
}

// Held by the framework's window procedures around the dispatch of each message: when the
// message is one posted with a payload to this window, the payload is let go at the end,
// unless the receiver took it.
class PostedPayloadDelivery {
public:
    PostedPayloadDelivery(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    ~PostedPayloadDelivery();
    PostedPayloadDelivery(const PostedPayloadDelivery&) = delete;
    PostedPayloadDelivery& operator=(const PostedPayloadDelivery&) = delete;

private:
    unsigned long long m_serial = 0;
};

// Lets go of the payloads of messages posted to the window and not delivered: called when the
// window is destroyed, as its queued messages will never reach it.
void ReleasePayloadsPostedTo(HWND window);

} // namespace Quillmark::WindowApiHelpers
