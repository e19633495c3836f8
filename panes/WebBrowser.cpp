/*
 * Hosts the system's web browser control inside a parent window, acting as the site and storage
 * that OLE asks of a container. The constructor creates and activates the control, and during that
 * activation the control calls back into OnInPlaceActivate, which obtains the in-place interface
 * that sizing and the window lookup rely on. Positions go in through SetRect, and the control
 * reads them back through GetWindowContext. If creation fails the object still exists, and its
 * navigation calls do nothing while there is no browser interface. The destructor closes the
 * control and detaches it from the site before its interfaces are released.
 */
#include "panes/WebBrowser.h"

#include <new>

namespace Quillmark {

namespace {

// The screen's dots per inch, read once for the process: the control's extent is given in
// HIMETRIC units (hundredths of a millimetre).
int ScreenDpi(int axis)
{
    // The lambda runs on the first call only; both axes are read together so that one screen
    // device context serves for both.
    static const auto dpi = [] {
        HDC screen = GetDC(nullptr);
        const std::pair<int, int> values{GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY)};
        ReleaseDC(nullptr, screen);
        return values;
    }();
    return axis == LOGPIXELSX ? dpi.first : dpi.second;
}

constexpr int kHimetricPerInch = 2540;

void ShowCreationError(const wchar_t* text)
{
    MessageBoxW(nullptr, text, L"Error", MB_ICONERROR);
}

// A BSTR freed at the end of its scope.
class BString {
public:
    explicit BString(const wchar_t* text) : m_text(SysAllocString(text)) {}
    ~BString() { SysFreeString(m_text); }
    BString(const BString&) = delete;
    BString& operator=(const BString&) = delete;
    BSTR Get() const { return m_text; }

private:
    BSTR m_text;
};

} // namespace

// Null is returned only when memory runs out. A control that could not be created shows a message
// box and still yields an object.
std::unique_ptr<WebBrowser> WebBrowser::Create(HWND parent)
{
    return std::unique_ptr<WebBrowser>(new (std::nothrow) WebBrowser(parent));
}

WebBrowser::WebBrowser(HWND parent) : m_parent(parent)
{
    if (CreateBrowserControl()) {
        // The window is already known here, because DoVerb has run OnInPlaceActivate by the time
        // CreateBrowserControl returns true.
        ShowWindow(GetControlWindow(), SW_SHOW);
        Navigate(L"about:blank");
    }
}

WebBrowser::~WebBrowser()
{
    if (!m_oleObject) {
        return;
    }
    // The control holds the site; it must let go of it before the site goes.
    m_oleObject->Close(OLECLOSE_NOSAVE);
    m_oleObject->SetClientSite(nullptr);
    // Undoes the lock taken in OnInPlaceActivate; the flag keeps the two calls paired when
    // activation never happened.
    if (m_runningLocked) {
        OleLockRunning(m_oleObject.Get(), FALSE, FALSE);
    }
    m_inPlaceObject = nullptr;
    m_webBrowser = nullptr;
    m_oleObject = nullptr;
}

bool WebBrowser::CreateBrowserControl()
{
    // This object serves as both client site and storage. The storage is there because OleCreate
    // requires one; almost all of its methods answer E_NOTIMPL.
    if (FAILED(OleCreate(CLSID_WebBrowser, IID_IOleObject, OLERENDER_DRAW, nullptr,
                         static_cast<IOleClientSite*>(this), static_cast<IStorage*>(this),
                         reinterpret_cast<void**>(&m_oleObject)))) {
        ShowCreationError(L"Cannot create oleObject CLSID_WebBrowser");
        return false;
    }
    m_oleObject->SetClientSite(static_cast<IOleClientSite*>(this));
    // Marks the object as embedded in a container, so that it does not stay running as if a user
    // had opened it by itself.
    OleSetContainedObject(m_oleObject.Get(), TRUE);

    // Only a starting rectangle; SetRect supplies the real one.
    RECT position{-300, -300, 300, 300};
    // Before this returns, the control calls CanInPlaceActivate, GetWindowContext and
    // OnInPlaceActivate on this object, so these must work while the constructor is still running.
    if (FAILED(m_oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), -1,
                                   m_parent, &position))) {
        ShowCreationError(L"oleObject->DoVerb() failed");
        return false;
    }
    if (FAILED(m_oleObject->QueryInterface(IID_PPV_ARGS(&m_webBrowser)))) {
        ShowCreationError(L"oleObject->QueryInterface(&webBrowser2) failed");
        return false;
    }
    return true;
}

void WebBrowser::SetRect(const RECT& rect)
{
    // Kept even without a control or before activation, since OnInPlaceActivate and
    // GetWindowContext hand it on later.
    m_rect = rect;
    if (!m_oleObject) {
        return;
    }
    const int dpiX = ScreenDpi(LOGPIXELSX);
    const int dpiY = ScreenDpi(LOGPIXELSY);
    // Pixels to HIMETRIC: at 96 dots per inch, 960 pixels become 2540 * 960 / 96 = 25400, which is
    // ten inches. MulDiv rounds and uses a 64-bit product, so large coordinates don't overflow on
    // the way.
    const int left = MulDiv(kHimetricPerInch, rect.left, dpiX);
    const int top = MulDiv(kHimetricPerInch, rect.top, dpiY);
    const int right = MulDiv(kHimetricPerInch, rect.right, dpiX);
    const int bottom = MulDiv(kHimetricPerInch, rect.bottom, dpiY);
    SIZEL extent{right - left, bottom - top};
    m_oleObject->SetExtent(DVASPECT_CONTENT, &extent);
    // SetExtent takes a size in HIMETRIC, while SetObjectRects takes the position in pixels of the
    // parent window; the control needs both.
    if (m_inPlaceObject) {
        m_inPlaceObject->SetObjectRects(&m_rect, &m_rect);
    }
}

HWND WebBrowser::GetControlWindow()
{
    // Asked for once and then remembered; OnInPlaceDeactivate clears it, so a new activation looks
    // it up again.
    if (m_controlWindow == nullptr && m_inPlaceObject) {
        m_inPlaceObject->GetWindow(&m_controlWindow);
    }
    return m_controlWindow;
}

void WebBrowser::Navigate(const wchar_t* address)
{
    if (!m_webBrowser) {
        return;
    }
    const BString url(address);
    VARIANT flags;
    VariantInit(&flags);
    flags.vt = VT_UINT;
    // Keeps the page out of the browser's history list.
    flags.uintVal = navNoHistory;
    // An empty VARIANT stands for an omitted argument: target frame, post data and headers.
    VARIANT none;
    VariantInit(&none);
    m_webBrowser->Navigate(url.Get(), &flags, &none, &none, &none);
}

void WebBrowser::GoBack()
{
    if (m_webBrowser) {
        m_webBrowser->GoBack();
    }
}

void WebBrowser::GoForward()
{
    if (m_webBrowser) {
        m_webBrowser->GoForward();
    }
}

void WebBrowser::Refresh()
{
    if (m_webBrowser) {
        m_webBrowser->Refresh();
    }
}

HRESULT WebBrowser::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    // Several base interfaces derive from IUnknown, so the cast names one of them. Using the same
    // one each time keeps the object's COM identity stable.
    if (iid == IID_IUnknown) {
        *object = static_cast<IOleClientSite*>(this);
    } else if (iid == IID_IOleInPlaceSite) {
        *object = static_cast<IOleInPlaceSite*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG WebBrowser::AddRef()
{
    return ++m_referenceCount;
}

ULONG WebBrowser::Release()
{
    // Reaching zero deletes nothing: the unique_ptr from Create owns the object, and the count
    // exists only to satisfy COM.
    return --m_referenceCount;
}

HRESULT WebBrowser::SaveObject()
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::GetMoniker(DWORD assign, DWORD which, IMoniker** moniker)
{
    if (moniker != nullptr) {
        *moniker = nullptr;
    }
    // E_FAIL answers just the request for an existing container moniker; other combinations get
    // E_NOTIMPL.
    return assign == OLEGETMONIKER_ONLYIFTHERE && which == OLEWHICHMK_CONTAINER ? E_FAIL : E_NOTIMPL;
}

HRESULT WebBrowser::GetContainer(IOleContainer** container)
{
    if (container != nullptr) {
        *container = nullptr;
    }
    return E_NOINTERFACE;
}

HRESULT WebBrowser::ShowObject()
{
    return S_OK;
}

HRESULT WebBrowser::OnShowWindow(BOOL)
{
    return S_OK;
}

HRESULT WebBrowser::RequestNewObjectLayout()
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::GetWindow(HWND* window)
{
    if (window == nullptr) {
        return E_POINTER;
    }
    *window = m_parent;
    return S_OK;
}

HRESULT WebBrowser::ContextSensitiveHelp(BOOL)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::CanInPlaceActivate()
{
    // S_OK gives the control leave to activate in place; a refusal would stop the activation.
    return S_OK;
}

HRESULT WebBrowser::OnInPlaceActivate()
{
    // The flag prevents a second lock when the control is activated again, as the destructor
    // unlocks only once.
    if (!m_runningLocked) {
        OleLockRunning(m_oleObject.Get(), TRUE, FALSE);
        m_runningLocked = true;
    }
    m_oleObject->QueryInterface(IID_PPV_ARGS(&m_inPlaceObject));
    if (m_inPlaceObject) {
        // Applies a rectangle that SetRect may have stored before the in-place interface was
        // there.
        m_inPlaceObject->SetObjectRects(&m_rect, &m_rect);
    }
    return S_OK;
}

HRESULT WebBrowser::OnUIActivate()
{
    return S_OK;
}

HRESULT WebBrowser::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position,
                                     RECT* clip, OLEINPLACEFRAMEINFO* frameInfo)
{
    // The five pointers are checked before the first write, so a failed call leaves no half-filled
    // answer.
    if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr || frameInfo == nullptr) {
        return E_POINTER;
    }
    *frame = nullptr;
    *document = nullptr;
    *position = m_rect;
    *clip = m_rect;
    frameInfo->fMDIApp = FALSE;
    // The parent acts as the frame, with no menus or tool space to negotiate, so both interface
    // pointers stay null and the accelerator table is empty.
    frameInfo->hwndFrame = m_parent;
    frameInfo->haccel = nullptr;
    frameInfo->cAccelEntries = 0;
    return S_OK;
}

HRESULT WebBrowser::Scroll(SIZE)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::OnUIDeactivate(BOOL)
{
    return S_OK;
}

HRESULT WebBrowser::OnInPlaceDeactivate()
{
    // Both belong to the activation that has ended. Until the next one, SetRect passes on only the
    // extent and GetControlWindow returns null.
    m_inPlaceObject = nullptr;
    m_controlWindow = nullptr;
    return S_OK;
}

HRESULT WebBrowser::DiscardUndoState()
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::DeactivateAndUndo()
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::OnPosRectChange(const RECT*)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::CreateStream(const OLECHAR*, DWORD, DWORD, DWORD, IStream**)
{
    // From here on are the IStorage methods. Nothing is saved, so they refuse and leave their
    // output arguments untouched.
    return E_NOTIMPL;
}

HRESULT WebBrowser::OpenStream(const OLECHAR*, void*, DWORD, DWORD, IStream**)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD, IStorage**)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::OpenStorage(const OLECHAR*, IStorage*, DWORD, SNB, DWORD, IStorage**)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::CopyTo(DWORD, const IID*, SNB, IStorage*)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::Commit(DWORD)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::Revert()
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::DestroyElement(const OLECHAR*)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::RenameElement(const OLECHAR*, const OLECHAR*)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*, const FILETIME*)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::SetClass(REFCLSID)
{
    // The one storage call that is accepted: it reports success and records nothing.
    return S_OK;
}

HRESULT WebBrowser::SetStateBits(DWORD, DWORD)
{
    return E_NOTIMPL;
}

HRESULT WebBrowser::Stat(STATSTG*, DWORD)
{
    return E_NOTIMPL;
}

} // namespace Quillmark
