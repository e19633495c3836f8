#pragma once

// For the small steps of the pixel and bit loops, which must melt into the loops that call
// them: called, they would keep their vectors and the reader's state in memory between steps.
#if defined(_MSC_VER)
#define QUILLMARK_ALWAYS_INLINE __forceinline
#define QUILLMARK_NEVER_INLINE __declspec(noinline)
#else
#define QUILLMARK_ALWAYS_INLINE inline __attribute__((always_inline))
#define QUILLMARK_NEVER_INLINE __attribute__((noinline))
#endif
