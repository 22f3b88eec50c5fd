#pragma once

// Directory handles for walks that remove or copy trees. A handle is opened on a directory without
// following a link at its last component, and every entry below it is reached relative to it
// (openat with O_NOFOLLOW | O_DIRECTORY, unlinkat), so a directory swapped for a link in the middle
// of a walk is never followed: opening the link as a directory fails and it can be removed as an
// entry, its target untouched. On Windows a handle holds its directory open without sharing
// deletion, so the directory cannot be renamed, removed or replaced while the walk is in it, and
// the entries below it are reached by path.
//
// The path-based calls report a directory link as a directory with the reparse-point attribute
// (0x400, FILE_ATTRIBUTE_REPARSE_POINT); crt::_rmdir removes such a link itself, never its target.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dtesk/export.h"
#include "dtesk/types.h"
#include "platform/fs/entry_query.h"

class CFile;
struct CFileStatus;

namespace dtesk::platform {

// Gives the file open in `file` the times and attributes of `status`, through its own descriptor,
// exactly as CFile::SetStatus(fileName, status) would give them to it once closed, and throws as
// that does (a CFileException* naming `fileName`): 5 when the times are to be set on a file that
// is read-only by then. For the copy of a file, whose status is set before the copy is closed.
DTESK_API void SetOpenFileStatus(CFile& file, LPCTSTR fileName, const CFileStatus& status);

// Removes the file or link at a Windows path as a clear does: a file (not a link) made writable
// first, as crt::_chmod(path, _S_IREAD | _S_IWRITE) would (its failure ignored), then removed as
// crt::remove does (setting the last error and errno as it does). 0 or the error of the removal; a
// writable file takes one open.
DTESK_API DWORD RemoveFileMadeWritable(std::string_view path);

// Hands every entry of the directory at the POSIX path `posixDirectory` (without "." and "..") to
// `visit`: its spelling on disk and its DT_* type (DT_UNKNOWN where not known). The entries come
// from the listing that name resolution keeps of the directory, taken now when there is none, so a
// walk that reads a directory this way and then resolves paths in it reads it once. The reading
// itself does not hold up other threads' lookups, so several threads may walk at once.
// `throughLink`: the path goes through a symbolic link. 0, or the errno of reading (nothing visited
// then). `visit` runs while the listing is held: it must not look at paths through this library.
DTESK_API int ListPosixDirectory(
    const std::string& posixDirectory, bool throughLink,
    const std::function<void(std::string_view diskName, unsigned char type)>& visit);

// While it lives (until End), the lookups of this thread take in the directory changes queued by
// then once, at its first lookup: the steps of one operation on one file (the look at its target,
// the opens of source and target) answer as of the moment it began, with one read of the change
// queue instead of one per step. A lookup that finds a listed entry gone reads the queue again.
// Only for steps that change no name themselves: a removal or a new name made in it is not seen by
// the lookups after it until End.
class DTESK_API ChangesTakenOnce {
 public:
  ChangesTakenOnce();
  ~ChangesTakenOnce();
  ChangesTakenOnce(const ChangesTakenOnce&) = delete;
  ChangesTakenOnce& operator=(const ChangesTakenOnce&) = delete;
  // Later lookups take in the changes as each one begins again.
  void End();

 private:
  bool live_ = true;
};

// While it lives, the searches (CFileFind) of this thread read a directory whose listing is not
// kept in step already without keeping what they read: for walks that empty the directories they
// search, where a kept listing would only take in each removal before it is dropped.
class DTESK_API ListingsNotKept {
 public:
  ListingsNotKept();
  ~ListingsNotKept();
  ListingsNotKept(const ListingsNotKept&) = delete;
  ListingsNotKept& operator=(const ListingsNotKept&) = delete;
};

struct WalkEntry {
  std::string name;  // in the code page
  EntryType type;
  DWORD attributes;  // Windows attribute word
  bool openable;     // false when the name on disk cannot be expressed (listed with '?')
};

class DTESK_API DirectoryHandle {
 public:
  DirectoryHandle() = default;
  ~DirectoryHandle();
  DirectoryHandle(DirectoryHandle&& other) noexcept;
  DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;

  // Opens the directory at a Windows path. 0, or the Windows error: 3 missing on the way, 2 last
  // component missing, 267 not a directory (a link counts as not a directory).
  DWORD Open(LPCTSTR windowsPath);
  // Opens the subdirectory `name` (resolved without regard to case) of this one; errors as Open.
  DWORD OpenChild(const char* name, DirectoryHandle& child) const;
  // The entries without "." and "..", in NTFS order (upper-cased UTF-16, name_order.h). 0 or the
  // error.
  DWORD List(std::vector<WalkEntry>& entries) const;
  // Removes the file or link `name` (a link as itself), refusing read-only files (5) and open ones
  // (32) as crt::remove does. 0 or the error.
  DWORD RemoveFile(const char* name) const;
  // Removes the empty subdirectory `name`: 0, 145 not empty, 5 read-only. A directory link is
  // removed as a link.
  DWORD RemoveDirectory(const char* name) const;
  // Makes the entry `name` writable (clears its read-only attribute). 0 or the error.
  DWORD MakeWritable(const char* name) const;
  // RemoveFileMadeWritable(fullPath), where `fullPath` is the Windows path of the entry `name` of
  // this directory (the full path of the directory this handle has open, '\', `name`): through
  // the handle when that path names the entry by `name` alone (an ASCII name the path layer keeps
  // as it is, a path shorter than MAX_PATH), else through the path.
  DWORD RemoveFileMadeWritable(std::string_view name, std::string_view fullPath) const;

  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string posixPath_;
};

}  // namespace dtesk::platform
