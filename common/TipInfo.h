#pragma once

#include <string>

namespace Quillmark {

// A tip for the top bar's title, the lParam of NotifyTip.
//
// Posted, the tip travels as a copy of the sender's record (PostPayload of
// framework/PostedPayload.h), never as the address of the record, which the sender's next tip
// overwrites: the copy lives until the window it was posted to has handled the message, and
// every window the message is sent on to meanwhile reads it in place. Sent, lParam is the
// sender's own record, valid until the send returns. Either way the receiver copies the fields
// it keeps.
struct TipInfo {
    std::wstring m_text;      // the localised title, a newline and the value
    std::wstring m_imagePath; // the program folder, "Resources\" and the image file
    int m_imageId = 0;        // the PNG resource id of the same image
};

} // namespace Quillmark
