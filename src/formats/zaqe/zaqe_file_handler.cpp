/*
 * Connects the raw file handler's operations to ZAQE's own static tables. Open turns a host
 * program name into its ZAQE title before it uses the kind table, and GetFileList applies the
 * opposite conversion to the titles it finds. The CPU methods read one table in both directions
 * and take the first matching row, so reordering rows changes their answers.
 */
#include "dtesk/zaqe_file_handler.h"

#include "dtesk/manager.h"
#include "formats/zaqe/cpu_lookup.h"
#include "interface/reporting.h"

namespace {

using dtesk::reporting::Reporting;
using dtesk::zaqe::ProgramNameDirection;

// ZAQE's format code for the engine's name check (a rejected character gives error 517).
constexpr LONG kZaqeNameFormat = 6;

}  // namespace

// The engine reaches the rows of the handler's own table by its first row.
VEZTeskZAQEFileHandler::VEZTeskZAQEFileHandler() {
  dtesk::engine::KnowKindTable(dtesk::engine::TableOf(m_lpbExpName));
}
VEZTeskZAQEFileHandler::~VEZTeskZAQEFileHandler() = default;

int VEZTeskZAQEFileHandler::Open(VEZTeskCFile** file, LONG* length, SHORT openMode,
                                 CString* fileName, SHORT kind, CString* projectPath) {
  CString converted;
  // "MAIN" with group kind 5 opens as "MSEQUENC"; with member kind 96 no row applies and the name
  // passes unchanged.
  if (!ConvertFileNameM2E(fileName, &converted, kind)) {
    *file = nullptr;
    return FALSE;
  }
  return OpenExpanded(m_lpbExpName, file, length, openMode, &converted, kind, projectPath);
}

int VEZTeskZAQEFileHandler::Close(VEZTeskCFile* file) { return CloseExpanded(file); }

int VEZTeskZAQEFileHandler::Delete(CString* fileName, SHORT kind, CString* projectPath) {
  // The table form takes a mutable row pointer but only reads the table.
  return VEZTeskRawFileHandler::Delete(const_cast<S_RawFileInf*>(m_lpbExpName), fileName, kind,
                                       projectPath);
}

// Both hooks report success without touching the file, so they alter no data.
int VEZTeskZAQEFileHandler::ConvertersRead(SHORT, VEZTeskCFile*) { return TRUE; }
int VEZTeskZAQEFileHandler::ConvertersWrite(SHORT, VEZTeskCFile*) { return TRUE; }

BOOL VEZTeskZAQEFileHandler::CheckDirString(CString* name) {
  return VEZTeskRawFileHandler::CheckDirString(name, kZaqeNameFormat);
}

BOOL VEZTeskZAQEFileHandler::ConvertFileNameM2E(CString* source, CString* target, SHORT kind) {
  return Reporting(*this, dtesk::reporting::kNoKind, [&] {
    *target = CString(dtesk::zaqe::TranslateProgramName(m_ZaqePrgNameInfo, source->View(),
                                                        static_cast<WORD>(kind),
                                                        ProgramNameDirection::hostToZaqe));
    return TRUE;
  });
}

// The kind must be the group head's: "MSEQUENC" becomes "MAIN" for kind 5 but stays as it is for
// kind 96.
BOOL VEZTeskZAQEFileHandler::ConvertFileNameE2M(CString* source, CString* target, SHORT kind) {
  return Reporting(*this, dtesk::reporting::kNoKind, [&] {
    *target = CString(dtesk::zaqe::TranslateProgramName(m_ZaqePrgNameInfo, source->View(),
                                                        static_cast<WORD>(kind),
                                                        ProgramNameDirection::zaqeToHost));
    return TRUE;
  });
}

BOOL VEZTeskZAQEFileHandler::GetCpuTypeNameE(USHORT cpuType, CString* pcName, CString* pcFlag,
                                             CString* exName) {
  const S_ZaqeCpuTypeInfo* row = dtesk::zaqe::FindCpuRow(m_ZaqeCpuTypeInfo, cpuType);
  // An unknown code leaves all three outputs as the caller passed them.
  if (row == nullptr) return FALSE;
  *pcName = row->lpszPcName;
  *pcFlag = row->lpszPcFlag;
  *exName = row->lpszExName;
  return TRUE;
}

// Code 17 gives "ZC-500E", because that row precedes the 'O' row whose model name is empty.
BOOL VEZTeskZAQEFileHandler::GetCpuTypeNameM(USHORT cpuType, CString* nameM) {
  const S_ZaqeCpuTypeInfo* row = dtesk::zaqe::FindCpuRow(m_ZaqeCpuTypeInfo, cpuType);
  if (row == nullptr) return FALSE;
  *nameM = row->lpszNameM;
  return TRUE;
}

// The code may carry kFoundByPcName: "B2 " with an empty extended name gives 0x8003. Callers must
// clear that bit before passing the code to the name lookups, which would otherwise find no row.
BOOL VEZTeskZAQEFileHandler::GetCpuTypeM(CString* pcName, CString* exName, USHORT* cpuType) {
  *cpuType = 0;
  const bool japanese = dtesk::host::IsHostLanguageJapanese(GetTeskManagerAddr()) != FALSE;
  const auto code =
      dtesk::zaqe::FindCpuCode(m_ZaqeCpuTypeInfo, pcName->View(), exName->View(), japanese);
  // The output was zeroed first, so a failed lookup leaves 0, a code that no row lookup matches.
  if (!code) return FALSE;
  *cpuType = *code;
  return TRUE;
}
