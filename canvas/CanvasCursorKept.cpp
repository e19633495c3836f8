#include "canvas/CanvasCursorKept.h"

namespace Quillmark {

namespace {

// How many that keep live on the thread.
thread_local int t_keepers = 0;

} // namespace

CanvasCursorKept::CanvasCursorKept(bool keep) : m_keep(keep)
{
    if (m_keep) {
        ++t_keepers;
    }
}

CanvasCursorKept::~CanvasCursorKept()
{
    if (m_keep) {
        --t_keepers;
    }
}

bool CanvasCursorKept::Keeps()
{
    return t_keepers > 0;
}

} // namespace Quillmark
