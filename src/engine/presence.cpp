/*
 * Tells whether a single file of a kind exists, and deletes one. Both operations first need a
 * valid row from ValidRow, then compose the full path inside Reporting, so a bad kind or name is
 * recorded before the disk is touched.
 */
#include "dtesk/error_codes.h"
#include "dtesk/raw_file_handler.h"
#include "dtesk/tables.h"
#include "interface/reporting.h"

// Presence and deletion of single files of a kind.

using dtesk::reporting::kNoKind;
using dtesk::reporting::Reporting;

namespace {

// The row of `kind` in `fileTable` where it is valid; else nullptr, the invalid kind recorded.
const S_RawFileInf* ValidRow(VEZTeskRawFileHandler& handler, const S_RawFileInf* fileTable,
                             SHORT kind) {
  const S_RawFileInf* row = dtesk::engine::KindRow(fileTable, kind);
  // Unlike a bare KindRow lookup, this also refuses a row inside the table whose bValid is FALSE.
  if (row != nullptr && row->bValid != FALSE) return row;
  dtesk::reporting::RecordCode(handler, dtesk::errors::kInvalidKind);
  return nullptr;
}

}  // namespace

// The return value tells whether the check worked, and found holds the answer: a missing file
// gives TRUE with 0, and so does a directory of that name. After FALSE, found must not be used.
int VEZTeskRawFileHandler::Found(S_RawFileInf* fileTable, CString* fileName, SHORT kind,
                                 CString* projectPath, int* found) {
  const S_RawFileInf* row = ValidRow(*this, fileTable, kind);
  if (row == nullptr) return FALSE;
  return Reporting(*this, kNoKind, [&] {
    CString fullPath;
    if (!ComposeFilePath(*row, projectPath, fileName, kNoKind, &fullPath)) return FALSE;
    CFileFind finder;
    DWORD error = ERROR_SUCCESS;
    if (!finder.FindFile(fullPath)) {
      error = GetLastError();
      if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND) {
        *found = 0;
        return TRUE;
      }
    } else {
      // The entry stepped to last decides; a name without wildcards has exactly one.
      for (BOOL more = TRUE; more;) {
        more = finder.FindNextFile();
        error = more ? ERROR_SUCCESS : GetLastError();
        *found = finder.IsDirectory() ? 0 : 1;
      }
      if (error == ERROR_SUCCESS || error == ERROR_NO_MORE_FILES) return TRUE;
    }
    dtesk::reporting::RecordOsFailure(*this, static_cast<LONG>(error), fullPath, kNoKind);
    return FALSE;
  });
}

int VEZTeskRawFileHandler::Delete(S_RawFileInf* fileTable, CString* fileName, SHORT kind,
                                  CString* projectPath) {
  const S_RawFileInf* row = ValidRow(*this, fileTable, kind);
  if (row == nullptr) return FALSE;
  return Reporting(*this, kNoKind, [&] {
    CString fullPath;
    if (!ComposeFilePath(*row, projectPath, fileName, kNoKind, &fullPath)) return FALSE;
    // CFile::Remove signals failure by throwing, so the next line is reached only after a
    // successful removal. A missing file is therefore a failure here, though not in Found.
    CFile::Remove(fullPath);
    return TRUE;
  });
}
