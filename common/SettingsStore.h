#pragma once

#include <string>

#include <d2d1.h>
#include <windows.h>

#include "common/SettingsTable.h"

// The settings of HKCU\Software\Velloscope. There is no settings object and no cache: each
// component reads what it needs when it is initialised, passing its default, and writes a value
// when the user changes it. Every function opens the key (creating it when missing, reads
// included), makes one query or set and closes the key, and returns the Win32 status:
// ERROR_SUCCESS (0) or the error of the call that failed. A failed read leaves the caller's
// variable as it was, which is how every default takes effect.
//
// Threads: any thread; nothing is shared and no lock is taken, the registry serialises itself.
namespace Quillmark {

// Reads a REG_DWORD. A value of another type or of another size than four bytes is not a
// setting this program wrote: the status is then an error and the variable stays unchanged.
LSTATUS ReadRegistryDword(const wchar_t* name, DWORD& value);

LSTATUS WriteRegistryDword(const wchar_t* name, DWORD value);

// Reads a string of at most 511 characters (a 1024-byte limit, terminator included); a longer
// one fails with ERROR_MORE_DATA and the variable stays unchanged. The text ends at its first
// NUL.
LSTATUS ReadRegistryString(const wchar_t* name, std::wstring& value);

// Writes a REG_SZ, terminator included in the stored length.
LSTATUS WriteRegistryString(const wchar_t* name, const std::wstring& value);

// A colour value in the colour encoding of SettingsEncoding.h, decoded into or encoded from a
// Direct2D colour.
LSTATUS ReadRegistryColor(const wchar_t* name, D2D1_COLOR_F& color);
LSTATUS WriteRegistryColor(const wchar_t* name, const D2D1_COLOR_F& color);

} // namespace Quillmark
