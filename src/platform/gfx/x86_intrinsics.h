// The x86 vector intrinsics of the span loops. GCC 12's AVX-512 headers
// start the lanes an intrinsic leaves alone from a value they keep undefined
// on purpose (a variable set to itself); inlined into a loop built for those
// registers, each such intrinsic is reported as reading it uninitialised.
// The reports are about the headers alone, so they are silenced for the
// headers and nothing else; the code built is the same.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif
