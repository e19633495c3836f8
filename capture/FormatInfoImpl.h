#pragma once

#include <memory>
#include <string>

#include <windows.h>

#include <strmif.h>

#include "capture/IFormatInfo.h"
#include "capture/MediaTypes.h"

namespace Quillmark {

// Width and height of a video format block: the bitmap header of a VIDEOINFOHEADER (format
// type FORMAT_VideoInfo, at least 88 bytes) or of a VIDEOINFOHEADER2 (FORMAT_VideoInfo2, at
// least 112 bytes). False, with nothing written, for any other or shorter block: nothing is
// read past cbFormat.
bool VideoFormatSize(const AM_MEDIA_TYPE& type, LONG* width, LONG* height);

// A label chosen by the subtype ("MJPG,", "YUY2,", "PCM", ...) followed, for a video type with
// a sized format block, by its width and height as "%d x %d".
std::wstring DescribeFormat(const AM_MEDIA_TYPE& type);

// One capture format of a listed camera (IFormatInfo). Reference-counted; starts with one
// reference.
//
// Threads: the camera list's (user-interface thread and the preview pane's start-up thread,
// never at once); only the count is interlocked.
class FormatInfoImpl final : public IFormatInfo {
public:
    // Takes over intervals (an array of CoTaskMemAlloc, as IAMVideoControl::GetFrameRateList
    // hands it out; null with count 0 when the query failed). Null when memory runs out.
    static FormatInfoImpl* Create(std::wstring description, const AM_MEDIA_TYPE& type, LONGLONG* intervals,
                                  int intervalCount);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    const std::wstring& GetDescription() override;
    HRESULT GetMediaType(AM_MEDIA_TYPE** out) override;
    HRESULT GetFrameRate(int index, int* framesPerSecond) override;
    int GetCurrentFrameRateIndex() override;
    HRESULT SetFrameRateIndex(int index) override;

    // The size of the kept media type, for the sort of a camera's formats.
    LONG Width() const { return m_width; }
    LONG Height() const { return m_height; }

private:
    struct IntervalsDeleter {
        void operator()(LONGLONG* intervals) const noexcept { CoTaskMemFree(intervals); }
    };

    FormatInfoImpl() = default;
    ~FormatInfoImpl() = default;

    LONG m_referenceCount = 1;
    int m_currentFrameRateIndex = 0;
    std::wstring m_description;
    std::unique_ptr<LONGLONG, IntervalsDeleter> m_intervals;
    int m_intervalCount = 0;
    UniqueMediaType m_mediaType;
    LONG m_width = 0;
    LONG m_height = 0;
};

} // namespace Quillmark
