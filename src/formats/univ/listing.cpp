#include "dtesk/error_codes.h"
#include "dtesk/tables.h"
#include "dtesk/univ_file_handler.h"
#include "interface/reporting.h"

using dtesk::reporting::kNoKind;
using dtesk::reporting::RecordCode;
using dtesk::reporting::Reporting;

int VEZTeskUNIVFileHandler::GetFileList(CStringArray* list, CString* extension,
                                        CString* directoryPath) {
  return Reporting(*this, kNoKind, [&] {
    list->RemoveAll();
    return AppendSearchTitles(*directoryPath + "*." + *extension, kNoKind, list);
  });
}

// Kind 0 has an empty extension, so its pattern ends in "*." and finds the entries without one
// ("." and "..", which that pattern matches too, are left out by the listing by extension).
int VEZTeskUNIVFileHandler::GetFileList(CStringArray* list, SHORT kind, CString* projectPath) {
  return Reporting(*this, kNoKind, [&] {
    if (!dtesk::engine::IsValidKind(m_lpbExpName, kind)) {
      RecordCode(*this, dtesk::errors::kInvalidKind);
      return FALSE;
    }
    CString extension = dtesk::engine::KindRow(m_lpbExpName, kind)->lpszExt;
    if (extension.GetLength() > 0 && extension[0] == '.') extension = extension.Mid(1);
    return GetFileList(list, &extension, projectPath);
  });
}
