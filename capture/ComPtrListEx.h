#pragma once

#include <new>

#include <windows.h>

#include "framework/ComPtr.h"

namespace Quillmark {

// A circular doubly linked list of COM items around a sentinel node; every node holds one
// reference to its item. The sentinel is the list's head: its next node is the front, its
// previous node the back, and an empty list's sentinel points at itself.
//
// Threads: none of its own; its owner serialises every call (ThreadSafeQueue holds its lock).
template <class Item, bool NullItemsAllowed = false>
class ComPtrListEx {
public:
    struct Node {
        Node* previous = nullptr;
        Node* next = nullptr;
        Item* item = nullptr;
    };

    ComPtrListEx() { m_sentinel.previous = m_sentinel.next = &m_sentinel; }
    ComPtrListEx(const ComPtrListEx&) = delete;
    ComPtrListEx& operator=(const ComPtrListEx&) = delete;

    // A new node after the given one (the sentinel for the front); E_POINTER for a null item
    // (unless nulls are allowed) or node, E_OUTOFMEMORY.
    virtual HRESULT InsertAfter(Item* item, Node* after)
    {
        if ((item == nullptr && !NullItemsAllowed) || after == nullptr) {
            return E_POINTER;
        }
        Node* node = new (std::nothrow) Node;
        if (node == nullptr) {
            return E_OUTOFMEMORY;
        }
        node->item = item;
        if (item != nullptr) {
            item->AddRef();
        }
        node->previous = after;
        node->next = after->next;
        after->next->previous = node;
        after->next = node;
        ++m_count;
        return S_OK;
    }

    // The node's item with a reference of the caller's.
    virtual HRESULT GetItem(Node* node, Item** out)
    {
        if (node == nullptr || out == nullptr) {
            return E_POINTER;
        }
        *out = node->item;
        if (*out != nullptr) {
            (*out)->AddRef();
        }
        return S_OK;
    }

    // Unlinks and frees the node; its item goes to out (with the node's reference) when out is
    // given, else is released. E_INVALIDARG for the sentinel, E_POINTER for no node.
    virtual HRESULT Remove(Node* node, Item** out)
    {
        if (node == nullptr) {
            return E_POINTER;
        }
        if (node == &m_sentinel) {
            return E_INVALIDARG;
        }
        node->previous->next = node->next;
        node->next->previous = node->previous;
        --m_count;
        Item* item = node->item;
        delete node;
        if (out != nullptr) {
            *out = item;
        } else if (item != nullptr) {
            item->Release();
        }
        return S_OK;
    }

    virtual ~ComPtrListEx()
    {
        while (m_count > 0) {
            Remove(Front(), nullptr);
        }
    }

    Node* Sentinel() { return &m_sentinel; }
    Node* Front() { return m_sentinel.next; }
    Node* Back() { return m_sentinel.previous; }
    DWORD Count() const { return m_count; }

private:
    Node m_sentinel;
    DWORD m_count = 0;
};

} // namespace Quillmark
