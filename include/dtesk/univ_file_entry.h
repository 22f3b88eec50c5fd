#pragma once

// One entry of the size-limited listing of the universal handler: a 57-byte image, multi-byte
// values little-endian, entries following one another without gaps. Bytes that no field below
// fills (after the name's terminator, after the empty text) are zero.

#include <bit>
#include <cstddef>

#include "dtesk/types.h"

struct __attribute__((packed)) S_UnivFileEntry {
  WORD wTag;            // always kUnivFileEntryTag
  char szFileName[14];  // name with extension (at most 12 bytes), zero-terminated
  WORD wDosTime;        // last-write time, local, MS-DOS layout; 0 when not expressible
  WORD wDosDate;        // last-write date, local, MS-DOS layout; 0 when not expressible
  DWORD dwFileSize;     // size in bytes, low 32 bits
  char szText[33];      // zero-terminated text; the universal handler leaves it empty
};

inline constexpr WORD kUnivFileEntryTag = 10;

static_assert(sizeof(S_UnivFileEntry) == 57);
static_assert(offsetof(S_UnivFileEntry, wDosTime) == 16 &&
              offsetof(S_UnivFileEntry, wDosDate) == 18 &&
              offsetof(S_UnivFileEntry, dwFileSize) == 20 &&
              offsetof(S_UnivFileEntry, szText) == 24);
static_assert(std::endian::native == std::endian::little,
              "S_UnivFileEntry is a little-endian byte image");
