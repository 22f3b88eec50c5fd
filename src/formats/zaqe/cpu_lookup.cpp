/*
 * Scans the ZAQE tables for CPU rows, CPU codes and program names. The CPU scans stop at the row
 * with code 0, the program-name scan at a null in the column it compares. Results point into the
 * table or at the caller's name, so that name must outlive the view.
 */
#include "formats/zaqe/cpu_lookup.h"

namespace dtesk::zaqe {
namespace {

std::string_view Name(LPCSTR text) {
  return text != nullptr ? std::string_view(text) : std::string_view();
}

}  // namespace

const S_ZaqeCpuTypeInfo* FindCpuRow(const S_ZaqeCpuTypeInfo* table, WORD cpuType) {
  for (const S_ZaqeCpuTypeInfo* row = table; row->wCpuType != 0; ++row) {
    if (row->wCpuType == cpuType) return row;
  }
  return nullptr;
}

std::optional<WORD> FindCpuCode(const S_ZaqeCpuTypeInfo* table, std::string_view pcName,
                                std::string_view exName, bool japanese) {
  const bool byExName = !exName.empty();
  for (const S_ZaqeCpuTypeInfo* row = table; row->wCpuType != 0; ++row) {
    // Skipping lets a later row answer: "XL1" gives 2 for Japanese, otherwise 17 from the 'O' row.
    if (row->cLangFlag == 'J' && !japanese) continue;
    if (byExName) {
      if (Name(row->lpszExName) == exName) return row->wCpuType;
    } else if (Name(row->lpszPcName) == pcName) {
      // "G10" without an extended name first meets code 9 and returns 0x8009.
      return static_cast<WORD>(row->wCpuType | kFoundByPcName);
    }
  }
  return std::nullopt;
}

std::string_view TranslateProgramName(const S_ZaqePrgNameInfo* table, std::string_view name,
                                      WORD kind, ProgramNameDirection direction) {
  const bool toZaqe = direction == ProgramNameDirection::hostToZaqe;
  for (const S_ZaqePrgNameInfo* row = table;
       (toZaqe ? row->lpszPrgNameM : row->lpszPrgNameE) != nullptr; ++row) {
    const char* from = toZaqe ? row->lpszPrgNameM : row->lpszPrgNameE;
    const char* to = toZaqe ? row->lpszPrgNameE : row->lpszPrgNameM;
    if (row->wKind == kind && name == from) return to;
  }
  return name;
}

}  // namespace dtesk::zaqe
