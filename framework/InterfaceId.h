#pragma once

// Identifiers for the program's own interfaces and classes, found by __uuidof with either
// compiler: MSVC reads the uuid attribute of a declaration, mingw-w64 a specialisation of its
// __mingw_uuidof template. Each use names the identifier twice, as text for MSVC and as
// numbers for mingw-w64; keep the two equal.

#include <unknwn.h>

#if defined(_MSC_VER)

#define QUILLMARK_DECLARE_INTERFACE_ID(Interface, text, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    struct __declspec(uuid(text)) Interface;

// Namespace is written without the surrounding braces, for example Quillmark::Canvas.
#define QUILLMARK_DECLARE_CLASS_ID(Namespace, Class, text, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    namespace Namespace {                                                                            \
    class __declspec(uuid(text)) Class;                                                              \
    }

#else

#define QUILLMARK_DECLARE_INTERFACE_ID(Interface, text, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    struct Interface;                                                                                \
    __CRT_UUID_DECL(Interface, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)

#define QUILLMARK_DECLARE_CLASS_ID(Namespace, Class, text, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    namespace Namespace {                                                                            \
    class Class;                                                                                     \
    }                                                                                                \
    __CRT_UUID_DECL(Namespace::Class, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)

#endif
