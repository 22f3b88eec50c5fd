#pragma once

// The constant tables that drive the engine: file-kind rows, project wildcard records, and the
// header information record that GetHeaderInfEx fills.

#include "dtesk/export.h"
#include "dtesk/types.h"

// One row of a file-kind table, indexed by kind.
struct S_RawFileInf {
  BOOL bValid;            // nonzero when the format supports the kind
  const char* lpszDir;    // directory below the project, "" or names each ending in '\'
  const char* lpszName;   // fixed name without extension (may hold wildcards), or null
  const char* lpszExt;    // extension with its dot, or ""
  WORD wConverter;        // 0, or the converter that unpacks and repacks the kind's files
  WORD wNextKind;         // next kind of a listing chain, 0 to end it
};

// One record of a project wildcard table.
//   lpszName ""   opens the level lpszDir (written with a leading '\')
//   lpszName ";"  closes the level lpszDir
//   lpszName null ends the table
//   otherwise     a file name or pattern of the current level
struct S_PrjFileWild {
  const char* lpszDir;
  const char* lpszName;
  int bPrjNamePrefix;  // 1: the name on disk is the directory's last component + lpszName
  int bNoCopy;         // 1: cleared but never copied
  int bRequired;       // file: a copy fails when nothing matches; level: failures inside count
};

// Header information of a program file, a byte image: no padding between members (49 bytes).
struct __attribute__((packed)) _STCOMMONHEADER_EX {
  DWORD dwReserved;     // left as the caller set it
  char szTitle[33];     // data of record type 1 (32 bytes, blanks when absent) and a zero byte
  DWORD dwCpuType;      // 16-bit value of record type 2, or 0xFFFF
  DWORD dwRecord3;      // first byte of record type 3, or 0xFFFF
  DWORD dwRecord5;      // 16-bit value of record type 5, or 0xFFFF
};
static_assert(sizeof(_STCOMMONHEADER_EX) == 49);
