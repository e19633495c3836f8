#pragma once

#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IImageOperation, "8D4D6824-63E7-4BC9-A8E8-15ED1FD63F0E",
                               0x8d4d6824, 0x63e7, 0x4bc9, 0xa8, 0xe8, 0x15, 0xed, 0x1f, 0xd6, 0x3f, 0x0e)

// One annotation of a canvas, as the canvas's shape lists hold it. Its operations are reached
// through QueryInterface for IDrawGeometryOperation.
struct IImageOperation : public IUnknown {};
