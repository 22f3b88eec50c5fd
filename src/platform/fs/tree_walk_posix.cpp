/*
 * Opens, lists and removes directory entries relative to a held descriptor, so a walk keeps to the
 * directory it opened even if the path to it changes. Each name given to a handle first goes
 * through FindChild, which turns it into the spelling on disk; the system calls then use that
 * spelling with fd_. posixPath_ travels with fd_ for the helpers that take a path, such as the
 * lookup of stored attributes, so both are set together. The handle's methods return a Windows
 * error and also set it as the last error, leaving the last error alone on success.
 */
#include "platform/fs/tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dtesk/last_error.h"
#include "dtesk/separators.h"
#include "platform/fs/attributes.h"
#include "platform/fs/dir_cache.h"
#include "platform/fs/errors.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/name_order.h"
#include "platform/fs/names.h"
#include "platform/fs/paths.h"
#include "platform/fs/private_content.h"
#include "platform/fs/resolve.h"
#include "platform/fs/sharing.h"
#include "platform/fs/sys.h"

namespace dtesk::platform {

ChangesTakenOnce::ChangesTakenOnce() { detail::BeginDrainOnce(); }

ChangesTakenOnce::~ChangesTakenOnce() { End(); }

void ChangesTakenOnce::End() {
  // live_ lets End run early and again from the destructor, while EndDrainOnce is called once for
  // the one BeginDrainOnce.
  if (live_) detail::EndDrainOnce();
  live_ = false;
}

ListingsNotKept::ListingsNotKept() { detail::BeginListingsNotKept(); }

ListingsNotKept::~ListingsNotKept() { detail::EndListingsNotKept(); }
namespace {

// O_NOFOLLOW guards the last component only, which is enough below a handle because each step
// opens a single name. O_DIRECTORY makes a plain file fail instead of opening.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW;

// Opening a link with kDirectoryFlags can fail with ELOOP or ENOTDIR, so both become 267, the same
// answer as for a file.
DWORD OpenError(int error) {
  if (error == ELOOP || error == ENOTDIR) return ERROR_DIRECTORY;
  if (error == ENOENT) return ERROR_FILE_NOT_FOUND;
  return detail::WindowsErrorFromErrno(error);
}

struct RawEntry {
  std::string diskName;
  unsigned char type;
};

// The entries of the directory open as `fd` (without "." and ".."). 0 or an errno.
int ReadEntries(int fd, std::vector<RawEntry>& entries) {
  // Opening "." anew gives the stream a descriptor and read position of its own. The caller's fd
  // stays open, and a later listing starts from the first entry again.
  const int copy = sys::OpenAt(fd, ".", O_RDONLY | O_DIRECTORY);
  if (copy < 0) return errno;
  DIR* dir = sys::OpenDirectoryStream(copy);
  if (!dir) return errno;
  while (struct dirent* entry = sys::ReadDirectory(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || detail::IsPrivateName(name)) continue;
    entries.push_back({std::string(name), entry->d_type});
  }
  // The errno is saved before the stream is closed, since closing may change it.
  const int error = errno;
  sys::CloseDirectory(dir);
  return error;
}

}  // namespace

int ListPosixDirectory(
    const std::string& posixDirectory, bool throughLink,
    const std::function<void(std::string_view diskName, unsigned char type)>& visit) {
  bool openFailed = false;
  return detail::ListDirectory(
      posixDirectory, throughLink,
      [&](std::string_view diskName, unsigned char type, std::string_view) {
        if (diskName != "." && diskName != "..") visit(diskName, type);
      },
      &openFailed);
}

DirectoryHandle::~DirectoryHandle() {
  if (fd_ >= 0) sys::Close(fd_);
}

DWORD DirectoryHandle::Open(LPCTSTR windowsPath) {
  detail::Resolved r;
  DWORD error = windowsPath ? detail::Resolve(windowsPath, r) : ERROR_INVALID_PARAMETER;
  if (!error && !r.exists) error = ERROR_FILE_NOT_FOUND;
  if (!error) {
    // The new directory is opened before the old one is let go, so a failed Open leaves the handle
    // on what it held before.
    const int fd = sys::OpenAt(AT_FDCWD, r.posix.c_str(), kDirectoryFlags);
    if (fd < 0) {
      error = OpenError(errno);
    } else {
      *this = DirectoryHandle();
      fd_ = fd;
      posixPath_ = r.posix;
    }
  }
  if (error) SetLastError(error);
  return error;
}

namespace {

// The spelling on disk of `name` in the directory open as `fd`: the exact name when it exists, else
// the entry that matches without regard to case. 0, 2, 123.
DWORD FindChild(int fd, const char* name, std::string& diskName) {
  if (!name) return ERROR_INVALID_PARAMETER;
  if (const DWORD error = detail::CheckComponent(name)) return error;
  auto exact = detail::NameToDisk(name);
  struct stat st {};
  // The exact spelling is tried first, which saves reading the directory and settles which entry
  // is meant when several differ only in case. A link counts as present even if its target is
  // gone.
  if (exact && sys::StatAt(fd, exact->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    diskName = *exact;
    return ERROR_SUCCESS;
  }
  std::vector<RawEntry> entries;
  if (const int error = ReadEntries(fd, entries)) return detail::WindowsErrorFromErrno(error);
  const std::string folded = detail::FoldName(name);
  std::vector<std::string> matches;
  for (const RawEntry& entry : entries) {
    detail::WindowsName windows = detail::NameFromDisk(entry.diskName);
    // Names that cannot be expressed in the code page are passed over, so a '?' in their listed
    // form never matches a request.
    if (windows.openable && detail::FoldName(windows.name) == folded)
      matches.push_back(entry.diskName);
  }
  if (matches.empty()) return ERROR_FILE_NOT_FOUND;
  // Directory order is not fixed, so the smallest name is taken to give the same answer each time.
  // With "README" and "ReadMe" on disk, asking for "readme" gives "README", as 'E' sorts before
  // 'e'.
  diskName = *std::min_element(matches.begin(), matches.end());
  return ERROR_SUCCESS;
}

}  // namespace

DWORD DirectoryHandle::OpenChild(const char* name, DirectoryHandle& child) const {
  std::string diskName;
  DWORD error = fd_ < 0 ? ERROR_INVALID_HANDLE : FindChild(fd_, name, diskName);
  if (!error) {
    const int fd = sys::OpenAt(fd_, diskName.c_str(), kDirectoryFlags);
    if (fd < 0) {
      error = OpenError(errno);
    } else {
      // Assigning an empty handle closes what child held. This happens only after the open
      // succeeded, so on an error child is unchanged.
      child = DirectoryHandle();
      child.fd_ = fd;
      child.posixPath_ = detail::JoinPosix(posixPath_, diskName);
    }
  }
  if (error) SetLastError(error);
  return error;
}

DWORD DirectoryHandle::List(std::vector<WalkEntry>& entries) const {
  entries.clear();
  std::vector<RawEntry> raw;
  const int failure = fd_ < 0 ? EBADF : ReadEntries(fd_, raw);
  if (failure) {
    const DWORD code = fd_ < 0 ? ERROR_INVALID_HANDLE : detail::WindowsErrorFromErrno(failure);
    SetLastError(code);
    return code;
  }
  struct Sorted {
    std::string folded;
    std::u16string orderKey;  // of a name that is not ASCII (name_order.h)
    WalkEntry walk;
  };
  std::vector<Sorted> sorted;
  for (const RawEntry& entry : raw) {
    detail::WindowsName windows = detail::NameFromDisk(entry.diskName);
    // The type stays `other` with attributes 0 when the entry vanished after the reading. Pipes,
    // sockets and devices also stay `other`, but do get attributes.
    WalkEntry walk{windows.name, EntryType::other, 0, windows.openable};
    struct stat own {
    }, target{};
    const bool haveOwn = sys::StatAt(fd_, entry.diskName.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0;
    // The second look follows links: it tells a directory link from a file link and supplies the
    // attributes. A dangling link fails here and is listed as a file link with only the
    // reparse-point bit.
    const bool haveTarget = haveOwn && sys::StatAt(fd_, entry.diskName.c_str(), &target, 0) == 0;
    if (haveOwn && S_ISLNK(own.st_mode)) {
      walk.type =
          haveTarget && S_ISDIR(target.st_mode) ? EntryType::directoryLink : EntryType::fileLink;
    } else if (haveOwn && S_ISDIR(own.st_mode)) {
      walk.type = EntryType::directory;
    } else if (haveOwn && S_ISREG(own.st_mode)) {
      walk.type = EntryType::file;
    }
    if (haveTarget) {
      const std::string posix = detail::JoinPosix(posixPath_, entry.diskName);
      walk.attributes =
          detail::AttributesOf(target, entry.diskName, detail::ReadStoredAt(posix, target.st_dev));
    }
    if (walk.type == EntryType::directoryLink || walk.type == EntryType::fileLink) {
      walk.attributes |= detail::kReparsePoint;
    }
    std::u16string orderKey = IsAscii(entry.diskName)
                                  ? std::u16string()
                                  : detail::NtfsOrderKeyOfListed(entry.diskName, walk.name);
    // Braced initialisers run left to right, so walk.name is folded before walk is moved from.
    sorted.push_back({detail::FoldName(walk.name), std::move(orderKey), std::move(walk)});
  }
  std::sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
    return detail::CompareInNtfsOrder(a.folded, a.orderKey, b.folded, b.orderKey) < 0;
  });
  for (Sorted& item : sorted) entries.push_back(std::move(item.walk));
  return ERROR_SUCCESS;
}

DWORD DirectoryHandle::RemoveFile(const char* name) const {
  std::string diskName;
  DWORD error = fd_ < 0 ? ERROR_INVALID_HANDLE : FindChild(fd_, name, diskName);
  struct stat own {};
  if (!error && sys::StatAt(fd_, diskName.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) {
    error = detail::WindowsErrorFromErrno(errno);
  }
  // A link to a directory is not caught here, because the look did not follow it; it is unlinked
  // below like other links.
  if (!error && S_ISDIR(own.st_mode)) error = ERROR_ACCESS_DENIED;
  if (!error && S_ISREG(own.st_mode)) {
    // The entry could be replaced after the look above: O_NOFOLLOW refuses a link put in its
    // place, and O_NONBLOCK keeps the open from waiting on a pipe.
    const int fd = sys::OpenAt(fd_, diskName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      error = detail::WindowsErrorFromErrno(errno);
    } else {
      struct stat st {};
      if (sys::Fstat(fd, &st) != 0) error = detail::WindowsErrorFromErrno(errno);
      if (!error) error = detail::AcquireForDelete(fd);
      if (!error) {
        const detail::StoredAttributes stored = detail::ReadStored(fd, st.st_dev);
        if (stored.error)
          error = detail::WindowsErrorFromErrno(stored.error);
        else if (detail::AttributesOf(st, diskName, stored) & detail::kReadOnly)
          error = ERROR_ACCESS_DENIED;
      }
      // fd stays open until the unlink is over, so the deletion claim taken on it by
      // AcquireForDelete spans the removal.
      if (!error && sys::UnlinkAt(fd_, diskName.c_str(), 0) != 0)
        error = detail::WindowsErrorFromErrno(errno);
      sys::Close(fd);
    }
  } else if (!error && sys::UnlinkAt(fd_, diskName.c_str(), 0) != 0) {
    error = detail::WindowsErrorFromErrno(errno);
  }
  if (error) SetLastError(error);
  return error;
}

DWORD DirectoryHandle::RemoveDirectory(const char* name) const {
  std::string diskName;
  DWORD error = fd_ < 0 ? ERROR_INVALID_HANDLE : FindChild(fd_, name, diskName);
  struct stat own {};
  if (!error && sys::StatAt(fd_, diskName.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) {
    error = detail::WindowsErrorFromErrno(errno);
  }
  if (!error && S_ISLNK(own.st_mode)) {
    // A link goes as a link; what it points to is never touched.
    if (sys::UnlinkAt(fd_, diskName.c_str(), 0) != 0) error = detail::WindowsErrorFromErrno(errno);
  } else if (!error && !S_ISDIR(own.st_mode)) {
    error = ERROR_DIRECTORY;
  } else if (!error) {
    const std::string posix = detail::JoinPosix(posixPath_, diskName);
    // Read-only is checked here because rmdir itself knows nothing of the Windows attribute. It
    // comes before the removal, so a read-only directory that is also not empty gives 5, not 145.
    if (detail::AttributesOf(own, diskName, detail::ReadStoredAt(posix, own.st_dev)) &
        detail::kReadOnly) {
      error = ERROR_ACCESS_DENIED;
    } else if (sys::UnlinkAt(fd_, diskName.c_str(), AT_REMOVEDIR) != 0) {
      // POSIX allows either errno for a directory that still has entries.
      error = (errno == ENOTEMPTY || errno == EEXIST) ? ERROR_DIR_NOT_EMPTY
                                                      : detail::WindowsErrorFromErrno(errno);
    }
  }
  if (error) SetLastError(error);
  return error;
}

DWORD DirectoryHandle::MakeWritable(const char* name) const {
  std::string diskName;
  DWORD error = fd_ < 0 ? ERROR_INVALID_HANDLE : FindChild(fd_, name, diskName);
  if (!error) {
    // Without O_DIRECTORY this opens files and subdirectories alike, so both can be made writable.
    const int fd = sys::OpenAt(fd_, diskName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      // A link carries no attributes of its own.
      error = errno == ELOOP ? ERROR_SUCCESS : detail::WindowsErrorFromErrno(errno);
    } else {
      struct stat st {};
      // failure carries the first errno through the steps below; each later step is skipped once
      // it is set, and fd is closed on every outcome.
      int failure = sys::Fstat(fd, &st) == 0 ? 0 : errno;
      const detail::StoredAttributes stored =
          failure ? detail::StoredAttributes{} : detail::ReadStored(fd, st.st_dev);
      if (!failure) failure = stored.error;
      if (!failure) {
        const DWORD attributes = detail::AttributesOf(st, diskName, stored);
        // The other settable attributes are passed on as they were, so only read-only is dropped.
        failure = detail::ChangeAttributes(
            fd, st, diskName, attributes & detail::kSettable & ~detail::kReadOnly, stored);
      }
      sys::Close(fd);
      if (failure) error = detail::WindowsErrorFromErrno(failure);
    }
  }
  if (error) SetLastError(error);
  return error;
}

namespace {

// Whether `fullPath`, ending in '\' + `name`, resolves in its directory to the entry spelt `name`
// on disk: a name the path layer takes as it is (ASCII, nothing it refuses, no trailing dot or
// space that it would drop) in a path it does not refuse for its length.
bool NamesEntryByNameAlone(std::string_view name, std::string_view fullPath) {
  if (name.empty() || name == "." || name == ".." || fullPath.size() >= MAX_PATH) return false;
  // The last backslash must stand right before the name, which rules out a name with a separator
  // in it. For "C:\d\a.txt" (10 characters, last backslash at 4), "a.txt" gives 4 + 1 + 5 = 10 and
  // passes; "d\a.txt" also ends the path but gives 12 and is refused.
  if (fullPath.size() <= name.size() || fullPath.substr(fullPath.size() - name.size()) != name ||
      LastBackslash(fullPath) + 1 + name.size() != fullPath.size()) {
    return false;
  }
  return detail::IsPlainDiskName(name) && name.back() != '.' && name.back() != ' ';
}

}  // namespace

DWORD DirectoryHandle::RemoveFileMadeWritable(std::string_view name,
                                              std::string_view fullPath) const {
  if (fd_ >= 0 && NamesEntryByNameAlone(name, fullPath)) {
    const std::string diskName(name);
    const detail::WritableRemoval removal =
        detail::RemoveIfWritableFile(fd_, diskName.c_str(), diskName);
    // `done` covers a failed removal too: its error is final and is reported through FailCrt. For
    // other kinds, the path-based call below decides.
    if (removal.kind == detail::WritableRemoval::done) {
      if (removal.error) detail::FailCrt(removal.error);
      return removal.error;
    }
  }
  // The qualified name is needed, as the plain one would find this method instead of the free
  // function.
  return dtesk::platform::RemoveFileMadeWritable(fullPath);
}

}  // namespace dtesk::platform
