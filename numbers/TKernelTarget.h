// TKernelTarget: the region of a source compiled for one instruction set.
#pragma once

// Between GRIDSNIP_TARGET_BEGIN("avx2,popcnt") and GRIDSNIP_TARGET_END every
// function defined is compiled for that instruction set, as if each bore the
// target attribute; the program still runs on any processor of its family, as
// long as it calls those functions only where the processor reports the set
// (TTextKernels::TTable::MbrPresent). Standard and intrinsic headers are
// included before the region, so that their inline functions stay portable.
#define GRIDSNIP_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define GRIDSNIP_TARGET_BEGIN(isa) \
    GRIDSNIP_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define GRIDSNIP_TARGET_END _Pragma("clang attribute pop")
#else
#define GRIDSNIP_TARGET_BEGIN(isa) _Pragma("GCC push_options") GRIDSNIP_PRAGMA(GCC target(isa))
#define GRIDSNIP_TARGET_END _Pragma("GCC pop_options")
#endif
