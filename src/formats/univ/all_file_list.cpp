#include <cstring>
#include <vector>

#include "dtesk/univ_file_handler.h"
#include "interface/reporting.h"

using dtesk::reporting::kNoKind;
using dtesk::reporting::RecordOsFailure;
using dtesk::reporting::Reporting;

namespace {

constexpr int kMaxNameLength = 12;
constexpr int kMaxTitleLength = 8;

// The counters of skipped files; each may be null.
struct SkipCounters {
  ULONG* overSize;
  ULONG* badName;
  ULONG* hidden;
};

void Reset(ULONG* counter) {
  if (counter != nullptr) *counter = 0;
}

void Count(ULONG* counter) {
  if (counter != nullptr) ++*counter;
}

// Last-write date and time, local, in the MS-DOS layout; both 0 when the time cannot be expressed
// there (before 1980 or after 2107), so such a file is still listed.
void SetDosDateTime(const CFileFind& finder, S_UnivFileEntry& entry) {
  FILETIME written{};
  FILETIME local{};
  WORD date = 0;
  WORD time = 0;
  if (!finder.GetLastWriteTime(&written) || !FileTimeToLocalFileTime(&written, &local) ||
      !FileTimeToDosDateTime(&local, &date, &time)) {
    date = 0;
    time = 0;
  }
  entry.wDosDate = date;
  entry.wDosTime = time;
}

// Appends the current entry of the search to entries unless it is skipped.
void Consider(const CFileFind& finder, ULONG sizeLimit, const SkipCounters& skipped,
              std::vector<S_UnivFileEntry>& entries) {
  if (finder.IsDots() || finder.IsDirectory()) return;
  if (finder.IsHidden()) return Count(skipped.hidden);
  const CString name = finder.GetFileName();
  if (name.GetLength() > kMaxNameLength || finder.GetFileTitle().GetLength() > kMaxTitleLength) {
    return Count(skipped.badName);
  }
  const ULONGLONG size = finder.GetLength();
  if (sizeLimit != 0 && size > sizeLimit) return Count(skipped.overSize);

  S_UnivFileEntry entry{};
  entry.wTag = kUnivFileEntryTag;
  std::memcpy(entry.szFileName, name.GetString(), static_cast<std::size_t>(name.GetLength()));
  SetDosDateTime(finder, entry);
  entry.dwFileSize = static_cast<DWORD>(size);
  entries.push_back(entry);
}

// Walks the current directory. FALSE, recorded with the directory's name, when the search fails
// for another reason than finding nothing; entries gathered before then stay.
BOOL GatherEntries(VEZTeskErrorHandler& handler, const CString& directory, ULONG sizeLimit,
                   const SkipCounters& skipped, std::vector<S_UnivFileEntry>& entries) {
  CFileFind finder;
  if (!finder.FindFile()) {
    const DWORD error = GetLastError();
    if (error == 0 || error == ERROR_FILE_NOT_FOUND) return TRUE;
    RecordOsFailure(handler, static_cast<LONG>(error), directory, kNoKind);
    return FALSE;
  }
  for (BOOL more = TRUE; more;) {
    more = finder.FindNextFile();
    const DWORD error = more ? 0 : GetLastError();
    Consider(finder, sizeLimit, skipped, entries);
    if (error != 0 && error != ERROR_NO_MORE_FILES) {
      RecordOsFailure(handler, static_cast<LONG>(error), directory, kNoKind);
      return FALSE;
    }
  }
  return TRUE;
}

}  // namespace

int VEZTeskUNIVFileHandler::GetAllFileList(void** list, LONG* count, CString* projectPath,
                                           SHORT kind) {
  ULONG overSize = 0;
  ULONG badName = 0;
  ULONG hidden = 0;
  return GetAllFileList_SizeLimitation(list, count, projectPath, kind, 0, &overSize, &badName,
                                       &hidden);
}

int VEZTeskUNIVFileHandler::GetAllFileList_SizeLimitation(void** list, LONG* count,
                                                          CString* projectPath, SHORT /*kind*/,
                                                          ULONG sizeLimit, ULONG* overSizeCount,
                                                          ULONG* badNameCount, ULONG* hiddenCount) {
  *list = nullptr;
  *count = 0;
  const SkipCounters skipped{overSizeCount, badNameCount, hiddenCount};
  Reset(skipped.overSize);
  Reset(skipped.badName);
  Reset(skipped.hidden);

  // Declared first, so that it puts the process back into its directory after everything else.
  dtesk::platform::SavedCurrentDirectory saved;
  std::vector<S_UnivFileEntry> entries;
  const int walked = Reporting(*this, kNoKind, [&] {
    if (!saved.IsSaved()) {
      RecordOsFailure(*this, static_cast<LONG>(saved.Error()), *projectPath, kNoKind);
      return FALSE;
    }
    if (!SetCurrentDirectoryA(*projectPath)) {
      RecordOsFailure(*this, static_cast<LONG>(GetLastError()), *projectPath, kNoKind);
      return FALSE;
    }
    return GatherEntries(*this, *projectPath, sizeLimit, skipped, entries);
  });
  if (entries.empty()) return walked;

  const int handedOut = Reporting(*this, kNoKind, [&] {
    auto* block = new S_UnivFileEntry[entries.size()];
    std::memcpy(static_cast<void*>(block), entries.data(),
                entries.size() * sizeof(S_UnivFileEntry));
    *list = block;
    *count = static_cast<LONG>(entries.size());
    return TRUE;
  });
  return walked && handedOut ? TRUE : FALSE;
}
