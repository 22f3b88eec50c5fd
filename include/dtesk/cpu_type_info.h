#pragma once

#include "dtesk/types.h"

// One row of a handler's CPU table. A table ends with a row whose two codes are 0.
struct S_CpuTypeInfo {
  WORD wHostCode;    // CPU code the host uses
  WORD wFileCode;    // CPU code stored in the format's files (header record type 2)
  LPCSTR lpszNameR;  // controller model name given for a host code (the "R" lookup)
  LPCSTR lpszNameM;  // controller model name given for a host code (the "M" lookup)
};
