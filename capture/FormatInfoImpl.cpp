/*
 * Holds one capture format: a private copy of a media type, its list of frame intervals and a text
 * for display. Create fills it and hands out the first reference; from then on callers read copies
 * of the media type, and SetFrameRateIndex writes the chosen interval into the kept one, so later
 * copies carry it. FormatBlockAs checks type and length before each access to a format block, for
 * reading sizes as well as for writing the interval.
 */
#include "capture/FormatInfoImpl.h"

#include <cwchar>
#include <new>

#include <amvideo.h>
#include <dvdmedia.h>
#include <uuids.h>

namespace Quillmark {

namespace {

// The format block as a header of type Header when the media type says so and the block is
// long enough for it; null otherwise.
template <class Header>
Header* FormatBlockAs(const AM_MEDIA_TYPE& type, const GUID& formatType)
{
    if (type.formattype != formatType || type.pbFormat == nullptr || type.cbFormat < sizeof(Header)) {
        return nullptr;
    }
    return reinterpret_cast<Header*>(type.pbFormat);
}

const wchar_t* SubtypeLabel(const GUID& subtype)
{
    struct Label {
        const GUID* subtype;
        const wchar_t* text;
    };
    static const Label labels[] = {
        {&MEDIASUBTYPE_RGB32, L"RGB32,"}, {&MEDIASUBTYPE_RGB24, L"RGB24,"},         {&MEDIASUBTYPE_YUY2, L"YUY2,"},
        {&MEDIASUBTYPE_MJPG, L"MJPG,"},   {&MEDIASUBTYPE_IEEE_FLOAT, L"IEEE_FLOAT"}, {&MEDIASUBTYPE_PCM, L"PCM"},
    };
    for (const Label& label : labels) {
        if (subtype == *label.subtype) {
            return label.text;
        }
    }
    // Other subtypes give a bare comma, so a video format with such a subtype reads like ",640 x
    // 480".
    return L",";
}

} // namespace

// The height is passed on with its sign, so a top-down bitmap gives a negative one.
bool VideoFormatSize(const AM_MEDIA_TYPE& type, LONG* width, LONG* height)
{
    if (const auto* info = FormatBlockAs<VIDEOINFOHEADER>(type, FORMAT_VideoInfo)) {
        *width = info->bmiHeader.biWidth;
        *height = info->bmiHeader.biHeight;
        return true;
    }
    if (const auto* info = FormatBlockAs<VIDEOINFOHEADER2>(type, FORMAT_VideoInfo2)) {
        *width = info->bmiHeader.biWidth;
        *height = info->bmiHeader.biHeight;
        return true;
    }
    return false;
}

std::wstring DescribeFormat(const AM_MEDIA_TYPE& type)
{
    std::wstring description = SubtypeLabel(type.subtype);
    LONG width = 0;
    LONG height = 0;
    if (type.majortype == MEDIATYPE_Video && VideoFormatSize(type, &width, &height)) {
        wchar_t size[64];
        // Two ints take at most 11 characters each, so with " x " and the terminator 26 of the 64
        // places are enough.
        std::swprintf(size, 64, L"%d x %d", static_cast<int>(width), static_cast<int>(height));
        description += size;
    }
    return description;
}

FormatInfoImpl* FormatInfoImpl::Create(std::wstring description, const AM_MEDIA_TYPE& type, LONGLONG* intervals,
                                       int intervalCount)
{
    // Owned before anything can fail, so the early returns free the caller's array too.
    std::unique_ptr<LONGLONG, IntervalsDeleter> ownedIntervals(intervals);
    UniqueMediaType copy(CreateMediaType(&type));
    if (!copy) {
        return nullptr;
    }
    auto* format = new (std::nothrow) FormatInfoImpl();
    if (format == nullptr) {
        return nullptr;
    }
    format->m_description = std::move(description);
    format->m_intervals = std::move(ownedIntervals);
    // Without an array the count is forced to 0, so GetFrameRate and SetFrameRateIndex refuse
    // every index before they would read the null array.
    format->m_intervalCount = format->m_intervals ? intervalCount : 0;
    format->m_mediaType = std::move(copy);
    // The result is not needed: without a sized video block nothing is written and both sizes stay
    // 0.
    VideoFormatSize(*format->m_mediaType, &format->m_width, &format->m_height);
    return format;
}

HRESULT STDMETHODCALLTYPE FormatInfoImpl::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    if (iid != __uuidof(IUnknown) && iid != __uuidof(IFormatInfo)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IFormatInfo*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE FormatInfoImpl::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_referenceCount));
}

ULONG STDMETHODCALLTYPE FormatInfoImpl::Release()
{
    // Kept in a local because the member is gone once the object has deleted itself.
    const LONG count = InterlockedDecrement(&m_referenceCount);
    if (count == 0) {
        delete this;
    }
    return static_cast<ULONG>(count);
}

const std::wstring& FormatInfoImpl::GetDescription()
{
    return m_description;
}

HRESULT FormatInfoImpl::GetMediaType(AM_MEDIA_TYPE** out)
{
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = CreateMediaType(m_mediaType.get());
    return S_OK;
}

// An interval of 333,667 gives 29, as the division drops the fraction of 29.97.
HRESULT FormatInfoImpl::GetFrameRate(int index, int* framesPerSecond)
{
    if (framesPerSecond == nullptr) {
        return E_POINTER;
    }
    if (index < 0 || index >= m_intervalCount) {
        return E_INVALIDARG;
    }
    // A camera may list an interval of 0 ("as fast as it can"); it names no rate.
    const LONGLONG interval = m_intervals.get()[index];
    if (interval <= 0) {
        return E_INVALIDARG;
    }
    *framesPerSecond = static_cast<int>(10'000'000LL / interval);
    return S_OK;
}

int FormatInfoImpl::GetCurrentFrameRateIndex()
{
    return m_currentFrameRateIndex;
}

HRESULT FormatInfoImpl::SetFrameRateIndex(int index)
{
    if (index < 0 || index >= m_intervalCount) {
        return E_INVALIDARG;
    }
    m_currentFrameRateIndex = index;
    const LONGLONG interval = m_intervals.get()[index];
    // A format block of neither type keeps its contents; the index is stored all the same and the
    // answer is S_OK.
    if (auto* info = FormatBlockAs<VIDEOINFOHEADER>(*m_mediaType, FORMAT_VideoInfo)) {
        info->AvgTimePerFrame = interval;
    } else if (auto* info2 = FormatBlockAs<VIDEOINFOHEADER2>(*m_mediaType, FORMAT_VideoInfo2)) {
        info2->AvgTimePerFrame = interval;
    }
    return S_OK;
}

} // namespace Quillmark
