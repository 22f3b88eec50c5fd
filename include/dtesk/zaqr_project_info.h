#pragma once

// The description of a new ZAQR project or sub-project that the host passes to CreateProjectDir.
// Its layout is the host's: the fields in this order, with the compiler's natural layout.

#include "dtesk/cstring.h"
#include "dtesk/types.h"

struct ZaqrPrjInf {
  WORD wPrjLevel;      // 1 project ("ZAQR.DAT", title only); 2 sub-project ("ZAQ.DAT" with CPU)
  CString strTitle;    // title of the project or sub-project
  CString strCpuName;  // model name written when wCpuType is not in the CPU table
  WORD wCpuType;       // host CPU code of the sub-project
};
