#pragma once

// The file operations behind CFile, the C run-time calls and the replace operation. Each returns 0
// or the Windows error of its failure.

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "dtesk/time.h"
#include "dtesk/types.h"
#include "platform/fs/open_file.h"
#include "platform/fs/resolve.h"

struct statx;

namespace dtesk::platform::detail {

// Removes a file (not a directory): 2, 3, 5 (read-only, directory), 32 (open elsewhere).
DWORD RemoveFile(std::string_view path);

// What RemoveIfWritableFile did: removed a writable regular file (`error` the removal's answer),
// or found a link or anything else there and left it.
struct WritableRemoval {
  enum Kind { done, link, other } kind;
  DWORD error;
};
// Removes the entry at `path` (relative to `dirFd`, named `diskName`) when it is a writable regular
// file, with RemoveFile's checks; a clear's common case in one open.
WritableRemoval RemoveIfWritableFile(int dirFd, const char* path, std::string_view diskName);

// Renames a file or directory without replacing anything: 183 when the target exists (a change of
// case only of the same entry is allowed), 2, 3, 32 (open elsewhere, or the current directory), 17.
DWORD RenameEntry(std::string_view oldPath, std::string_view newPath);

// True when the directory whose status (its own, not a link's) is `directory` is the process's
// current directory, which Windows neither removes nor renames.
bool IsCurrentDirectory(const struct stat& directory);

struct EntryStatus {
  std::string fullPath;  // full Windows path, last component in its spelling on disk
  std::string diskName;
  struct stat st {};
  DWORD attributes = 0;  // without "normal"
  FILETIME creation{}, access{}, write{};
};

// Status of the entry at `posix` (following links); `isLink` adds the reparse-point attribute.
DWORD StatusAt(const std::string& posix, std::string_view diskName, bool isLink, EntryStatus& out);
// Status of the file open as `fd`, whose name on disk is `diskName` (as StatusAt; `fullPath` not
// set).
DWORD StatusOfOpen(int fd, std::string_view diskName, EntryStatus& out);
// The look at the descriptor that StatusOfOpen takes (statx). 0 or an errno.
int StatxOfOpen(int fd, struct statx& sx);
// StatusOfOpen from the answer `sx` of StatxOfOpen(fd, sx), taken by the caller.
DWORD StatusOfOpenFrom(int fd, const struct statx& sx, std::string_view diskName, EntryStatus& out);
// Status of the entry `path` names.
DWORD Status(std::string_view path, EntryStatus& out);

// Changes the settable attributes of the entry at `path`.
DWORD SetAttributes(std::string_view path, DWORD attributes);
// Makes the entry read-only, or writable, keeping its other attributes (what _chmod does): one
// resolution, one open, then SetAttributes' change. 0 or the error.
DWORD SetReadOnly(std::string_view path, bool readOnly);

// Forgets which devices refused renameat2(RENAME_NOREPLACE), so the next rename asks again (tests).
void ForgetRenameFallbacks();

// Windows error for a failed descriptor operation.
DWORD ErrorFromErrno(int error);

}  // namespace dtesk::platform::detail
