#pragma once

#include <string>

namespace Quillmark {

// A tip for the top bar's title, posted with NotifyTip as the address of the sender's record.
// The sender keeps the record alive and overwrites it with its next tip; the receiver copies
// it when the message arrives.
struct TipInfo {
    std::wstring m_text;      // the localised title, a newline and the value
    std::wstring m_imagePath; // the program folder, "Resources\" and the image file
    int m_imageId = 0;        // the PNG resource id of the same image
};

} // namespace Quillmark
