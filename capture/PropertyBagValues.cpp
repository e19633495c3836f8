#include "capture/PropertyBagValues.h"

#include <oleauto.h>

namespace Quillmark {

namespace {

// Reads one value of the wanted variant type; read answers whether it arrived as that type.
template <class Take>
bool ReadBagValue(IPropertyBag* bag, const wchar_t* name, VARTYPE type, Take take)
{
    VARIANT variant;
    VariantInit(&variant);
    variant.vt = type;
    const bool read = bag != nullptr && SUCCEEDED(bag->Read(name, &variant, nullptr)) && variant.vt == type;
    if (read) {
        take(variant);
    }
    VariantClear(&variant);
    return read;
}

} // namespace

bool ReadBagString(IPropertyBag* bag, const wchar_t* name, std::wstring& value)
{
    return ReadBagValue(bag, name, VT_BSTR, [&value](const VARIANT& variant) {
        value.assign(variant.bstrVal, SysStringLen(variant.bstrVal));
    });
}

bool ReadBagInteger(IPropertyBag* bag, const wchar_t* name, int& value)
{
    return ReadBagValue(bag, name, VT_I4, [&value](const VARIANT& variant) { value = variant.lVal; });
}

} // namespace Quillmark
