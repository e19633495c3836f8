/*
 * Puts a small fake in place of the web-browser control by registering a class object for
 * CLSID_WebBrowser. A request for that class reaches the factory, which either refuses or makes a
 * control that answers just enough calls to be embedded. The chosen failure is passed from the
 * registration through the factory to the control, and what happens to the control is written into
 * one shared record. That record is held by reference, so it must outlive the registration and the
 * controls made through it.
 */
#include "FakeBrowserControl.h"

#include <exdisp.h>

namespace QuillmarkTest {

namespace {

// The few parts of an embedded object that creating and activating it reach: IOleObject and
// IPersistStorage. It holds its client site like the real control and releases it when the
// site is cleared.
class FakeControl : public IOleObject, public IPersistStorage {
public:
    FakeControl(BrowserFailure failure, BrowserRecord& record) : m_failure(failure), m_record(record)
    {
        ++m_record.created;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        // IUnknown is answered with the IOleObject base, since COM requires the same IUnknown
        // pointer at every request. IWebBrowser2 is not in the list, so BrowserFailure::WebBrowser
        // needs no branch of its own: the request ends in E_NOINTERFACE.
        if (iid == IID_IUnknown || iid == IID_IOleObject) {
            *object = static_cast<IOleObject*>(this);
        } else if (iid == IID_IPersistStorage || iid == IID_IPersist) {
            *object = static_cast<IPersistStorage*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_references;
        if (left == 0) {
            // Lets go of a site that was never cleared, so the control does not leak it. This path
            // also sets clientSiteCleared in the record.
            SetClientSite(nullptr);
            ++m_record.destroyed;
            delete this;
        }
        // Returns the local copy, because the member no longer exists after delete.
        return left;
    }

    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override
    {
        // The new site is referenced before the old one is released. If the same site is set again
        // and this is its last reference, the count goes 1, 2, 1 instead of reaching 0 in between.
        if (site != nullptr) {
            site->AddRef();
            ++m_record.clientSitesSet;
        } else {
            m_record.clientSiteCleared = true;
        }
        if (m_site != nullptr) {
            // Keeps the count that the site's own Release returns: 0 means that the control held
            // the last reference, a higher number that someone else still holds the site.
            m_record.siteReferencesLeft = m_site->Release();
        }
        m_site = site;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override
    {
        *site = m_site;
        // The caller receives a reference of its own; without a site it gets null and still S_OK.
        if (m_site != nullptr) {
            m_site->AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD option) override
    {
        // Other close options succeed too but are not counted.
        if (option == OLECLOSE_NOSAVE) {
            ++m_record.closedWithoutSaving;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override
    {
        // On success no window is created and no site is called back; the activation is merely
        // reported as done.
        return m_failure == BrowserFailure::DoVerb ? E_FAIL : S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* id) override
    {
        *id = CLSID_WebBrowser;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override
    {
        *status = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override
    {
        *id = CLSID_WebBrowser;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE InitNew(IStorage*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Load(IStorage*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IStorage*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE HandsOffStorage() override { return S_OK; }

private:
    // Private, so that the object can be deleted only through Release.
    virtual ~FakeControl() = default;

    BrowserFailure m_failure;
    BrowserRecord& m_record;
    // Starts at 0, unlike the factory's count; CreateInstance takes the first reference.
    ULONG m_references = 0;
    IOleClientSite* m_site = nullptr;
};

class FakeFactory : public IClassFactory {
public:
    FakeFactory(BrowserFailure failure, BrowserRecord& record) : m_failure(failure), m_record(record) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        *object = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        // Refused before a control exists, so the record's created count stays unchanged.
        if (m_failure == BrowserFailure::Creation) {
            return E_OUTOFMEMORY;
        }
        auto* control = new FakeControl(m_failure, m_record);
        // A temporary reference keeps the control alive during QueryInterface. On success the
        // count goes 1, 2, 1 and the caller owns the rest; for an unsupported interface the
        // Release below brings it to 0 and deletes the control.
        control->AddRef();
        const HRESULT hr = control->QueryInterface(iid, object);
        control->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    virtual ~FakeFactory() = default;

    BrowserFailure m_failure;
    BrowserRecord& m_record;
    // The first reference belongs to the FakeBrowserClass that creates the factory and is given
    // back in its destructor.
    ULONG m_references = 1;
};

} // namespace

FakeBrowserClass::FakeBrowserClass(BrowserFailure failure, BrowserRecord& record)
    : m_factory(new FakeFactory(failure, record))
{
    // Needs COM to be initialised on the calling thread. REGCLS_MULTIPLEUSE lets one registration
    // serve any number of creation requests. If registering fails, the cookie stays 0, which
    // Registered() reports and the destructor checks.
    if (FAILED(CoRegisterClassObject(CLSID_WebBrowser, m_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                     &m_cookie))) {
        m_cookie = 0;
    }
}

FakeBrowserClass::~FakeBrowserClass()
{
    if (m_cookie != 0) {
        // Revoking makes COM drop its reference to the factory, after which the class gives up its
        // own. Controls already made do not refer to the factory and may live on.
        CoRevokeClassObject(m_cookie);
    }
    m_factory->Release();
}

} // namespace QuillmarkTest
