/*
 * Keeps the row counts of kind tables, keyed by table address, and turns rows into paths, search
 * patterns and lists of titles. A listing takes its table from KnownKindTable, follows the rows'
 * wNextKind links in ListedRows, and can search a row's pattern with AppendSearchTitles. Access to
 * a single file goes through ComposeFilePath, which checks the name before joining it.
 * CheckDirString applies separate length and character rules to directory names.
 */
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "dtesk/error_codes.h"
#include "dtesk/path_helpers.h"
#include "dtesk/raw_file_handler.h"
#include "dtesk/tables.h"
#include "interface/reporting.h"

// Kind tables, the composition of paths and patterns from their rows, listing chains, and the
// check of directory names.

namespace dtesk::engine {
namespace {

struct KnownTables {
  std::mutex mutex;
  std::vector<KindTable> tables;
};

// The local static is built on first use, so a table can be made known during the static
// initialization of another source file, whatever the order.
KnownTables& Known() {
  static KnownTables known;
  return known;
}

}  // namespace

void KnowKindTable(KindTable table) {
  KnownTables& known = Known();
  const std::lock_guard lock(known.mutex);
  for (KindTable& entry : known.tables) {
    // A table made known again has its count replaced, so an address has one entry.
    if (entry.rows == table.rows) {
      entry.count = table.count;
      return;
    }
  }
  known.tables.push_back(table);
}

KindTable KnownKindTable(const S_RawFileInf* rows) {
  KnownTables& known = Known();
  const std::lock_guard lock(known.mutex);
  for (const KindTable& entry : known.tables) {
    if (entry.rows == rows) return entry;
  }
  // A count of 0 makes KindRow answer null for every kind of an unknown table.
  return {rows, 0};
}

const S_RawFileInf* KindRow(KindTable table, LONG kind) {
  if (table.rows == nullptr || kind < 0) return nullptr;
  // With a count of 5, kinds 0 to 4 give a row, while 5 and -1 give null.
  return static_cast<std::size_t>(kind) < table.count ? table.rows + kind : nullptr;
}

std::vector<const S_RawFileInf*> ListedRows(KindTable table, LONG kind) {
  std::vector<const S_RawFileInf*> rows;
  const S_RawFileInf* row = KindRow(table, kind);
  // The visit limit ends a chain that loops. In a table of 3 rows where 1 leads to 2 and 2 back to
  // 1, starting at 1 lists rows 1, 2, 1 and stops.
  for (std::size_t visited = 0; row != nullptr && visited < table.count; ++visited) {
    // A row without a name but with a successor only leads to other rows and is not listed.
    // Without a successor it is listed, and its pattern uses "*".
    const bool groupHead = row->lpszName == nullptr && row->wNextKind != 0;
    if (!groupHead) rows.push_back(row);
    // Zero means the end of the chain, so row 0 can start a listing but not be linked to. A link
    // outside the table ends the chain as well.
    if (row->wNextKind == 0) break;
    row = KindRow(table, row->wNextKind);
  }
  return rows;
}

// The pattern is relative to the project. lpszDir and lpszExt must not be null; only the name has
// a substitute.
std::string RowSearchPattern(const S_RawFileInf& row) {
  return std::string(row.lpszDir) + (row.lpszName != nullptr ? row.lpszName : "*") + row.lpszExt;
}

}  // namespace dtesk::engine

namespace {

constexpr int kMaxNameLength = 12;
constexpr int kMaxDottedNameLength = 8;
constexpr int kMaxExtensionLength = 3;
constexpr LONG kZaqeNameFormat = 6;

}  // namespace

namespace {

// The parts concatenated into one string, allocated once.
CString Concatenate(std::initializer_list<std::string_view> parts) {
  std::size_t length = 0;
  for (std::string_view part : parts) length += part.size();
  std::string text;
  text.reserve(length);
  for (std::string_view part : parts) text.append(part);
  return CString(std::move(text));
}

}  // namespace

CString VEZTeskRawFileHandler::FullFilePath(const S_RawFileInf& row, const CString& projectPath,
                                            const CString& fileName) {
  // No separator is inserted, so the project path and lpszDir must bring their own: "P\", "D\",
  // "A" and ".E" give "P\D\A.E".
  return Concatenate({projectPath.View(), row.lpszDir, fileName.View(), row.lpszExt});
}

CString VEZTeskRawFileHandler::SearchPattern(const S_RawFileInf& row, const CString& projectPath) {
  return Concatenate(
      {projectPath.View(), row.lpszDir, row.lpszName != nullptr ? row.lpszName : "*", row.lpszExt});
}

std::vector<const S_RawFileInf*> VEZTeskRawFileHandler::ListingRows(const S_RawFileInf* fileTable,
                                                                    SHORT kind) {
  return dtesk::engine::ListedRows(dtesk::engine::KnownKindTable(fileTable), kind);
}

BOOL VEZTeskRawFileHandler::ComposeFilePath(const S_RawFileInf& row, const CString* projectPath,
                                            const CString* fileName, SHORT reportKind,
                                            CString* fullPath) {
  // The check comes before the join, so a refused name leaves fullPath untouched.
  if (!dtesk::host::IsPlainName(*fileName)) {
    dtesk::reporting::RecordOsFailure(*this, static_cast<LONG>(ERROR_INVALID_NAME), *fileName,
                                      reportKind);
    return FALSE;
  }
  *fullPath = FullFilePath(row, *projectPath, *fileName);
  return TRUE;
}

CString VEZTeskRawFileHandler::LastPathComponent(const CString& path) {
  const char* separator = dtesk::host::FindLastSeparator(path);
  // A path that ends in a separator gives an empty string.
  return separator != nullptr ? CString(separator + 1) : path;
}

int VEZTeskRawFileHandler::CheckDirString(CString* name, LONG format) {
  const int length = name->GetLength();
  const int dot = name->ReverseFind('.');
  // Without a dot, 12 characters are allowed; with one, 8 in total and 3 after the last dot.
  // "ABCD.EXT" passes, "ABCDE.EXT" is too long and "ABC.LONG" has too long an extension. A name
  // that breaks both the length and character rules is reported as too long.
  const bool tooLong =
      length > kMaxNameLength ||
      (dot >= 0 && (length > kMaxDottedNameLength || length - dot - 1 > kMaxExtensionLength));
  if (tooLong) {
    dtesk::reporting::RecordCode(*this, dtesk::errors::kNameTooLong);
    return FALSE;
  }
  if (CheckDirCharValidity(name, format)) return TRUE;
  dtesk::reporting::RecordCode(*this, format == kZaqeNameFormat
                                          ? dtesk::errors::kProjectNameCharacterRejected
                                          : dtesk::errors::kNameCharacterRejected);
  return FALSE;
}

BOOL VEZTeskRawFileHandler::AppendSearchTitles(const CString& pattern, SHORT reportKind,
                                               CStringArray* list) {
  return dtesk::reporting::Reporting(*this, reportKind, [&] {
    CFileFind finder;
    if (!finder.FindFile(pattern)) {
      const DWORD error = GetLastError();
      // Finding no match is a success that adds nothing.
      if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND) return TRUE;
      dtesk::reporting::RecordOsFailure(*this, static_cast<LONG>(error), pattern, reportKind);
      return FALSE;
    }
    DWORD error = ERROR_SUCCESS;
    for (BOOL more = TRUE; more;) {
      // FindNextFile makes an entry current and returns FALSE already for the last one, so the
      // body must still handle that entry. The error is read at once, before other calls can
      // change it.
      more = finder.FindNextFile();
      error = more ? ERROR_SUCCESS : GetLastError();
      if (finder.IsDots()) continue;
      CString title = finder.GetFileTitle();
      title.MakeUpper();
      list->Add(std::move(title));
    }
    if (error == ERROR_SUCCESS || error == ERROR_NO_MORE_FILES) return TRUE;
    // A broken search empties the whole list, including titles that were there before this call.
    list->RemoveAll();
    dtesk::reporting::RecordOsFailure(*this, static_cast<LONG>(error), pattern, reportKind);
    return FALSE;
  });
}
