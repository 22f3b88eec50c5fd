#include "formats/univ/univ_file_handler.h"

using dtesk::reporting::kNoKind;
using dtesk::reporting::RecordCode;
using dtesk::reporting::RecordOsFailure;
using dtesk::reporting::Reporting;

namespace {

constexpr ULONG kInvalidKind = 2;

}  // namespace

int VEZTeskUNIVFileHandler::GetFileList(CStringArray* list, CString* extension,
                                        CString* directoryPath) {
  return Reporting(*this, kNoKind, [&] {
    list->RemoveAll();
    const CString pattern = *directoryPath + "*." + *extension;
    CFileFind finder;
    if (!finder.FindFile(pattern)) {
      const DWORD error = GetLastError();
      if (error == 0 || error == ERROR_FILE_NOT_FOUND) return TRUE;
      RecordOsFailure(*this, static_cast<LONG>(error), pattern, kNoKind);
      return FALSE;
    }
    for (BOOL more = TRUE; more;) {
      more = finder.FindNextFile();
      const DWORD error = more ? 0 : GetLastError();
      if (!finder.IsDots()) {
        CString title = finder.GetFileTitle();
        list->Add(title.MakeUpper());
      }
      if (error != 0 && error != ERROR_NO_MORE_FILES) {
        list->RemoveAll();
        RecordOsFailure(*this, static_cast<LONG>(error), pattern, kNoKind);
        return FALSE;
      }
    }
    return TRUE;
  });
}

// Kind 0 has an empty extension, so its pattern ends in "*." and finds the entries without one
// ("." and "..", which that pattern matches too, are left out by the listing by extension).
int VEZTeskUNIVFileHandler::GetFileList(CStringArray* list, SHORT kind, CString* projectPath) {
  return Reporting(*this, kNoKind, [&] {
    if (!dtesk::engine::IsValidKind(m_lpbExpName, kind)) {
      RecordCode(*this, kInvalidKind);
      return FALSE;
    }
    CString extension = dtesk::engine::KindRow(m_lpbExpName, kind)->lpszExt;
    if (extension.GetLength() > 0 && extension[0] == '.') extension = extension.Mid(1);
    return GetFileList(list, &extension, projectPath);
  });
}
