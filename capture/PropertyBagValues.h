#pragma once

#include <string>

#include <windows.h>

#include <oaidl.h>

namespace Quillmark {

// A text value of a device's property bag (FriendlyName, DevicePath, ...); false, with value untouched, when it cannot be read as one.
bool ReadBagString(IPropertyBag* bag, const wchar_t* name, std::wstring& value);

// A 32-bit integer value of a property bag; false, with value untouched, when it cannot be read
// as one.
bool ReadBagInteger(IPropertyBag* bag, const wchar_t* name, int& value);

} // namespace Quillmark
