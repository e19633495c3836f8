/*
 * Moves records from the posting threads to the owner window by way of a hidden message-only
 * window. Post hands a record over as a message payload; Procedure takes it on the window's
 * thread, runs the check and lets Deliver send it on. The hidden window finds its object through
 * its user data, which is cleared before the window goes, so a message handled after that meets
 * null instead of a dead object.
 */
#include "capture/PlayerNotices.h"

#include <memory>
#include <utility>

#include "framework/PostedPayload.h"

namespace Quillmark {

namespace {

constexpr wchar_t kWindowClass[] = L"QuillmarkPlayerNotices";
constexpr UINT kNoticeMessage = WM_APP;

bool CarriesText(NotifyCode code)
{
    return code == NotifyDuration || code == NotifyVideoHeight || code == NotifyPlaybackTime;
}

} // namespace

PlayerNotices::PlayerNotices(HWND owner, Check check) : m_owner(owner), m_check(std::move(check)) {}

PlayerNotices::~PlayerNotices()
{
    // The exchange leaves null behind, so the window is torn down once, here or in Detach.
    const HWND window = m_window.exchange(nullptr);
    if (window == nullptr) {
        return;
    }
    // Left attached: it reads nothing of this object any more, and goes on its own thread.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    // A window can be destroyed only by the thread that made it; elsewhere WM_CLOSE is posted,
    // which DefWindowProcW turns into DestroyWindow on the right thread.
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        DestroyWindow(window);
    } else {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
}

void PlayerNotices::Attach()
{
    if (m_window.load() != nullptr || m_detached.load()) {
        return;
    }
    // Registered once for the process; a failure is remembered as 0, and later calls then make no
    // window either.
    static const ATOM windowClass = [] {
        WNDCLASSEXW description{};
        description.cbSize = sizeof(description);
        description.lpfnWndProc = &PlayerNotices::Procedure;
        description.hInstance = GetModuleHandleW(nullptr);
        description.lpszClassName = kWindowClass;
        return RegisterClassExW(&description);
    }();
    if (windowClass == 0) {
        return;
    }
    const HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        return;
    }
    // Set before the handle is published, so no record arrives ahead of the pointer.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_window = window;
}

void PlayerNotices::Detach()
{
    m_detached = true;
    const HWND window = m_window.exchange(nullptr);
    if (window != nullptr) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
}

bool PlayerNotices::Post(Notice notice)
{
    const HWND window = m_window.load();
    return window != nullptr && WindowApiHelpers::PostPayload(window, kNoticeMessage, 0, std::move(notice));
}

LRESULT CALLBACK PlayerNotices::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kNoticeMessage) {
        // Taken before the tests, so the record is freed even when it is not delivered.
        const std::unique_ptr<Notice> notice = WindowApiHelpers::TakePostedPayload<Notice>(lParam);
        const auto* self = reinterpret_cast<const PlayerNotices*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (notice && self != nullptr && self->m_check(*notice)) {
            self->Deliver(*notice);
        }
        return 0;
    }
    // Messages still queued for a destroyed window are not dispatched, so their payloads are
    // released here.
    if (message == WM_DESTROY) {
        WindowApiHelpers::ReleasePayloadsPostedTo(window);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void PlayerNotices::Deliver(const Notice& notice) const
{
    if (m_owner == nullptr) {
        return;
    }
    LPARAM lParam = 0;
    if (CarriesText(notice.code)) {
        lParam = reinterpret_cast<LPARAM>(notice.text.c_str());
    } else if (notice.code == NotifyPlaybackPosition) {
        lParam = static_cast<LPARAM>(notice.value);
    } else if (notice.code == NotifyPictureNotShown) {
        lParam = reinterpret_cast<LPARAM>(&notice.path);
    }
    // Sent, not posted: lParam may point into the record, which Procedure frees after this
    // returns.
    SendMessageW(m_owner, WM_COMMAND, MAKEWPARAM(NotifyCommand, notice.code), lParam);
}

} // namespace Quillmark
