#pragma once

#include "dtesk/cstring.h"
#include "dtesk/types.h"

// The record the host passes to CreateProjectDir; only wPrjLevel decides anything here. Both
// ZAQKY handlers take it.
struct ZaqkymPrjInf {
  WORD wPrjLevel;  // 1 project, 2 sub-project (nothing is created), other: directory only
  CString strTitle;
  CString strCpuName;
  WORD wCpuType;
};
