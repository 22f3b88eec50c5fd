#pragma once

// Replacing a file's content as a whole (rewriting a program file, for instance), so that a failure
// at any point leaves the old file as it was.
//
// Begin resolves the entry and refuses as a create-and-write open would: 3 (directory missing),
// 5 (read-only, a directory, hidden or system), 32 (open elsewhere), 123, 206; it then holds the
// file exclusively until Commit or Abandon, so no other open of it succeeds meanwhile. The content
// goes to a new private file in the same directory (see private_content.h), which takes the owner,
// group, mode and extended attributes of the old file (its DOS attributes with archive set).
// Commit flushes it to the disk (when the old file held data) and renames it over exactly that
// entry, so the name keeps its spelling. On any failure the old file is untouched and the new one
// removed. A missing file is created under the name given, without replacing one that appeared
// meanwhile (80).
// A file with several hard links, or a symbolic link, is rewritten in place instead (after the same
// checks), since a rename would split it from its other names.

#include <memory>
#include <string>

#include "dtesk/exceptions.h"
#include "dtesk/export.h"
#include "dtesk/types.h"

namespace dtesk::platform {

class DTESK_API FileReplacement {
 public:
  FileReplacement();
  ~FileReplacement();  // abandons an uncommitted replacement
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Starts replacing `path`. FALSE with *error filled (as CFile::Open fills it) on failure.
  BOOL Begin(LPCTSTR path, CFileException* error = nullptr);
  // Appends to the new content; throws CFileException* on failure (the replacement is then
  // abandoned at the end).
  void Write(const void* data, UINT count);
  // Puts the new content in place. FALSE with *error filled on failure (old file untouched).
  BOOL Commit(CFileException* error = nullptr);
  // Drops the new content; the old file stays as it was.
  void Abandon();

 private:
  struct State;  // each system's own

  // Each system's steps, which Begin, Write and Commit report for alike. Start makes state_ for
  // `path` (0) or answers the Windows error it refuses with; Append adds to the new content and
  // PutInPlace puts it in place (0 or the Windows error; Commit abandons state_ after it either
  // way).
  DWORD Start(LPCTSTR path);
  DWORD Append(const char* data, UINT count);
  DWORD PutInPlace();

  std::unique_ptr<State> state_;
  std::string path_;   // as passed to Begin
  DWORD failure_ = 0;  // the first failure of a Write since Begin
};

// Begin + Write(data, size) + Commit in one call.
DTESK_API BOOL ReplaceFileContent(LPCTSTR path, const void* data, std::size_t size,
                                  CFileException* error = nullptr);

}  // namespace dtesk::platform
