#pragma once

#include <ole2.h>

namespace QuillmarkTest {

// Registers, for the calling thread's apartment and the life of the object, a class object for
// the system's HTML engine (CLSID_HTMLDocument), as a system that has one shows it. It makes no
// documents: the tests that use it look at the About window's choice, not at a drawn page.
//
// Threads: the thread that made it.
class FakeHtmlEngine : public IClassFactory {
public:
    FakeHtmlEngine();
    ~FakeHtmlEngine();
    FakeHtmlEngine(const FakeHtmlEngine&) = delete;
    FakeHtmlEngine& operator=(const FakeHtmlEngine&) = delete;

    bool Registered() const { return m_cookie != 0; }

    // The object lives on the test's stack: the counts only answer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    DWORD m_cookie = 0;
};

} // namespace QuillmarkTest
