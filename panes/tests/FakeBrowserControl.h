#pragma once

#include <ole2.h>

namespace QuillmarkTest {

// How the stand-in for the web-browser control fails, step by step of the site's creation.
enum class BrowserFailure {
    Creation,   // the class cannot make an object
    DoVerb,     // in-place activation fails
    WebBrowser, // the object has no IWebBrowser2
};

// What the stand-in saw of its site.
struct BrowserRecord {
    int created = 0;
    int destroyed = 0;
    int closedWithoutSaving = 0;
    int clientSitesSet = 0;
    bool clientSiteCleared = false;
    // The site's reference count after the stand-in let go of it.
    ULONG siteReferencesLeft = ~0u;
};

// Registers, for the calling thread's apartment and the life of the object, a class object for
// CLSID_WebBrowser that fails as asked, so the About window meets that failure instead of the
// system control.
class FakeBrowserClass {
public:
    FakeBrowserClass(BrowserFailure failure, BrowserRecord& record);
    ~FakeBrowserClass();
    FakeBrowserClass(const FakeBrowserClass&) = delete;
    FakeBrowserClass& operator=(const FakeBrowserClass&) = delete;

    bool Registered() const { return m_cookie != 0; }

private:
    IClassFactory* m_factory = nullptr;
    DWORD m_cookie = 0;
};

} // namespace QuillmarkTest
