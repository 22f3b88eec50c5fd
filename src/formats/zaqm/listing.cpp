/*
 * Answers two questions about a project's files: which titles exist for a kind, and what size and
 * time one file has. Both methods first look up the kind's row in the handler's table, turn it
 * into a search pattern or a path, and then ask the file system. Failures are recorded on the
 * handler inside the Reporting wrapper and give FALSE.
 */
#include "dtesk/error_codes.h"
#include "dtesk/tables.h"
#include "dtesk/zaqm_file_handler.h"
#include "interface/reporting.h"

using dtesk::reporting::RecordCode;
using dtesk::reporting::RecordOsFailure;
using dtesk::reporting::Reporting;

namespace {

bool EndsSearchNormally(DWORD error) { return error == 0 || error == ERROR_NO_MORE_FILES; }
bool FindsNothing(DWORD error) { return error == 0 || error == ERROR_FILE_NOT_FOUND; }

}  // namespace

// Titles collected for earlier rows stay in the list when a later search cannot start; a search
// that breaks off midway empties the list.
int VEZTeskZAQMFileHandler::GetFileList(CStringArray* list, SHORT kind, CString* projectPath) {
  return Reporting(*this, kind, [&] {
    list->RemoveAll();
    if (dtesk::engine::KindRow(m_lpbExpName, kind) == nullptr) {
      RecordCode(*this, dtesk::errors::kInvalidKind);
      return FALSE;
    }
    for (const S_RawFileInf* row : ListingRows(m_lpbExpName, kind)) {
      if (!AppendSearchTitles(SearchPattern(*row, *projectPath), kind, list)) return FALSE;
    }
    return TRUE;
  });
}

int VEZTeskZAQMFileHandler::GetFileInf(CTime* modifiedTime, LONG* size, CString* fileName,
                                       SHORT kind, CString* projectPath) {
  return Reporting(*this, kind, [&] {
    const S_RawFileInf* row = dtesk::engine::KindRow(m_lpbExpName, kind);
    if (row == nullptr) {
      RecordCode(*this, dtesk::errors::kInvalidKind);
      return FALSE;
    }
    CString path;
    if (!ComposeFilePath(*row, projectPath, fileName, kind, &path)) return FALSE;
    CFileFind finder;
    if (!finder.FindFile(path)) {
      const DWORD error = GetLastError();
      // A failed search that left no error code is reported as a missing file too.
      RecordOsFailure(*this, static_cast<LONG>(FindsNothing(error) ? ERROR_FILE_NOT_FOUND : error),
                      path, kind);
      return FALSE;
    }
    // CFileFind offers a match's data only after FindNextFile, which returns FALSE on the last
    // match as well. For a single file that is the normal case, so the error code decides.
    if (!finder.FindNextFile()) {
      const DWORD error = GetLastError();
      if (!EndsSearchNormally(error)) {
        RecordOsFailure(*this, static_cast<LONG>(error), path, kind);
        return FALSE;
      }
    }
    *size = static_cast<LONG>(static_cast<DWORD>(finder.GetLength()));
    finder.GetLastWriteTime(*modifiedTime);
    return TRUE;
  });
}
