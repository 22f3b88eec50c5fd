#include "platform/fs/entry_query.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dtesk/drive_map.h"
#include "dtesk/last_error.h"
#include "platform/fs/resolve.h"

namespace dtesk::platform {

std::optional<EntryType> EntryTypeNoFollow(std::string_view windowsPath) {
  detail::Resolved r;
  if (detail::Resolve(windowsPath, r) != ERROR_SUCCESS) return std::nullopt;
  if (!r.exists && !r.isRoot) return std::nullopt;
  // Not through the fault seam: the walks ask this to keep off links, and an injected failure
  // would have them take a link for what it leads to.
  struct stat own {};
  if (::lstat(r.posix.c_str(), &own) != 0) return std::nullopt;
  if (S_ISLNK(own.st_mode)) {
    struct stat target {};
    const bool toDirectory = ::stat(r.posix.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    return toDirectory ? EntryType::directoryLink : EntryType::fileLink;
  }
  if (S_ISDIR(own.st_mode)) return EntryType::directory;
  return S_ISREG(own.st_mode) ? EntryType::file : EntryType::other;
}

bool IsFileSystemRoot(std::string_view windowsPath) {
  // Resolved first, so that a link is found by a name in any case.
  std::optional<std::string> posixPath = ResolvePosixPath(windowsPath);
  if (!posixPath) posixPath = WindowsToPosixPath(windowsPath);
  if (!posixPath) return false;
  char real[PATH_MAX];
  return *posixPath == "/" ||
         (::realpath(posixPath->c_str(), real) != nullptr && std::strcmp(real, "/") == 0);
}

bool SameEntry(std::string_view first, std::string_view second) {
  const std::optional<std::string> one = ResolvePosixPath(first);
  const std::optional<std::string> two = ResolvePosixPath(second);
  struct stat a {};
  struct stat b {};
  return one && two && ::stat(one->c_str(), &a) == 0 && ::stat(two->c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace dtesk::platform
