#pragma once

#include "imaging/ResizeKernelTable.h"

namespace Quillmark::Imaging {

// A second table of interior kernels in the slot layout of ResizeKernelTable, whose kernels use
// integer and scalar floating-point arithmetic only and need no alignment of any buffer. Each slot
// takes the arguments of the same slot of ResizeKernelTable and writes the same elements; the
// floating-point kernels form their intermediate values in double precision, so their results may
// differ from the vector kernels' in the last bits. Slots 0-3 hold the very entries of
// ResizeKernelTable. Read-only and the same for the whole process; nothing in the resize selects it.
extern const ResizeKernels PlainResizeKernelTable;

} // namespace Quillmark::Imaging
