#pragma once

// Random123's Philox, for the uncertainty study's draws. Its compiler features know no
// WebAssembly and refuse the target; there, the portable ones are given here instead: no
// assembly, no x86 intrinsics, and the 64-bit products through the compiler's 128-bit integers,
// whose arithmetic is exact, so the blocks are those of every other build.

#if defined(__wasm__)
#include <assert.h>
#include <stdint.h>

#define __gccfeatures_dot_hpp  // NOLINT(bugprone-reserved-identifier): the header's own guard
#define R123_STATIC_INLINE static __inline__
#define R123_FORCE_INLINE(decl) decl __attribute__((always_inline))
#define R123_CUDA_DEVICE
#define R123_ASSERT(x) assert(x)
#define R123_BUILTIN_EXPECT(expr, likely) __builtin_expect(expr, likely)
#define R123_USE_AES_NI 0
#define R123_USE_AES_OPENSSL 0
#define R123_USE_SSE 0
#define R123_USE_SSE4_1 0
#define R123_USE_SSE4_2 0
#define R123_USE_GNU_UINT128 1
#define R123_USE_ASM_GNU 0
#define R123_USE_CPUID_MSVC 0
#define R123_USE_X86INTRIN_H 0
#define R123_USE_IA32INTRIN_H 0
#define R123_USE_XMMINTRIN_H 0
#define R123_USE_EMMINTRIN_H 0
#define R123_USE_SMMINTRIN_H 0
#define R123_USE_WMMINTRIN_H 0
#define R123_USE_INTRIN_H 0
#define R123_USE_MULHILO32_ASM 0
#define R123_USE_MULHILO32_MULHI_INTRIN 0
#define R123_USE_MULHILO64_ASM 0
#define R123_USE_MULHILO64_MSVC_INTRIN 0
#define R123_USE_MULHILO64_CUDA_INTRIN 0
#define R123_USE_MULHILO64_OPENCL_INTRIN 0
#define R123_USE_MULHILO64_MULHI_INTRIN 0
#endif

#include <Random123/philox.h>
