#include "platform/fs/file_ops.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_set>

#include "dtesk/last_error.h"
#include "platform/fs/attributes.h"
#include "platform/fs/dir_cache.h"
#include "platform/fs/entry_query.h"
#include "platform/fs/errors.h"
#include "platform/fs/names.h"
#include "platform/fs/sharing.h"
#include "platform/fs/sys.h"
#include "platform/fs/tree_walk.h"

namespace dtesk::platform::detail {
namespace {

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void CloseQuietly(int fd) {
  if (fd >= 0) sys::Close(fd);
}

FILETIME ToFileTime(const timespec& t) { return FileTimeFromUnix(t.tv_sec, t.tv_nsec); }

// Devices where renameat2(RENAME_NOREPLACE) is refused (EINVAL from NFS or FUSE); made on first
// use and never destroyed (usable from static initialisers and destructors).
constinit std::mutex g_noReplaceMutex;
std::unordered_set<dev_t>& NoReplaceRefusingDevices() {
  static auto* const devices = new std::unordered_set<dev_t>;
  return *devices;
}

bool NoReplaceUnsupported(dev_t device) {
  std::lock_guard lock(g_noReplaceMutex);
  return NoReplaceRefusingDevices().count(device) != 0;
}

// Renames without replacing: renameat2 where the file system takes the flag, else link + unlink
// for files and check-then-rename for directories (POSIX rename only ever replaces an empty
// directory). 0 or an errno.
int RenameNoReplace(const std::string& from, const std::string& to, const struct stat& st) {
  if (!NoReplaceUnsupported(st.st_dev)) {
    if (sys::RenameAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
      return 0;
    if (errno != EINVAL) return errno;
    struct stat target {};
    const bool intoItself = S_ISDIR(st.st_mode) && to.compare(0, from.size() + 1, from + "/") == 0;
    if (intoItself || sys::StatAt(AT_FDCWD, to.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0) {
      return EINVAL;
    }
    std::lock_guard lock(g_noReplaceMutex);
    NoReplaceRefusingDevices().insert(st.st_dev);
  }
  if (S_ISDIR(st.st_mode)) {
    struct stat target {};
    if (sys::StatAt(AT_FDCWD, to.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return sys::RenameAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0 ? 0 : errno;
  }
  if (sys::LinkAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) return errno;
  if (sys::UnlinkAt(AT_FDCWD, from.c_str(), 0) != 0) {
    const int error = errno;
    sys::UnlinkAt(AT_FDCWD, to.c_str(), 0);
    return error;
  }
  return 0;
}

// A temporary sibling name for a change of case on a directory that folds case itself.
std::string SiblingName(const std::string& parent, int attempt) {
  return JoinPosix(parent,
                   ".dtesk-rename-" + std::to_string(::getpid()) + "-" + std::to_string(attempt));
}

}  // namespace

DWORD ErrorFromErrno(int error) { return WindowsErrorFromErrno(error); }

void ForgetRenameFallbacks() {
  std::lock_guard lock(g_noReplaceMutex);
  NoReplaceRefusingDevices().clear();
}

DWORD RemoveFile(std::string_view path) {
  for (int attempt = 0; attempt < kRaceAttempts; ++attempt) {
    Resolved r;
    if (const DWORD error = ResolveForFile(path, r)) return error;
    if (!r.exists) return ERROR_FILE_NOT_FOUND;
    if (r.isRoot) return ERROR_ACCESS_DENIED;
    struct stat link {};
    if (sys::StatAt(AT_FDCWD, r.posix.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) {
        ForgetUnwatchedListingsOnWayTo(r.posix);  // listed, yet gone: read the way again
        continue;
      }
      return ErrorFromErrno(errno);
    }
    if (S_ISDIR(link.st_mode)) return ERROR_ACCESS_DENIED;
    if (S_ISLNK(link.st_mode)) {
      if (IsDirectoryEntry(r.posix)) return ERROR_ACCESS_DENIED;  // a directory link
      return sys::UnlinkAt(AT_FDCWD, r.posix.c_str(), 0) == 0 ? ERROR_SUCCESS
                                                              : ErrorFromErrno(errno);
    }
    const int fd = sys::OpenAt(AT_FDCWD, r.posix.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      if (errno == ENOENT) {
        ForgetUnwatchedListingsOnWayTo(r.posix);
        continue;
      }
      return ErrorFromErrno(errno);
    }
    struct stat st {};
    DWORD error = sys::Fstat(fd, &st) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno);
    if (!error && !SameEntry(st, link)) {
      CloseQuietly(fd);
      continue;
    }
    if (!error) error = AcquireForDelete(fd);
    if (!error) {
      const StoredAttributes stored = ReadStored(fd, st.st_dev);
      if (stored.error)
        error = ErrorFromErrno(stored.error);
      else if (AttributesOf(st, r.diskName, stored) & kReadOnly)
        error = ERROR_ACCESS_DENIED;
    }
    if (!error && sys::UnlinkAt(AT_FDCWD, r.posix.c_str(), 0) != 0) error = ErrorFromErrno(errno);
    CloseQuietly(fd);
    return error;
  }
  return ERROR_SHARING_VIOLATION;
}

bool IsCurrentDirectory(const struct stat& directory) {
  struct stat here {};
  return sys::StatAt(AT_FDCWD, ".", &here, 0) == 0 && SameEntry(here, directory);
}

DWORD RenameEntry(std::string_view oldPath, std::string_view newPath) {
  Resolved from;
  if (const DWORD error = ResolveForFile(oldPath, from)) return error;
  if (!from.exists) return ERROR_FILE_NOT_FOUND;
  if (from.isRoot) return ERROR_ACCESS_DENIED;
  Resolved to;
  if (const DWORD error = ResolveForFile(newPath, to)) return error;
  if (to.isRoot) return ERROR_ACCESS_DENIED;
  std::string target = to.posix;
  const bool caseOnly = to.exists && to.posix == from.posix;
  if (to.exists && !caseOnly) return ERROR_ALREADY_EXISTS;
  if (caseOnly) {
    // The caller's spelling of the new name, not the one on disk.
    auto spelled = NameToDisk(to.givenName);
    if (!spelled) return ERROR_INVALID_NAME;
    if (*spelled == from.diskName) return ERROR_SUCCESS;
    target = JoinPosix(to.Parent(), *spelled);
  } else if (to.diskName.empty()) {
    return ERROR_INVALID_NAME;
  }
  struct stat st {};
  if (sys::StatAt(AT_FDCWD, from.posix.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno);
  }
  if (S_ISDIR(st.st_mode) && IsCurrentDirectory(st)) return ERROR_SHARING_VIOLATION;
  int lockFd = -1;
  if (S_ISREG(st.st_mode)) {
    // A rename is an open for delete: refused while the file is open.
    lockFd = sys::OpenAt(AT_FDCWD, from.posix.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (lockFd >= 0) {
      if (const DWORD error = AcquireForDelete(lockFd)) {
        CloseQuietly(lockFd);
        return error;
      }
    }
  }
  int error;
  if (caseOnly) {
    // Through a temporary name, so that a directory that folds case itself sees a real change.
    std::string middle;
    error = EEXIST;
    for (int attempt = 0; attempt < kRaceAttempts && error == EEXIST; ++attempt) {
      middle = SiblingName(from.Parent(), attempt);
      error = RenameNoReplace(from.posix, middle, st);
    }
    if (error == 0) {
      error = RenameNoReplace(middle, target, st);
      if (error != 0) RenameNoReplace(middle, from.posix, st);
    }
  } else {
    error = RenameNoReplace(from.posix, target, st);
  }
  CloseQuietly(lockFd);
  if (error == 0) return ERROR_SUCCESS;
  if (error == EEXIST || error == ENOTEMPTY) return ERROR_ALREADY_EXISTS;
  if (error == ENOENT) return ERROR_PATH_NOT_FOUND;
  return ErrorFromErrno(error);
}

namespace {

// Fills `out` from a statx answer and the entry's stored attributes.
DWORD FillStatus(const struct statx& sx, std::string_view diskName, bool isLink,
                 const StoredAttributes& stored, EntryStatus& out) {
  if (stored.error) return ErrorFromErrno(stored.error);
  struct stat& st = out.st;
  out.diskName = diskName;
  out.attributes = AttributesOf(st, diskName, stored) | (isLink ? kReparsePoint : 0);
  out.write = ToFileTime(st.st_mtim);
  out.access = ToFileTime(st.st_atim);
  out.creation =
      (sx.stx_mask & STATX_BTIME)
          ? FileTimeFromUnix(static_cast<time_t>(sx.stx_btime.tv_sec), sx.stx_btime.tv_nsec)
          : out.write;
  return ERROR_SUCCESS;
}

// The fields of `st` that the status uses, from a statx answer.
void StatFromStatx(const struct statx& sx, struct stat& st) {
  st = {};
  st.st_mode = sx.stx_mode;
  st.st_size = static_cast<off_t>(sx.stx_size);
  st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st.st_ino = sx.stx_ino;
  st.st_nlink = sx.stx_nlink;
  st.st_uid = sx.stx_uid;
  st.st_gid = sx.stx_gid;
  st.st_mtim = {static_cast<time_t>(sx.stx_mtime.tv_sec), sx.stx_mtime.tv_nsec};
  st.st_atim = {static_cast<time_t>(sx.stx_atime.tv_sec), sx.stx_atime.tv_nsec};
  st.st_ctim = {static_cast<time_t>(sx.stx_ctime.tv_sec), sx.stx_ctime.tv_nsec};
}

constexpr unsigned kStatusMask = STATX_BASIC_STATS | STATX_BTIME;

}  // namespace

DWORD StatusAt(const std::string& posix, std::string_view diskName, bool isLink, EntryStatus& out) {
  struct statx sx {};
  if (sys::StatxAt(AT_FDCWD, posix.c_str(), 0, kStatusMask, &sx) != 0) {
    return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno);
  }
  StatFromStatx(sx, out.st);
  return FillStatus(sx, diskName, isLink, ReadStoredAt(posix, out.st.st_dev), out);
}

int StatxOfOpen(int fd, struct statx& sx) {
  return sys::StatxAt(fd, "", AT_EMPTY_PATH, kStatusMask, &sx) == 0 ? 0 : errno;
}

DWORD StatusOfOpen(int fd, std::string_view diskName, EntryStatus& out) {
  struct statx sx {};
  if (const int error = StatxOfOpen(fd, sx)) return ErrorFromErrno(error);
  return StatusOfOpenFrom(fd, sx, diskName, out);
}

DWORD StatusOfOpenFrom(int fd, const struct statx& sx, std::string_view diskName,
                       EntryStatus& out) {
  StatFromStatx(sx, out.st);
  return FillStatus(sx, diskName, false, ReadStored(fd, out.st.st_dev), out);
}

DWORD Status(std::string_view path, EntryStatus& out) {
  // A second try after an entry the cache listed was gone, with the way to it read again.
  for (int attempt = 0;; ++attempt) {
    Resolved r;
    if (const DWORD error = ResolveForFile(path, r)) return error;
    if (!r.exists) return ERROR_FILE_NOT_FOUND;
    bool isLink = false;
    IsDirectoryEntry(r.posix, &isLink);
    out.fullPath = r.windows;
    const DWORD error = StatusAt(r.posix, r.diskName, isLink && IsDirectoryEntry(r.posix), out);
    if (error != ERROR_FILE_NOT_FOUND || attempt == 1) return error;
    ForgetUnwatchedListingsOnWayTo(r.posix);
  }
}

namespace {

// Resolves `path` to an existing entry, opens it and hands `change(fd, st, diskName)` the open
// entry and its status; `change` answers 0 or an errno.
template <typename Change>
DWORD ChangeEntry(std::string_view path, Change change) {
  Resolved r;
  if (const DWORD error = ResolveForFile(path, r)) return error;
  if (!r.exists) return ERROR_FILE_NOT_FOUND;
  // Only files and directories carry attributes here; a FIFO, socket or device is refused (5)
  // without opening it where the listing shows it, else on the descriptor of a non-blocking open.
  if (ListedAsSpecial(r.type)) return ERROR_ACCESS_DENIED;
  const int fd = sys::OpenAt(AT_FDCWD, r.posix.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENXIO || errno == ENODEV) return ERROR_ACCESS_DENIED;
    return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno);
  }
  struct stat st {};
  int error = sys::Fstat(fd, &st) == 0 ? 0 : errno;
  if (!error && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    CloseQuietly(fd);
    return ERROR_ACCESS_DENIED;
  }
  if (!error) error = change(fd, st, r.diskName);
  CloseQuietly(fd);
  return error ? ErrorFromErrno(error) : ERROR_SUCCESS;
}

}  // namespace

DWORD SetAttributes(std::string_view path, DWORD attributes) {
  return ChangeEntry(path, [&](int fd, const struct stat& st, const std::string& diskName) {
    return ChangeAttributes(fd, st, diskName, attributes);
  });
}

DWORD SetReadOnly(std::string_view path, bool readOnly) {
  return ChangeEntry(path, [&](int fd, const struct stat& st, const std::string& diskName) {
    const StoredAttributes stored = ReadStored(fd, st.st_dev);
    if (stored.error) return stored.error;
    const DWORD settable = AttributesOf(st, diskName, stored) & kSettable;
    return ChangeAttributes(fd, st, diskName,
                            readOnly ? settable | kReadOnly : settable & ~kReadOnly, stored);
  });
}

}  // namespace dtesk::platform::detail

namespace dtesk::platform::detail {

WritableRemoval RemoveIfWritableFile(int dirFd, const char* path, std::string_view diskName) {
  // One open answers the link, type and attribute questions; a writable file is what the change
  // to writable leaves as it is, and RemoveFile's checks are then made on this same open.
  const int fd = sys::OpenAt(dirFd, path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {errno == ELOOP ? WritableRemoval::link : WritableRemoval::other, 0};
  WritableRemoval outcome{WritableRemoval::other, 0};
  struct stat st {};
  if (sys::Fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const StoredAttributes stored = ReadStored(fd, st.st_dev);
    if (!stored.error && !(AttributesOf(st, diskName, stored) & kReadOnly)) {
      DWORD error = AcquireForDelete(fd);
      if (!error && sys::UnlinkAt(dirFd, path, 0) != 0) error = ErrorFromErrno(errno);
      outcome = {WritableRemoval::done, error};
    }
  }
  CloseQuietly(fd);
  return outcome;
}

}  // namespace dtesk::platform::detail

namespace dtesk::platform {

namespace {

DWORD RemoveMadeWritable(std::string_view path) {
  using namespace detail;
  Resolved r;
  if (ResolveForFile(path, r) == ERROR_SUCCESS && r.exists && !r.isRoot) {
    const WritableRemoval removal = RemoveIfWritableFile(AT_FDCWD, r.posix.c_str(), r.diskName);
    if (removal.kind == WritableRemoval::done) return removal.error;
    if (removal.kind == WritableRemoval::link) return RemoveFile(path);  // removed as itself
  }
  // Anything else as the two calls do it: a link keeps its target's attributes.
  const std::optional<EntryType> own = EntryTypeNoFollow(path);
  if (!own || !IsLink(*own)) SetReadOnly(path, false);
  return RemoveFile(path);
}

}  // namespace

DWORD RemoveFileMadeWritable(std::string_view path) {
  const DWORD error = RemoveMadeWritable(path);
  if (error) detail::FailCrt(error);  // the last error and errno, as crt::remove leaves them
  return error;
}

}  // namespace dtesk::platform
