/*
 * Encodes pictures into image files and decodes them through the Windows Imaging Component,
 * choosing the container by file extension. WriteImageFile encodes straight into the file at a
 * given path, while WriteTimeStampedImageFile encodes in memory, claims an unused name and then
 * writes the bytes through the handle that claimed it. Both share EncodeInto and delete their file
 * when writing its contents fails. DecodePicture goes the other way and returns a bitmap that no
 * longer depends on its file. The functions keep no state between calls.
 */
#include "canvas/ImageFiles.h"

#include <cwchar>
#include <cwctype>
#include <utility>
#include <vector>

#include "common/UniqueHandle.h"
#include "framework/ComPtr.h"

namespace Quillmark::ImageFiles {

namespace {

// Far more snapshots than anyone takes in one second.
constexpr unsigned kMostSerials = 1000;

std::wstring LowerCaseExtension(const std::wstring& path)
{
    // The search covers the whole path, so a dot in a folder name counts when the file name has
    // none; the result then matches no container and the picture is written as BMP.
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) {
        return {};
    }
    std::wstring extension = path.substr(dot);
    for (wchar_t& character : extension) {
        character = static_cast<wchar_t>(std::towlower(character));
    }
    return extension;
}

// One frame of the picture in the container, written to the stream.
HRESULT EncodeInto(IWICImagingFactory* factory, IWICStream* stream, IWICBitmapSource* picture, const GUID& container,
                   UINT width, UINT height)
{
    ComPtr<IWICBitmapEncoder> encoder;
    HRESULT hr = factory->CreateEncoder(container, nullptr, &encoder);
    if (SUCCEEDED(hr)) {
        hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
    }
    ComPtr<IWICBitmapFrameEncode> frame;
    if (SUCCEEDED(hr)) {
        hr = encoder->CreateNewFrame(&frame, nullptr);
    }
    if (SUCCEEDED(hr)) {
        hr = frame->Initialize(nullptr);
    }
    if (SUCCEEDED(hr)) {
        hr = frame->SetSize(width, height);
    }
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppPBGRA;
    if (SUCCEEDED(hr)) {
        // The format goes both ways: it carries the wish in and comes back as what the encoder
        // will really write, which decides whether a converter is needed.
        hr = frame->SetPixelFormat(&format);
    }
    // Encoders answer with the nearest format they can write (JPEG: 24-bit BGR, PNG: straight
    // alpha); the pixels are brought into that format rather than left to the encoder.
    ComPtr<IWICBitmapSource> source(picture);
    if (SUCCEEDED(hr) && format != GUID_WICPixelFormat32bppPBGRA) {
        ComPtr<IWICFormatConverter> converter;
        hr = factory->CreateFormatConverter(&converter);
        if (SUCCEEDED(hr)) {
            hr = converter->Initialize(picture, format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeCustom);
        }
        if (SUCCEEDED(hr)) {
            source = converter;
        }
    }
    if (SUCCEEDED(hr)) {
        hr = frame->WriteSource(source.Get(), nullptr);
    }
    if (SUCCEEDED(hr)) {
        // The frame has to be committed before the encoder, whose own commit finishes the
        // container.
        hr = frame->Commit();
    }
    if (SUCCEEDED(hr)) {
        hr = encoder->Commit();
    }
    return hr;
}

// Makes the new, empty file of the first free time-stamped name and keeps it open for writing,
// shared with no one: until the handle closes, no other program can open what it will hold.
HRESULT ClaimTimeStampedFile(const std::wstring& folder, const SYSTEMTIME& time, const wchar_t* extension,
                             std::wstring* fileName, KernelHandle* file)
{
    // Serial 0 gives the plain name and 1 to 999 give numbered ones; with all 1000 taken the
    // result is ERROR_FILE_EXISTS.
    for (unsigned serial = 0; serial < kMostSerials; ++serial) {
        const std::wstring name = TimeStampedFileName(time, serial, extension);
        // CREATE_NEW claims the name in one step, so a name is never handed out twice.
        KernelHandle claimed(CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        if (claimed) {
            *fileName = name;
            *file = std::move(claimed);
            return S_OK;
        }
        const DWORD error = GetLastError();
        // Only a taken name is worth another try. A missing folder or denied access would meet the
        // next name as well, so that error is returned at once.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return HRESULT_FROM_WIN32(error);
        }
    }
    return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
}

// The picture encoded in the container, in memory.
HRESULT EncodeInMemory(IWICImagingFactory* factory, IWICBitmapSource* picture, const GUID& container, UINT width,
                       UINT height, std::vector<BYTE>* bytes)
{
    ComPtr<IStream> memory;
    // With a null handle the stream allocates its own memory, and TRUE makes it free that memory
    // on its last release.
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &memory);
    ComPtr<IWICStream> stream;
    if (SUCCEEDED(hr)) {
        hr = factory->CreateStream(&stream);
    }
    if (SUCCEEDED(hr)) {
        hr = stream->InitializeFromIStream(memory.Get());
    }
    if (SUCCEEDED(hr)) {
        hr = EncodeInto(factory, stream.Get(), picture, container, width, height);
    }
    STATSTG status{};
    if (SUCCEEDED(hr)) {
        // The stream's size is the number of encoded bytes. STATFLAG_NONAME leaves out the name,
        // which would otherwise have to be freed here.
        hr = memory->Stat(&status, STATFLAG_NONAME);
    }
    if (SUCCEEDED(hr)) {
        // Read starts at the current position, which encoding has moved, so the stream is wound
        // back first.
        hr = memory->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    }
    ULONG read = 0;
    if (SUCCEEDED(hr)) {
        bytes->resize(static_cast<size_t>(status.cbSize.QuadPart));
        hr = memory->Read(bytes->data(), static_cast<ULONG>(bytes->size()), &read);
    }
    // A read may succeed with fewer bytes than asked for; a cut-off picture counts as a failure.
    if (SUCCEEDED(hr) && read != bytes->size()) {
        hr = E_FAIL;
    }
    return hr;
}

} // namespace

GUID ContainerFormatForPath(const std::wstring& path)
{
    struct Container {
        const wchar_t* extension;
        const GUID* format;
    };
    static const Container kContainers[] = {
        {L".jpg", &GUID_ContainerFormatJpeg},  {L".jpeg", &GUID_ContainerFormatJpeg},
        {L".jpe", &GUID_ContainerFormatJpeg},  {L".jfif", &GUID_ContainerFormatJpeg},
        {L".tif", &GUID_ContainerFormatTiff},  {L".tiff", &GUID_ContainerFormatTiff},
        {L".gif", &GUID_ContainerFormatGif},   {L".png", &GUID_ContainerFormatPng},
        {L".wmp", &GUID_ContainerFormatWmp},
    };
    // "Photo.JPEG" becomes ".jpeg" and gives JPEG. A bare ".png" works too, which
    // WriteTimeStampedImageFile relies on when it passes only its extension. ".bmp", an unknown
    // extension or none falls through to BMP.
    const std::wstring extension = LowerCaseExtension(path);
    for (const Container& container : kContainers) {
        if (extension == container.extension) {
            return *container.format;
        }
    }
    return GUID_ContainerFormatBmp;
}

std::wstring TimeStampedFileName(const SYSTEMTIME& time, unsigned serial, const wchar_t* extension)
{
    wchar_t name[64];
    // The time 09:07:02 is written 090702, and serial 2 puts "-2" before the extension. The
    // extension brings its own dot, and the whole name must fit in 63 characters plus the
    // terminator.
    if (serial == 0) {
        swprintf(name, 64, L"%d-%02d-%02d-%02d%02d%02d%ls", time.wYear, time.wMonth, time.wDay, time.wHour,
                 time.wMinute, time.wSecond, extension);
    } else {
        swprintf(name, 64, L"%d-%02d-%02d-%02d%02d%02d-%u%ls", time.wYear, time.wMonth, time.wDay, time.wHour,
                 time.wMinute, time.wSecond, serial, extension);
    }
    return name;
}

HRESULT CreateTimeStampedFile(const std::wstring& folder, const SYSTEMTIME& time, const wchar_t* extension,
                              std::wstring* fileName)
{
    KernelHandle file;
    // The handle closes on return but the empty file stays, which keeps the name taken until the
    // caller fills it.
    return ClaimTimeStampedFile(folder, time, extension, fileName, &file);
}

HRESULT WriteImageFile(IWICImagingFactory* factory, IWICBitmapSource* picture, const std::wstring& path, UINT width,
                       UINT height)
{
    if (factory == nullptr || picture == nullptr) {
        return E_POINTER;
    }
    ComPtr<IWICStream> stream;
    HRESULT hr = factory->CreateStream(&stream);
    if (SUCCEEDED(hr)) {
        hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    }
    // Nothing is deleted here: when the stream cannot be opened, a file already at the path may
    // still hold its old contents.
    if (FAILED(hr)) {
        return hr;
    }
    hr = EncodeInto(factory, stream.Get(), picture, ContainerFormatForPath(path), width, height);
    if (FAILED(hr)) {
        // The stream made or emptied the file; what it holds now is no picture.
        stream = nullptr;
        // Releasing the stream has to come first, since a handle still open can make the delete
        // fail or hold it up.
        DeleteFileW(path.c_str());
    }
    return hr;
}

HRESULT WriteTimeStampedImageFile(IWICImagingFactory* factory, IWICBitmapSource* picture, const std::wstring& folder,
                                  const SYSTEMTIME& time, const wchar_t* extension, UINT width, UINT height,
                                  std::wstring* fileName)
{
    if (factory == nullptr || picture == nullptr) {
        return E_POINTER;
    }
    std::vector<BYTE> bytes;
    // Encoding comes before the claim, so a picture that cannot be encoded leaves no file behind.
    HRESULT hr = EncodeInMemory(factory, picture, ContainerFormatForPath(extension), width, height, &bytes);
    std::wstring name;
    KernelHandle file;
    if (SUCCEEDED(hr)) {
        hr = ClaimTimeStampedFile(folder, time, extension, &name, &file);
    }
    // No clean-up is needed at this point: either encoding failed before a file was made or no
    // name could be claimed.
    if (FAILED(hr)) {
        return hr;
    }
    DWORD written = 0;
    if (!WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
        hr = HRESULT_FROM_WIN32(GetLastError());
    } else if (written != bytes.size()) {
        hr = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    }
    // The file was opened without sharing, so the delete below would fail while this handle is
    // open. The error code has been read by now, so closing cannot overwrite it.
    file.Reset();
    if (FAILED(hr)) {
        DeleteFileW((folder + L"\\" + name).c_str());
        return hr;
    }
    *fileName = name;
    return S_OK;
}

HRESULT DecodePicture(IWICImagingFactory* factory, const wchar_t* path, IWICBitmap** picture)
{
    if (factory == nullptr || path == nullptr || picture == nullptr) {
        return E_POINTER;
    }
    ComPtr<IWICBitmapDecoder> decoder;
    HRESULT hr =
        factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand, &decoder);
    ComPtr<IWICBitmapFrameDecode> frame;
    if (SUCCEEDED(hr)) {
        // Only the first frame is taken, so an animated GIF or a TIFF of several pages gives its
        // first picture.
        hr = decoder->GetFrame(0, &frame);
    }
    ComPtr<IWICFormatConverter> converter;
    if (SUCCEEDED(hr)) {
        hr = factory->CreateFormatConverter(&converter);
    }
    if (SUCCEEDED(hr)) {
        // Whatever the file's own pixel format, callers get premultiplied 32-bit BGRA, the same
        // format EncodeInto asks its encoders for.
        hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
    }
    // Cached on load: every pixel is read now, and the decoder and its file go with this call.
    if (SUCCEEDED(hr)) {
        hr = factory->CreateBitmapFromSource(converter.Get(), WICBitmapCacheOnLoad, picture);
    }
    return hr;
}

} // namespace Quillmark::ImageFiles
