#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include <unknwn.h>

namespace Quillmark {

// Holds one reference to a COM interface, or nothing. Every interface member and local of
// the program is held this way.
//
// Taking the address (&holder) releases what is held and yields the empty slot, so a holder
// can be passed straight to QueryInterface or a Create function as its out-parameter.
//
// Threads: a holder is not shared; the reference counting it drives is thread-safe.
template <class I>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}

    ComPtr(I* pointer) noexcept : m_pointer(pointer) { AddRefHeld(); }

    ComPtr(const ComPtr& other) noexcept : ComPtr(other.m_pointer) {}

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, I*>>>
    ComPtr(const ComPtr<U>& other) noexcept : ComPtr(static_cast<I*>(other.Get()))
    {
    }

    ComPtr(ComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}

    ~ComPtr() { Reset(); }

    ComPtr& operator=(I* pointer) noexcept
    {
        // The new reference is taken before the old one goes, so assigning a holder its own
        // pointer never destroys the object.
        if (pointer != nullptr) {
            pointer->AddRef();
        }
        I* old = std::exchange(m_pointer, pointer);
        if (old != nullptr) {
            old->Release();
        }
        return *this;
    }

    ComPtr& operator=(const ComPtr& other) noexcept { return *this = other.m_pointer; }

    ComPtr& operator=(ComPtr&& other) noexcept
    {
        if (this != std::addressof(other)) {
            Reset();
            m_pointer = std::exchange(other.m_pointer, nullptr);
        }
        return *this;
    }

    ComPtr& operator=(std::nullptr_t) noexcept
    {
        Reset();
        return *this;
    }

    I** operator&() noexcept
    {
        Reset();
        return &m_pointer;
    }

    I* operator->() const noexcept { return m_pointer; }
    I* Get() const noexcept { return m_pointer; }
    explicit operator bool() const noexcept { return m_pointer != nullptr; }

    void Reset() noexcept
    {
        if (I* old = std::exchange(m_pointer, nullptr)) {
            old->Release();
        }
    }

    // Hands out the held pointer with a reference of its own; an empty holder hands out null.
    HRESULT CopyTo(I** out) const noexcept
    {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = m_pointer;
        AddRefHeld();
        return S_OK;
    }

    // Gives up the held reference without releasing it.
    I* Detach() noexcept { return std::exchange(m_pointer, nullptr); }

    // Takes over a reference that the caller owns.
    void Attach(I* pointer) noexcept
    {
        Reset();
        m_pointer = pointer;
    }

private:
    void AddRefHeld() const noexcept
    {
        if (m_pointer != nullptr) {
            m_pointer->AddRef();
        }
    }

    I* m_pointer = nullptr;
};

template <class I, class U>
bool operator==(const ComPtr<I>& a, const ComPtr<U>& b) noexcept
{
    return a.Get() == b.Get();
}

template <class I>
bool operator==(const ComPtr<I>& a, std::nullptr_t) noexcept
{
    return a.Get() == nullptr;
}

} // namespace Quillmark
