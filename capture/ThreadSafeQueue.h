#pragma once

#include <windows.h>

#include "canvas/CriticalSection.h"
#include "capture/ComPtrListEx.h"

namespace Quillmark {

// A first-in first-out queue of COM items (the reader path's frames waiting for the recording
// thread), each held with one reference.
//
// Threads: any; one lock of its own around every call.
template <class Item>
class ThreadSafeQueue {
public:
    ThreadSafeQueue() = default;
    virtual ~ThreadSafeQueue() = default;
    ThreadSafeQueue(const ThreadSafeQueue&) = delete;
    ThreadSafeQueue& operator=(const ThreadSafeQueue&) = delete;

    // Appends at the back; the queue takes a reference.
    HRESULT Push(Item* item)
    {
        CriticalSectionLock hold(m_lock);
        return m_items.InsertAfter(item, m_items.Back());
    }

    // The front item with the queue's reference, S_OK; S_FALSE and null when empty.
    HRESULT Pop(Item** out)
    {
        if (out == nullptr) {
            return E_POINTER;
        }
        CriticalSectionLock hold(m_lock);
        if (m_items.Count() == 0) {
            *out = nullptr;
            return S_FALSE;
        }
        return m_items.Remove(m_items.Front(), out);
    }

    DWORD Size()
    {
        CriticalSectionLock hold(m_lock);
        return m_items.Count();
    }

private:
    CriticalSection m_lock;
    ComPtrListEx<Item> m_items;
};

} // namespace Quillmark
