/*
 * Builds the path of the Resources folder and measures image frames with a WIC factory that the
 * caller supplies and must keep alive during the call.
 */
#include "ProgramPictures.h"

#include "common/AppDirectory.h"
#include "framework/ComPtr.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;

std::wstring ProgramResources()
{
    return Quillmark::GetAppDirectory() + L"Resources\\";
}

std::vector<SIZE> FrameSizes(IWICImagingFactory* wic, const std::wstring& path)
{
    std::vector<SIZE> sizes;
    ComPtr<IWICBitmapDecoder> decoder;
    UINT count = 0;
    if (FAILED(wic->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, &decoder)) ||
        FAILED(decoder->GetFrameCount(&count))) {
        return sizes;
    }
    for (UINT i = 0; i < count; ++i) {
        ComPtr<IWICBitmapFrameDecode> frame;
        UINT width = 0;
        UINT height = 0;
        // A frame that fails is skipped, so the result can be shorter than the frame count and
        // later sizes move up.
        if (SUCCEEDED(decoder->GetFrame(i, &frame)) && SUCCEEDED(frame->GetSize(&width, &height))) {
            sizes.push_back({static_cast<LONG>(width), static_cast<LONG>(height)});
        }
    }
    return sizes;
}

std::string Narrow(const std::wstring& text)
{
    // Each wide character is converted to one char, so only ASCII text is sure to come through
    // unchanged.
    return std::string(text.begin(), text.end());
}

} // namespace QuillmarkTest
