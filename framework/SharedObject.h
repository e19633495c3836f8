#pragma once

#include <atomic>
#include <new>
#include <utility>

#include "framework/ComPtr.h"
#include "framework/IInitializable.h"

namespace Quillmark {

// The ordered interface list of a class wrapped by SharedObject, declared by the class as
//     using Interfaces = InterfaceList<IFirst, ISecond, ...>;
// Each entry answers its own identifier and IUnknown, so IUnknown is answered by the first
// entry. An entry is answered by the one base sub-object of that interface type.
template <class... Interfaces>
struct InterfaceList {
    static_assert(sizeof...(Interfaces) > 0, "a shared object answers at least one interface");
};

// Wraps a finished class T with a reference count and QueryInterface over T's interface list.
// Create is the only way such an object comes into existence: construction, then
// IInitializable::Initialize when T answers it.
//
// Threads: the count is changed with atomic operations, so any thread may take or drop a
// reference; QueryInterface reads only the constant list. Create runs on the calling thread.
template <class T>
class SharedObject final : public T {
public:
    template <class I, class... Args>
    static HRESULT Create(I** object, Args&&... args)
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        auto* created = new (std::nothrow) SharedObject(std::forward<Args>(args)...);
        if (created == nullptr) {
            return E_FAIL;
        }
        ComPtr<I> held(static_cast<I*>(created));
        return InitializeAndHandOut(held, object);
    }

    // Runs Initialize when the object answers IInitializable and hands the object out unless
    // that failed. A success code other than S_OK from Initialize is not passed on. On failure
    // the caller's pointer stays null, and the object dies with the caller's last reference.
    template <class I>
    static HRESULT InitializeAndHandOut(const ComPtr<I>& held, I** object)
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        HRESULT hr = S_OK;
        ComPtr<IInitializable> initializable;
        if (SUCCEEDED(held->QueryInterface(IID_PPV_ARGS(&initializable)))) {
            hr = initializable->Initialize();
        }
        if (SUCCEEDED(hr)) {
            hr = held.CopyTo(object);
        }
        return hr;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) noexcept override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        return Find(iid, object, typename T::Interfaces{}) ? S_OK : E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() noexcept override
    {
        return static_cast<ULONG>(m_referenceCount.fetch_add(1) + 1);
    }

    ULONG STDMETHODCALLTYPE Release() noexcept override
    {
        const long count = m_referenceCount.fetch_sub(1) - 1;
        if (count == 0) {
            delete this;
        }
        return static_cast<ULONG>(count);
    }

private:
    template <class... Args>
    explicit SharedObject(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }

    template <class First, class... Rest>
    bool Find(REFIID iid, void** object, InterfaceList<First, Rest...>) noexcept
    {
        if (iid == __uuidof(First) || iid == __uuidof(IUnknown)) {
            return Answer<First>(object);
        }
        return ((iid == __uuidof(Rest) && Answer<Rest>(object)) || ...);
    }

    template <class I>
    bool Answer(void** object) noexcept
    {
        I* answer = static_cast<I*>(this);
        answer->AddRef();
        *object = answer;
        return true;
    }

    std::atomic<long> m_referenceCount{0};
};

} // namespace Quillmark
