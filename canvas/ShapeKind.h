#pragma once

#include <cstdint>

namespace Quillmark {

// The kind of an annotation shape; also the number of the drawing tool that makes it.
enum ShapeKind : int32_t {
    ShapeKindNone = 0,
    ShapeKindFreehand = 1,
    ShapeKindArrow = 2,
    ShapeKindEraser = 3,
    ShapeKindEraseArea = 4,
    ShapeKindLine = 5,
    ShapeKindRectangle = 6,
    ShapeKindEllipse = 7,
    ShapeKindText = 8,
    ShapeKindSelection = 9,
    ShapeKindCutArea = 10,
    ShapeKindDuplicateImage = 11,
    ShapeKindImportedImage = 13,
};

} // namespace Quillmark
