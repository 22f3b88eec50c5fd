#pragma once

// The information files that make a directory a ZAQR project ("ZAQR.DAT", 64 bytes) or sub-project
// ("ZAQ.DAT", 72 bytes). Bytes not listed are 0xFF:
//
//   0   WORD 64         header length
//   2   34, 1           title record: 32 bytes of the title, padded with spaces
//   36  4, 2, WORD      sub-project (wPrjLevel 2) only: CPU record with the file CPU code
//   64  WORD 8, 0       sub-project only: CPU-name block with 5 bytes of the model name, padded
//
// A wPrjLevel other than 1 and 2 gives the 72-byte form without CPU record and name block.

#include <vector>

#include "dtesk/types.h"
#include "dtesk/zaqr_project_info.h"

namespace dtesk::zaqr {

inline constexpr LPCSTR kProjectFileName = "ZAQR.DAT";
inline constexpr LPCSTR kSubProjectFileName = "ZAQ.DAT";

// The file for info. A sub-project's CPU record holds fileCode and its name block cpuName: the
// handler gives the file code and model name of the CPU table's row for wCpuType, or wCpuType
// itself and strCpuName when the table has no such row.
std::vector<BYTE> InformationFileImage(const ZaqrPrjInf& info, WORD fileCode,
                                       const CString& cpuName);

}  // namespace dtesk::zaqr
