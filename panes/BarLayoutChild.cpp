/*
 * Keeps the bar's host, which Attach takes unchecked as an IUnknown pointer.
 */
#include "panes/BarLayoutChild.h"

namespace Quillmark {

HRESULT BarLayoutChild::Attach(void* host)
{
    m_host = static_cast<IUnknown*>(host);
    return S_OK;
}

HRESULT BarLayoutChild::Detach()
{
    m_host = nullptr;
    return S_OK;
}

} // namespace Quillmark
