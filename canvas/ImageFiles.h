#pragma once

#include <string>

#include <windows.h>

#include <wincodec.h>

// Picture files the canvas writes and reads: the container chosen by the file's extension, the
// encoding of a WIC bitmap into a file, time-stamped names that never replace an existing file,
// and the decoding of a picture file into memory.
//
// Threads: any thread; no state, no lock. The WIC factory passed in must be usable on the
// calling thread.
namespace Quillmark::ImageFiles {

// The extension, lower-cased, from the last "." of the path to its end (which may include a
// folder when only a folder name has a "."): ".jpg", ".jpeg", ".jpe" and ".jfif" give JPEG,
// ".tif" and ".tiff" TIFF, ".gif" GIF, ".png" PNG, ".wmp" HD Photo, anything else BMP.
GUID ContainerFormatForPath(const std::wstring& path);

// "2024-03-05-070809" followed by the extension; with a serial above 0, "-<serial>" comes
// before the extension.
std::wstring TimeStampedFileName(const SYSTEMTIME& time, unsigned serial, const wchar_t* extension);

// Makes a new, empty file in the folder named from the time; when that name is taken, the next
// free of "-1", "-2" and so on. The name chosen (without the folder) goes to fileName. Fails
// without making anything when the folder cannot be written or every name is taken.
HRESULT CreateTimeStampedFile(const std::wstring& folder, const SYSTEMTIME& time, const wchar_t* extension,
                              std::wstring* fileName);

// Writes the picture into the file at path (made or replaced) in the container of the path's
// extension, one frame of width x height. 32-bit premultiplied BGRA is asked for; when the
// encoder takes another format the pixels are converted to it. When the encoding fails once the
// file was opened, the file is removed rather than left half written.
HRESULT WriteImageFile(IWICImagingFactory* factory, IWICBitmapSource* picture, const std::wstring& path, UINT width,
                       UINT height);

// Writes the picture, in the container of the extension, into a new file of the folder named
// as CreateTimeStampedFile names it; the name chosen goes to fileName. The picture is encoded
// first, then the file is made and written through one handle shared with no one: a program
// that opens every new file of the folder (a viewer, a scanner) cannot open it before it holds
// the whole picture, and so never holds it open while the picture goes in. Fails without
// leaving a file when the picture cannot be encoded or written.
HRESULT WriteTimeStampedImageFile(IWICImagingFactory* factory, IWICBitmapSource* picture, const std::wstring& folder,
                                  const SYSTEMTIME& time, const wchar_t* extension, UINT width, UINT height,
                                  std::wstring* fileName);

// Decodes the first frame of a picture file into 32-bit premultiplied BGRA pixels held in
// memory; the file is closed again before this returns.
HRESULT DecodePicture(IWICImagingFactory* factory, const wchar_t* path, IWICBitmap** picture);

} // namespace Quillmark::ImageFiles
