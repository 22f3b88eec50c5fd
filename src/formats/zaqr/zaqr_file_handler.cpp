/*
 * Binds the shared file engine and the common format helpers to the two constant tables of this
 * handler. Operations on files pass the kind table m_lpbExpName, and conversions between CPU codes
 * and names pass m_ZaqrCpuTypeInfo. Most methods only forward, so a change of behaviour for one
 * format belongs in a table or in the choice of helper here. The constructor registers the kind
 * table.
 */
#include "dtesk/zaqr_file_handler.h"

#include "dtesk/error_codes.h"
#include "dtesk/tables.h"
#include "formats/common/packing.h"
#include "formats/common/program_header.h"
#include "interface/reporting.h"
#include "platform/platform.h"

// The engine reaches the rows of the handler's own table by its first row.
VEZTeskZAQRFileHandler::VEZTeskZAQRFileHandler() {
  // The table is a static member, so each handler constructed announces the same rows.
  dtesk::engine::KnowKindTable(dtesk::engine::TableOf(m_lpbExpName));
}
VEZTeskZAQRFileHandler::~VEZTeskZAQRFileHandler() = default;

int VEZTeskZAQRFileHandler::Open(VEZTeskCFile** file, LONG* length, SHORT openMode,
                                 CString* fileName, SHORT kind, CString* projectPath) {
  return OpenExpanded(m_lpbExpName, file, length, openMode, fileName, kind, projectPath);
}

int VEZTeskZAQRFileHandler::Close(VEZTeskCFile* file) { return CloseExpanded(file); }

int VEZTeskZAQRFileHandler::Delete(CString* fileName, SHORT kind, CString* projectPath) {
  // The const_cast only satisfies the parameter type. The table is a constant object, so the base
  // class must not write through this pointer.
  return VEZTeskRawFileHandler::Delete(const_cast<S_RawFileInf*>(m_lpbExpName), fileName, kind,
                                       projectPath);
}

int VEZTeskZAQRFileHandler::GetFileList(CStringArray* list, SHORT kind, CString* projectPath) {
  // Emptied before the kind is checked, so a caller passing an invalid kind gets an empty list and
  // not the titles of an earlier call.
  list->RemoveAll();
  const S_RawFileInf* row = dtesk::engine::KindRow(m_lpbExpName, kind);
  if (row == nullptr) {
    dtesk::reporting::RecordCode(*this, dtesk::errors::kInvalidKind);
    return FALSE;
  }
  return dtesk::reporting::Reporting(*this, kind, [&] {
    return AppendSearchTitles(SearchPattern(*row, *projectPath), kind, list);
  });
}

// A converter other than kProgramConverter counts as success and leaves the file untouched.
int VEZTeskZAQRFileHandler::ConvertersRead(SHORT converter, VEZTeskCFile* file) {
  return converter == dtesk::kProgramConverter ? UnpackPrg(file) : TRUE;
}

int VEZTeskZAQRFileHandler::ConvertersWrite(SHORT converter, VEZTeskCFile* file) {
  return converter == dtesk::kProgramConverter ? PackPrg(file) : TRUE;
}

BOOL VEZTeskZAQRFileHandler::UnpackPrg(VEZTeskCFile* file) {
  return dtesk::common::UnpackFileToCopy(*this, file);
}

BOOL VEZTeskZAQRFileHandler::PackPrg(VEZTeskCFile* file) {
  return dtesk::common::PackCopyToFile(*this, file);
}

BOOL VEZTeskZAQRFileHandler::GetHeaderPosition(unsigned char* header, LONG size, unsigned char type,
                                               unsigned char** position) {
  // The search yields a pointer to const. Its distance from header is applied to the writable
  // pointer instead of casting const away: a record found 7 bytes in gives header + 7. When
  // nothing is found, *position keeps its value.
  const BYTE* found = nullptr;
  if (!dtesk::common::FindHeaderRecord(header, size, type, &found)) return FALSE;
  *position = header + (found - header);
  return TRUE;
}

BOOL VEZTeskZAQRFileHandler::GetTitle(unsigned char* header, LONG size, CString* title) {
  return dtesk::common::ReadTitle(*this, header, size, title);
}

BOOL VEZTeskZAQRFileHandler::GetCPUTypeCode(unsigned char* header, LONG size, USHORT* cpuCode) {
  return dtesk::common::ReadCpuTypeCode(m_ZaqrCpuTypeInfo, header, size, cpuCode);
}

BOOL VEZTeskZAQRFileHandler::GetCPUTypeName(unsigned char* data, LONG size, CString* name) {
  return dtesk::common::ReadCpuTypeName(*this, data, size, name);
}

BOOL VEZTeskZAQRFileHandler::GetCpuTypeR(USHORT hostCode, USHORT* fileCode) {
  return dtesk::common::FileCodeForHostCode(m_ZaqrCpuTypeInfo, hostCode, fileCode);
}

// Runs the opposite way to GetCpuTypeR over the same table.
BOOL VEZTeskZAQRFileHandler::GetCpuTypeM(USHORT fileCode, USHORT* hostCode) {
  return dtesk::common::HostCodeForFileCode(m_ZaqrCpuTypeInfo, fileCode, hostCode);
}

BOOL VEZTeskZAQRFileHandler::GetCpuTypeNameR(USHORT hostCode, CString* name) {
  return dtesk::common::NameRForHostCode(m_ZaqrCpuTypeInfo, hostCode, name);
}

// Both name columns of m_ZaqrCpuTypeInfo hold the same text in every row, such as "ZQ-13H", so for
// this table the choice of column makes no difference.
BOOL VEZTeskZAQRFileHandler::GetCpuTypeNameM(USHORT hostCode, CString* name) {
  return dtesk::common::NameMForHostCode(m_ZaqrCpuTypeInfo, hostCode, name);
}

// Uses the same name format as kZaqrCreationRules, which keeps this check in step with project
// creation.
BOOL VEZTeskZAQRFileHandler::CheckDirString(CString* name) {
  return VEZTeskRawFileHandler::CheckDirString(name, dtesk::zaqr::kZaqrNameFormat);
}
