// Export.h: GRIDSNIP_EXPORT, the mark on every class the library exports.
#pragma once

// The shared library is built with hidden visibility: only the classes marked
// GRIDSNIP_EXPORT (the public ones) are in its symbol table, the internals are
// not. Code that uses the static library has GRIDSNIP_STATIC_DEFINE set by the
// CMake package and the pkg-config file, and the mark is empty; the shared
// library is built with GRIDSNIP_BUILDING set, which matters only to Windows
// (export when building, import when using).
#if defined(GRIDSNIP_STATIC_DEFINE)
#define GRIDSNIP_EXPORT
#elif defined(_WIN32)
#if defined(GRIDSNIP_BUILDING)
#define GRIDSNIP_EXPORT __declspec(dllexport)
#else
#define GRIDSNIP_EXPORT __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define GRIDSNIP_EXPORT __attribute__((visibility("default")))
#else
#define GRIDSNIP_EXPORT
#endif
