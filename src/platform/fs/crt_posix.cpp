/*
 * Carries out directory, permission and temporary-name calls on Linux. The directory calls first
 * resolve the Windows path to a disk path, then check the Windows rules that POSIX does not
 * enforce, and only then make the system call. Its errno is turned into a Windows error, or saved,
 * before another call can change it. The crt functions report failures through FailCrt,
 * SetCurrentDirectoryA through FailWin32.
 */
#include "platform/fs/crt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "dtesk/drive_map.h"
#include "dtesk/last_error.h"
#include "platform/fs/attributes.h"
#include "platform/fs/errors.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/names.h"
#include "platform/fs/paths.h"
#include "platform/fs/resolve.h"
#include "platform/fs/search.h"
#include "platform/fs/sys.h"

namespace crt {
namespace {

using namespace dtesk::platform;
using detail::FailCrt;

// Resolution for the directory calls: a file on the way means a missing directory.
DWORD ResolveDirectoryCall(const char* path, detail::Resolved& out) {
  if (!path) return ERROR_INVALID_PARAMETER;
  const DWORD error = detail::Resolve(path, out);
  // Error 267 would reach the caller as EINVAL; as error 3 it gives the ENOENT of a missing
  // parent.
  return error == ERROR_DIRECTORY ? ERROR_PATH_NOT_FOUND : error;
}

constinit std::atomic<unsigned> g_tempCounter{0};

}  // namespace

int _mkdir(const char* path) {
  detail::Resolved r;
  if (const DWORD error = ResolveDirectoryCall(path, r)) return FailCrt(error);
  if (r.exists) return FailCrt(ERROR_ALREADY_EXISTS);
  if (r.diskName.empty()) return FailCrt(ERROR_INVALID_NAME);
  if (sys::MkdirAt(AT_FDCWD, r.posix.c_str(), 0777) != 0) {
    // Here ENOENT speaks of the parent, not of the new directory, hence "path not found".
    if (errno == ENOENT) return FailCrt(ERROR_PATH_NOT_FOUND);
    return FailCrt(detail::WindowsErrorFromErrno(errno));
  }
  return 0;
}

int _rmdir(const char* path) {
  detail::Resolved r;
  if (const DWORD error = ResolveDirectoryCall(path, r)) return FailCrt(error);
  if (!r.exists) return FailCrt(ERROR_FILE_NOT_FOUND);
  if (r.isRoot) return FailCrt(ERROR_ACCESS_DENIED);
  struct stat st {};
  // A link at the end is not followed, so the entry itself is judged and a link is seen as one.
  if (sys::StatAt(AT_FDCWD, r.posix.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return FailCrt(detail::WindowsErrorFromErrno(errno));
  }
  if (S_ISLNK(st.st_mode)) {
    // A directory link goes as a link; its target stays.
    if (!detail::IsDirectoryEntry(r.posix)) return FailCrt(ERROR_DIRECTORY);
    // The flag is 0 because AT_REMOVEDIR refuses a link even when it leads to a directory.
    return sys::UnlinkAt(AT_FDCWD, r.posix.c_str(), 0) == 0
               ? 0
               : FailCrt(detail::WindowsErrorFromErrno(errno));
  }
  if (!S_ISDIR(st.st_mode)) return FailCrt(ERROR_DIRECTORY);
  // The directory's own status answers for its read-only attribute and for whether it is the
  // current directory (the path ends in no link). A stored value that cannot be read refuses
  // nothing.
  const detail::StoredAttributes stored = detail::ReadStoredAt(r.posix, st.st_dev);
  // Only a stored read-only bit refuses; a directory of mode 0555 without one passes, since
  // AttributesOf ignores a directory's mode.
  if (!stored.error && (detail::AttributesOf(st, r.diskName, stored) & detail::kReadOnly)) {
    return FailCrt(ERROR_ACCESS_DENIED);
  }
  if (detail::IsCurrentDirectory(st)) return FailCrt(ERROR_SHARING_VIOLATION);
  if (sys::UnlinkAt(AT_FDCWD, r.posix.c_str(), AT_REMOVEDIR) != 0) {
    // POSIX allows either errno for a directory that is not empty.
    if (errno == EEXIST || errno == ENOTEMPTY) return FailCrt(ERROR_DIR_NOT_EMPTY);
    return FailCrt(detail::WindowsErrorFromErrno(errno));
  }
  return 0;
}

int _chmod(const char* path, int mode) {
  if (!path) return FailCrt(ERROR_INVALID_PARAMETER);
  // Mode 0x0180 contains 0x0080 and makes the entry writable; 0x0100 alone makes it read-only.
  return detail::CrtResult(detail::SetReadOnly(path, (mode & _S_IWRITE) == 0));
}

int _access(const char* path, int mode) {
  if (mode != 0 && mode != 2 && mode != 4 && mode != 6) return FailCrt(ERROR_INVALID_PARAMETER);
  if (!path) return FailCrt(ERROR_INVALID_PARAMETER);
  detail::EntryStatus status;
  if (const DWORD error = detail::Status(path, status)) return FailCrt(error);
  // Every directory counts as writable here, read-only or not (entries can still be made in it).
  const bool readOnlyFile =
      (status.attributes & detail::kReadOnly) && !(status.attributes & detail::kDirectory);
  // Mode 6 contains bit 2 and is tested here; mode 4 needs no more than a status that could be
  // read.
  if ((mode & 2) && readOnlyFile) return FailCrt(ERROR_ACCESS_DENIED);
  return 0;
}

char* _tempnam(const char*, const char* prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string directory = base && *base == '/' ? base : "/tmp";
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  const std::string stem = prefix ? prefix : "";
  if (detail::CheckComponent(stem) != ERROR_SUCCESS) {
    FailCrt(ERROR_INVALID_NAME);
    return nullptr;
  }
  // Neighbouring process ids start 7919 apart: id 1000 at 7919000, id 1001 at 7926919. Overflow
  // merely wraps, and a clash costs another try.
  const unsigned start = static_cast<unsigned>(::getpid()) * 7919u;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const unsigned number = start + g_tempCounter.fetch_add(1, std::memory_order_relaxed);
    auto disk = detail::NameToDisk(stem + std::to_string(number % 100000000u));
    if (!disk) break;
    const std::string posix = detail::JoinPosix(directory, *disk);
    auto windows = PosixToWindowsPath(posix);
    // Checked before the file is made, so giving up here leaves nothing on disk.
    if (!windows || windows->size() >= MAX_PATH) break;
    const int fd =
        sys::OpenAt(AT_FDCWD, posix.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0) {
      // A taken name leads to the next number, up to 1000 tries; another failure ends the call.
      if (errno == EEXIST) continue;
      FailCrt(detail::WindowsErrorFromErrno(errno));
      return nullptr;
    }
    sys::Close(fd);
    char* result = static_cast<char*>(std::malloc(windows->size() + 1));
    if (!result) {
      // The caller will not learn the name, so the reserved file is removed.
      sys::UnlinkAt(AT_FDCWD, posix.c_str(), 0);
      FailCrt(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    std::memcpy(result, windows->c_str(), windows->size() + 1);
    return result;
  }
  FailCrt(ERROR_PATH_NOT_FOUND);
  return nullptr;
}

}  // namespace crt

BOOL SetCurrentDirectoryA(LPCSTR path) {
  using namespace dtesk::platform;
  if (!path) return detail::FailWin32(ERROR_INVALID_PARAMETER);
  detail::Resolved r;
  if (const DWORD error = detail::Resolve(path, r)) return detail::FailWin32(error);
  if (!r.exists) return detail::FailWin32(ERROR_FILE_NOT_FOUND);
  if (const DWORD error = detail::CheckIsDirectory(r.posix)) return detail::FailWin32(error);
  // O_PATH needs no read permission on the directory, and O_DIRECTORY refuses anything else that
  // has taken its place since the check.
  const int fd = sys::OpenAt(AT_FDCWD, r.posix.c_str(), O_PATH | O_DIRECTORY);
  if (fd < 0) return detail::FailWin32(detail::WindowsErrorFromErrno(errno));
  const int result = sys::Fchdir(fd);
  // Saved first, since Close may change errno.
  const int error = errno;
  sys::Close(fd);
  if (result != 0) return detail::FailWin32(detail::WindowsErrorFromErrno(error));
  return TRUE;
}
