#pragma once

// What a user of the library may call is marked DTESK_API. On Windows the DLL exports it and a
// program that links the DLL imports it; a program linking the static archive defines DTESK_STATIC
// (the CMake target of the archive does that). Elsewhere the library is built
// with hidden visibility and the mark makes a symbol visible.
#if defined(_WIN32)
#if defined(DTESK_BUILDING_LIBRARY)
#define DTESK_API __declspec(dllexport)
#elif defined(DTESK_STATIC)
#define DTESK_API
#else
#define DTESK_API __declspec(dllimport)
#endif
#else
#define DTESK_API __attribute__((visibility("default")))
#endif
