#include "platform/fs/private_content.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/fs/attributes.h"
#include "platform/fs/dir_cache.h"
#include "platform/fs/paths.h"
#include "platform/fs/sys.h"

namespace dtesk::platform::detail {
namespace {

constexpr int kNameAttempts = 16;

// Copies every extended attribute of `from` to `to`. 0 or an errno.
int CopyXattrs(int from, int to) {
  std::vector<char> names(1024);
  ssize_t length;
  while ((length = sys::FlistXattr(from, names.data(), names.size())) < 0 && errno == ERANGE) {
    names.resize(names.size() * 4);
  }
  if (length < 0) return errno == EOPNOTSUPP ? 0 : errno;
  std::vector<char> value(4096);
  for (ssize_t offset = 0; offset < length;) {
    const char* name = names.data() + offset;
    offset += static_cast<ssize_t>(std::char_traits<char>::length(name)) + 1;
    ssize_t size;
    while ((size = sys::FgetXattr(from, name, value.data(), value.size())) < 0 && errno == ERANGE) {
      value.resize(value.size() * 4);
    }
    if (size < 0) return errno;
    if (sys::FsetXattr(to, name, value.data(), static_cast<std::size_t>(size), 0) != 0 &&
        errno != EOPNOTSUPP) {
      return errno;
    }
  }
  return 0;
}

// Renames `from` to `to` where no `to` exists; where the file system refuses RENAME_NOREPLACE, by
// a link and the removal of the old name. 0 or an errno (EEXIST when `to` exists).
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (sys::RenameAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  if (sys::LinkAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) return errno;
  sys::UnlinkAt(AT_FDCWD, from.c_str(), 0);
  return 0;
}

// The path through which an unnamed file's descriptor is linked into a directory.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Gives the unnamed file open as `fd` the name `target`, never replacing an entry: through the
// descriptor itself where the system lets the file's opener do so (AT_EMPTY_PATH, which older
// systems grant only to a privileged caller, refusing others with ENOENT), else through /proc,
// which spares a walk through /proc for every file where the first way works. 0 or an errno.
int LinkUnnamed(int fd, const std::string& target) {
  static std::atomic<bool> throughDescriptorRefused{false};
  const bool tried = !throughDescriptorRefused.load(std::memory_order_relaxed);
  if (tried) {
    if (sys::LinkAt(fd, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return errno;
  }
  if (sys::LinkAt(AT_FDCWD, DescriptorPath(fd).c_str(), AT_FDCWD, target.c_str(),
                  AT_SYMLINK_FOLLOW) != 0) {
    return errno;
  }
  if (tried) throughDescriptorRefused.store(true, std::memory_order_relaxed);
  return 0;
}

// Whether unnamed files can be given a name here: linking one may need /proc (see LinkUnnamed).
bool CanLinkUnnamedFiles() {
  static const bool available = ::access("/proc/self/fd", X_OK) == 0;
  return available;
}

// An unnamed file in `parent` (O_TMPFILE), or -1 where the file system makes none (FUSE, NFS and
// older kernels refuse the flag) or it cannot be linked later.
int OpenUnnamed(const std::string& parent, mode_t mode) {
  if (!CanLinkUnnamedFiles()) return -1;
  return sys::OpenAt(AT_FDCWD, parent.c_str(), O_TMPFILE | O_RDWR, mode);
}

}  // namespace

PrivateContent::~PrivateContent() { Discard(); }

int PrivateContent::Create(const std::string& parent, const std::string& posix,
                           const std::string& diskName, int entryFd, const struct stat* entry) {
  Discard();
  parent_ = parent;
  target_ = posix;
  // A new entry's file is made with the mode a create gives (the umask applied); a replacement
  // starts private and takes the old file's mode below.
  const mode_t mode = entry ? 0600 : 0666;
  // A new entry's content goes to an unnamed file where the file system makes one: it gets its
  // name in one link when complete, and nothing of it remains after a crash. On ext4 that costs
  // about what a plain create does, where a named private file and its rename cost half as much
  // again.
  if (!entry) fd_ = OpenUnnamed(parent, mode);
  for (int attempt = 0; fd_ < 0 && attempt < kNameAttempts; ++attempt) {
    const std::string candidate = JoinPosix(parent, NewPrivateName());
    fd_ = sys::OpenAt(AT_FDCWD, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd_ >= 0)
      private_ = candidate;
    else if (errno != EEXIST)
      return errno;
  }
  if (fd_ < 0) return EEXIST;
  int error = 0;
  if (entry) {
    if (sys::Fchown(fd_, entry->st_uid, entry->st_gid) != 0 && errno != EPERM) error = errno;
    if (!error && sys::Fchmod(fd_, entry->st_mode & 07777) != 0) error = errno;
    if (!error) error = CopyXattrs(entryFd, fd_);
    if (!error) error = MarkArchived(fd_, *entry, diskName, false);
  } else if (!diskName.empty() && diskName[0] == '.') {
    // Only a dot name's new file stores its archive bit (see MarkArchived).
    struct stat own {};
    error = sys::Fstat(fd_, &own) == 0 ? MarkArchived(fd_, own, diskName, true) : errno;
  }
  if (error) Discard();
  return error;
}

int PrivateContent::Commit(Placement placement, bool flush) {
  if (fd_ < 0) return EBADF;
  if (private_.empty()) return CommitUnnamed(flush);
  int error = 0;
  if (flush && sys::Fsync(fd_) != 0) error = errno;
  // Closed before it is put in place: a close that reports lost data fails the commit.
  const int fd = fd_;
  fd_ = -1;
  if (sys::Close(fd) != 0 && !error) error = errno;
  if (!error && placement == Placement::replace &&
      sys::RenameAt(AT_FDCWD, private_.c_str(), AT_FDCWD, target_.c_str(), 0) != 0) {
    error = errno;
  }
  if (!error && placement == Placement::newEntry) error = RenameWithoutReplacing(private_, target_);
  if (error) {
    Discard();
    return error;
  }
  private_.clear();
  ExpectQueuedChange();
  if (flush) FlushDirectory();
  return 0;
}

int PrivateContent::CommitUnnamed(bool flush) {
  int error = flush && sys::Fsync(fd_) != 0 ? errno : 0;
  // The link never replaces anything: EEXIST when an entry of that name appeared meanwhile.
  if (!error) error = LinkUnnamed(fd_, target_);
  const bool linked = !error;
  const int fd = fd_;
  fd_ = -1;
  // A close that reports lost data fails the commit: the name just given goes again.
  if (sys::Close(fd) != 0 && !error) {
    error = errno;
    if (linked) sys::UnlinkAt(AT_FDCWD, target_.c_str(), 0);
  }
  if (!error) ExpectQueuedChange();
  if (!error && flush) FlushDirectory();
  return error;
}

void PrivateContent::FlushDirectory() const {
  const int directory = sys::OpenAt(AT_FDCWD, parent_.c_str(), O_RDONLY | O_DIRECTORY);
  if (directory >= 0) {
    sys::Fsync(directory);
    sys::Close(directory);
  }
}

void PrivateContent::Discard() {
  if (fd_ >= 0) sys::Close(fd_);
  fd_ = -1;
  if (!private_.empty()) sys::UnlinkAt(AT_FDCWD, private_.c_str(), 0);
  private_.clear();
}

}  // namespace dtesk::platform::detail
