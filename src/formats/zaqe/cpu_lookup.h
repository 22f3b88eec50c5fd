#pragma once

// Lookups in the ZAQE CPU and program-name tables. Each walks its table from the top to the
// terminating row and takes the first match, so the order of the rows decides the answer.

#include <optional>
#include <string_view>

#include "dtesk/zaqe_tables.h"

namespace dtesk::zaqe {

// Marks a code that the reverse lookup found through the PC name rather than the extended name;
// readers clear it before they use the code.
inline constexpr WORD kFoundByPcName = 0x8000;

// The first row of the CPU table whose code is cpuType, whatever its language flag; null when none
// (a code with bit 15 set, or 0, never matches).
const S_ZaqeCpuTypeInfo* FindCpuRow(const S_ZaqeCpuTypeInfo* table, WORD cpuType);

// Reverse lookup: by the extended name when it is not empty, else by the PC name (the code then
// carries kFoundByPcName). Rows flagged 'J' count only when japanese is true. Names compare
// exactly.
std::optional<WORD> FindCpuCode(const S_ZaqeCpuTypeInfo* table, std::string_view pcName,
                                std::string_view exName, bool japanese);

enum class ProgramNameDirection { hostToZaqe, zaqeToHost };

// The program name that stands for name within the group kind, or name itself when no row of that
// kind holds it (exact, case-sensitive comparison).
std::string_view TranslateProgramName(const S_ZaqePrgNameInfo* table, std::string_view name,
                                      WORD kind, ProgramNameDirection direction);

}  // namespace dtesk::zaqe
