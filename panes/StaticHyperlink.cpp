/*
 * Makes a static control look and act like a link by subclassing it and its parent. What each
 * window needs later, its former procedure and for the static also two fonts and a marker, is kept
 * in window properties, so there are no globals and several links can share one parent. The
 * static's procedure handles the cursor and the hover font, and the parent's colours the text of
 * marked statics. Both pass on what they don't answer themselves and undo their changes at
 * WM_DESTROY.
 */
#include "panes/StaticHyperlink.h"

#include <initializer_list>

#include <windowsx.h>

namespace Quillmark {

namespace {

constexpr wchar_t kOriginalProc[] = L"_Hyperlink_Original_Proc_";
constexpr wchar_t kOriginalFont[] = L"_Hyperlink_Original_Font_";
constexpr wchar_t kUnderlineFont[] = L"_Hyperlink_Underline_Font_";
constexpr wchar_t kFromStatic[] = L"_Hyperlink_From_Static_";
constexpr COLORREF kLinkColor = RGB(0, 0, 192);

WNDPROC StoredProc(HWND window)
{
    return reinterpret_cast<WNDPROC>(GetPropW(window, kOriginalProc));
}

WNDPROC Subclass(HWND window, WNDPROC procedure)
{
    return reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

void ShowFont(HWND staticControl, const wchar_t* property)
{
    // WM_SETFONT is told not to redraw; the invalidation repaints the text with the next WM_PAINT
    // instead.
    SendMessageW(staticControl, WM_SETFONT, reinterpret_cast<WPARAM>(GetPropW(staticControl, property)), FALSE);
    InvalidateRect(staticControl, nullptr, FALSE);
}

} // namespace

BOOL MakeStaticHyperlink(HWND staticControl)
{
    HWND parent = GetParent(staticControl);
    // A parent that already has a link is left alone. Subclassing it again would store
    // HyperlinkParentProc as its own original, and each message would then call itself without
    // end.
    if (parent != nullptr &&
        reinterpret_cast<WNDPROC>(GetWindowLongPtrW(parent, GWLP_WNDPROC)) != HyperlinkParentProc) {
        SetPropW(parent, kOriginalProc, reinterpret_cast<HANDLE>(Subclass(parent, HyperlinkParentProc)));
    }

    // Without SS_NOTIFY a static is transparent to the mouse, so neither the hover and cursor
    // messages nor the clicks would arrive.
    SetWindowLongPtrW(staticControl, GWL_STYLE, GetWindowLongPtrW(staticControl, GWL_STYLE) | SS_NOTIFY);
    SetPropW(staticControl, kOriginalProc, reinterpret_cast<HANDLE>(Subclass(staticControl, HyperlinkStaticProc)));

    auto originalFont = reinterpret_cast<HFONT>(SendMessageW(staticControl, WM_GETFONT, 0, 0));
    SetPropW(staticControl, kOriginalFont, originalFont);
    LOGFONTW font{};
    // A null answer to WM_GETFONT means that the control draws with the system font, so the
    // underlined copy is made from that.
    GetObjectW(originalFont != nullptr ? static_cast<HGDIOBJ>(originalFont) : GetStockObject(SYSTEM_FONT),
               sizeof(font), &font);
    font.lfUnderline = TRUE;
    SetPropW(staticControl, kUnderlineFont, CreateFontIndirectW(&font));
    // Only a non-null value matters: the parent's procedure tests whether the property exists.
    SetPropW(staticControl, kFromStatic, reinterpret_cast<HANDLE>(1));
    return TRUE;
}

BOOL MakeDialogItemHyperlink(HWND dialog, int itemId)
{
    HWND item = GetDlgItem(dialog, itemId);
    return item != nullptr ? MakeStaticHyperlink(item) : FALSE;
}

LRESULT CALLBACK HyperlinkParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read before the switch, because WM_DESTROY removes the property and the call at the end
    // still needs the procedure.
    const WNDPROC original = StoredProc(window);
    switch (message) {
    case WM_DESTROY:
        Subclass(window, original);
        RemovePropW(window, kOriginalProc);
        break;
    case WM_CTLCOLORSTATIC:
        if (GetPropW(reinterpret_cast<HWND>(lParam), kFromStatic) != nullptr) {
            // The original procedure goes first, since it may set a text colour of its own; the
            // link's colour then wins, and the original's background brush is kept.
            const LRESULT brush = CallWindowProcW(original, window, message, wParam, lParam);
            SetTextColor(reinterpret_cast<HDC>(wParam), kLinkColor);
            return brush;
        }
        break;
    default:
        break;
    }
    return CallWindowProcW(original, window, message, wParam, lParam);
}

LRESULT CALLBACK HyperlinkStaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const WNDPROC original = StoredProc(window);
    switch (message) {
    case WM_DESTROY: {
        Subclass(window, original);
        // The static gets its first font back before the underlined one is deleted, so it never
        // holds a deleted font.
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(GetPropW(window, kOriginalFont)), FALSE);
        DeleteObject(static_cast<HGDIOBJ>(GetPropW(window, kUnderlineFont)));
        for (const wchar_t* property : {kOriginalProc, kOriginalFont, kUnderlineFont, kFromStatic}) {
            RemovePropW(window, property);
        }
        break;
    }
    case WM_SETCURSOR: {
        HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
        SetCursor(hand != nullptr ? hand : LoadCursorW(nullptr, IDC_ARROW));
        return TRUE;
    }
    case WM_MOUSEMOVE:
        // Not holding the capture means that the pointer has just come in. Taking it makes moves
        // outside the control arrive here too, which is how leaving is noticed.
        if (GetCapture() != window) {
            ShowFont(window, kUnderlineFont);
            SetCapture(window);
        } else {
            RECT bounds{};
            GetWindowRect(window, &bounds);
            // Under capture the coordinates can be negative: five pixels left of the control gives
            // x = -5. The GET_X_LPARAM macros keep the sign, where LOWORD would give 65531.
            POINT pointer{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(window, &pointer);
            if (!PtInRect(&bounds, pointer)) {
                ShowFont(window, kOriginalFont);
                ReleaseCapture();
            }
        }
        break;
    default:
        break;
    }
    return CallWindowProcW(original, window, message, wParam, lParam);
}

} // namespace Quillmark
