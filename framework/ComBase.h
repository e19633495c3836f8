#pragma once

#include <windows.h>

#include <unknwn.h>

namespace Quillmark {

// Compile-time interface lists for ComBase. QueryInterface walks a list front to back:
//   QiList<I, Rest>      answers the identifier of interface I with the object,
//   QiListSelf<C, Rest>  answers the identifier of class C itself with the object,
//   QiListNil            ends the list and answers nothing.
// IUnknown is answered only where a list names it.
struct QiListNil {
    template <class Object>
    static void* Find(Object*, REFIID) noexcept
    {
        return nullptr;
    }
};

template <class I, class Rest>
struct QiList {
    using Interface = I;
    using Next = Rest;

    template <class Object>
    static void* Find(Object* object, REFIID iid) noexcept
    {
        if (iid == __uuidof(I)) {
            return static_cast<I*>(object);
        }
        return Rest::Find(object, iid);
    }
};

template <class C, class Rest>
struct QiListSelf {
    using Next = Rest;

    template <class Object>
    static void* Find(Object* object, REFIID iid) noexcept
    {
        if (iid == __uuidof(C)) {
            return static_cast<C*>(object);
        }
        return Rest::Find(object, iid);
    }
};

namespace Detail {

// Inherits every interface that a list names with QiList; class identifiers (QiListSelf)
// name the derived class itself and add no base.
template <class L>
struct QiInterfaces;

template <>
struct QiInterfaces<QiListNil> {};

template <class I, class Rest>
struct QiInterfaces<QiList<I, Rest>> : public I, public QiInterfaces<Rest> {};

template <class C, class Rest>
struct QiInterfaces<QiListSelf<C, Rest>> : public QiInterfaces<Rest> {};

} // namespace Detail

// Reference counting and QueryInterface for objects handed to Direct2D and DirectWrite
// (drawing effects, text renderers, the text editor). Such objects are made with new and given
// straight to a ComPtr, which takes the first reference, or to the platform.
//
// Threads: the count is changed with interlocked operations, so any thread may take or drop
// a reference; QueryInterface reads only the constant list.
template <class L>
class ComBase : public Detail::QiInterfaces<L> {
public:
    ComBase() = default;
    ComBase(const ComBase&) = delete;
    ComBase& operator=(const ComBase&) = delete;
    virtual ~ComBase() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) noexcept override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = L::Find(this, iid);
        if (*object == nullptr) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() noexcept override
    {
        return static_cast<ULONG>(InterlockedIncrement(&m_referenceCount));
    }

    ULONG STDMETHODCALLTYPE Release() noexcept override
    {
        const LONG count = InterlockedDecrement(&m_referenceCount);
        if (count == 0) {
            delete this;
        }
        return static_cast<ULONG>(count);
    }

private:
    LONG m_referenceCount = 0;
};

} // namespace Quillmark
