/*
 * Registers a COM class object on construction and revokes it on destruction; in between, the
 * class can be found but creating an instance fails.
 */
#include "FakeHtmlEngine.h"

namespace QuillmarkTest {

namespace {

// CLSID_HTMLDocument.
constexpr CLSID kHtmlDocumentClass = {0x25336920, 0x03f9, 0x11cf, {0x8f, 0xd0, 0x00, 0xaa, 0x00, 0x68, 0x6f, 0x13}};

} // namespace

FakeHtmlEngine::FakeHtmlEngine()
{
    if (FAILED(CoRegisterClassObject(kHtmlDocumentClass, this, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie))) {
        // Zero marks a failed registration, so the destructor revokes nothing.
        m_cookie = 0;
    }
}

FakeHtmlEngine::~FakeHtmlEngine()
{
    if (m_cookie != 0) {
        CoRevokeClassObject(m_cookie);
    }
}

HRESULT FakeHtmlEngine::QueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        // Handed out without AddRef, because Release never destroys this object.
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT FakeHtmlEngine::CreateInstance(IUnknown*, REFIID, void** object)
{
    *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

} // namespace QuillmarkTest
