/*
 * Each wrapper that can be made to fail asks Faulted for its kind first and returns the failure
 * value without touching the kernel when a fault fires. The wrappers set no errno of their own
 * then, so callers read the one Faulted leaves behind. Otherwise the real call runs, inside Retry
 * where a signal may interrupt it and a repeat does no harm. Because the fault check sits outside
 * the retried lambda, an interrupted call does not ask for a second fault. Failures reach the
 * caller as a return value plus errno, so any cleanup done on the way out has to preserve errno.
 */
#include "platform/fs/sys.h"

#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace dtesk::platform::sys {
namespace {

using detail::Faulted;

// Runs `call` until it does not fail with EINTR.
template <typename Call>
auto Retry(Call call) {
  for (;;) {
    // errno is looked at only after a result of -1, since a successful call may leave an old EINTR
    // in it.
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace

int OpenAt(int dirFd, const char* path, int flags, mode_t mode) {
  if (Faulted(FaultKind::open)) return -1;
  // On Linux O_TMPFILE includes the O_DIRECTORY bit, so all its bits are compared: a plain
  // non-zero test would also catch an ordinary directory open.
  const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
  if (unnamed && detail::g_unnamedFileRefusals.load(std::memory_order_relaxed) != 0) {
    // The same error a file system without O_TMPFILE gives, so the caller meets the refusal as it
    // would there.
    errno = EOPNOTSUPP;
    return -1;
  }
  // O_CLOEXEC is added to every open, so descriptors do not leak into a program started by exec.
  return Retry([&] { return ::openat(dirFd, path, flags | O_CLOEXEC, mode); });
}

ssize_t Read(int fd, void* buffer, std::size_t count) {
  if (Faulted(FaultKind::read)) return -1;
  return Retry([&] { return ::read(fd, buffer, count); });
}

ssize_t Write(int fd, const void* buffer, std::size_t count) {
  if (Faulted(FaultKind::write)) return -1;
  return Retry([&] { return ::write(fd, buffer, count); });
}

ssize_t CopyFileRange(int inFd, int outFd, std::size_t count) {
  if (Faulted(FaultKind::read) || Faulted(FaultKind::write)) return -1;
  // Null offsets make the kernel use and advance both descriptors' own positions. The count may be
  // short, and 0 means the input is at its end.
  return Retry([&] { return ::copy_file_range(inFd, nullptr, outFd, nullptr, count, 0); });
}

off_t Seek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }

int Truncate(int fd, off_t length) {
  if (Faulted(FaultKind::write)) return -1;
  return Retry([&] { return ::ftruncate(fd, length); });
}

int Fsync(int fd) {
  if (Faulted(FaultKind::flush)) return -1;
  return Retry([&] { return ::fsync(fd); });
}

int Close(int fd) {
  if (Faulted(FaultKind::close)) {
    // The real close may change errno, so the injected error is kept across it.
    const int error = errno;
    ::close(fd);  // the descriptor is gone either way, as after a failed close(2)
    errno = error;
    return -1;
  }
  // Not retried on EINTR: Linux has already released the descriptor by then, and a second close
  // could hit one that another thread has just been given.
  return ::close(fd);
}

int StatAt(int dirFd, const char* path, struct stat* st, int flags) {
  if (Faulted(FaultKind::stat)) return -1;
  return ::fstatat(dirFd, path, st, flags);
}

int Fstat(int fd, struct stat* st) {
  if (Faulted(FaultKind::stat)) return -1;
#if (defined(__x86_64__) && defined(__LP64__)) || defined(__aarch64__)
  // The C library asks fstatat for an empty path relative to the descriptor, which costs the
  // kernel a path copy and check; the descriptor's own call (whose struct stat is the C library's
  // on these 64-bit systems) skips that, once per open that reports a length.
  return static_cast<int>(::syscall(SYS_fstat, fd, st));
#else
  // Elsewhere the kernel's struct stat may differ from the C library's, so the library does the
  // conversion.
  return ::fstat(fd, st);
#endif
}

int StatxAt(int dirFd, const char* path, int flags, unsigned mask, struct statx* st) {
  if (Faulted(FaultKind::stat)) return -1;
  return ::statx(dirFd, path, flags, mask, st);
}

int Fstatfs(int fd, struct statfs* st) {
  if (Faulted(FaultKind::stat)) return -1;
  return ::fstatfs(fd, st);
}

DIR* OpenDirectoryStream(int fd) {
  // On success the stream owns the descriptor, and CloseDirectory releases both.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return dir;
}

struct dirent* ReadDirectory(DIR* dir) {
  if (Faulted(FaultKind::readdir)) return nullptr;
  // readdir returns nullptr both at the end and on failure, so errno must be zero beforehand to
  // tell them apart. The reset comes after the fault check, which would otherwise lose its error.
  errno = 0;
  return ::readdir(dir);
}

ssize_t ReadDirectoryEntries(int fd, void* buffer, std::size_t size) {
  if (Faulted(FaultKind::readdir)) return -1;
  return Retry([&] { return ::getdents64(fd, buffer, size); });
}

int CloseDirectory(DIR* dir) {
  // An injected failure still frees the stream and its descriptor, so a test of the error path
  // leaks nothing.
  if (Faulted(FaultKind::close)) {
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return -1;
  }
  return ::closedir(dir);
}

int MkdirAt(int dirFd, const char* path, mode_t mode) {
  if (Faulted(FaultKind::mkdir)) return -1;
  return Retry([&] { return ::mkdirat(dirFd, path, mode); });
}

int UnlinkAt(int dirFd, const char* path, int flags) {
  // One system call serves both removals; the flag picks which kind of fault applies.
  if (Faulted((flags & AT_REMOVEDIR) ? FaultKind::rmdir : FaultKind::unlink)) return -1;
  return Retry([&] { return ::unlinkat(dirFd, path, flags); });
}

int LinkAt(int oldDirFd, const char* oldPath, int newDirFd, const char* newPath, int flags) {
  if (Faulted(FaultKind::link)) return -1;
  return Retry([&] { return ::linkat(oldDirFd, oldPath, newDirFd, newPath, flags); });
}

int RenameAt(int oldDirFd, const char* oldPath, int newDirFd, const char* newPath, unsigned flags) {
  if (Faulted(FaultKind::rename)) return -1;
  // With flags 0 an existing target is replaced atomically; RENAME_NOREPLACE makes the call fail
  // with EEXIST instead.
  return Retry([&] { return ::renameat2(oldDirFd, oldPath, newDirFd, newPath, flags); });
}

int Fchmod(int fd, mode_t mode) {
  if (Faulted(FaultKind::chmod)) return -1;
  return Retry([&] { return ::fchmod(fd, mode); });
}

int Fchown(int fd, uid_t owner, gid_t group) {
  // Shares the chmod kind, so a fault armed for chmod can also fire here.
  if (Faulted(FaultKind::chmod)) return -1;
  return Retry([&] { return ::fchown(fd, owner, group); });
}

int Futimens(int fd, const struct timespec times[2]) {
  if (Faulted(FaultKind::utimes)) return -1;
  return Retry([&] { return ::futimens(fd, times); });
}

ssize_t FgetXattr(int fd, const char* name, void* value, std::size_t size) {
  if (Faulted(FaultKind::xattr)) return -1;
  // A size of 0 asks only for the value's length; a buffer too small fails with ERANGE.
  return Retry([&] { return ::fgetxattr(fd, name, value, size); });
}

ssize_t GetXattr(const char* path, const char* name, void* value, std::size_t size) {
  if (Faulted(FaultKind::xattr)) return -1;
  return Retry([&] { return ::getxattr(path, name, value, size); });
}

int FsetXattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
  if (Faulted(FaultKind::xattr)) return -1;
  return Retry([&] { return ::fsetxattr(fd, name, value, size, flags); });
}

ssize_t FlistXattr(int fd, char* list, std::size_t size) {
  if (Faulted(FaultKind::xattr)) return -1;
  return Retry([&] { return ::flistxattr(fd, list, size); });
}

int Flock(int fd, int operation) {
  if (Faulted(FaultKind::lock)) return -1;
  // With LOCK_NB a held lock gives EWOULDBLOCK, which is not retried and which the sharing code
  // turns into a sharing violation.
  return Retry([&] { return ::flock(fd, operation); });
}

int OfdLock(int fd, int command, struct flock* lock) {
  if (Faulted(FaultKind::lock)) return -1;
  // F_OFD_GETLK overwrites `lock` with the lock in the way, or sets l_type to F_UNLCK when there
  // is none. The OFD commands need l_pid to be 0.
  return Retry([&] { return ::fcntl(fd, command, lock); });
}

int Fchdir(int fd) { return ::fchdir(fd); }

char* GetCwd(char* buffer, std::size_t size) { return ::getcwd(buffer, size); }

// Non-blocking, so reading an empty queue fails with EAGAIN, which Retry passes on, instead of
// waiting.
int InotifyInit() { return ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }

int InotifyAddWatch(int fd, const char* path, unsigned mask) {
  return ::inotify_add_watch(fd, path, mask);
}

int InotifyRemoveWatch(int fd, int watch) { return ::inotify_rm_watch(fd, watch); }

ssize_t InotifyRead(int fd, void* buffer, std::size_t size) {
  return Retry([&] { return ::read(fd, buffer, size); });
}

int InotifyQueued(int fd, int* bytes) { return ::ioctl(fd, FIONREAD, bytes); }

int IoUringSetup(unsigned entries, struct io_uring_params* params) {
  return static_cast<int>(::syscall(SYS_io_uring_setup, entries, params));
}

int IoUringEnter(int fd, unsigned toSubmit, unsigned minComplete, unsigned flags) {
  return Retry([&] {
    // The null signal mask leaves the thread's own mask in force during the wait.
    return static_cast<int>(
        ::syscall(SYS_io_uring_enter, fd, toSubmit, minComplete, flags, nullptr, std::size_t{0}));
  });
}

void* MapShared(int fd, std::size_t length, off_t offset) {
  void* address =
      ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, offset);
  // MAP_FAILED is not null, so it is translated for callers that test for nullptr.
  return address == MAP_FAILED ? nullptr : address;
}

int Unmap(void* address, std::size_t length) { return ::munmap(address, length); }

}  // namespace dtesk::platform::sys

namespace dtesk::platform::detail {

void StopAsKilled() {
  // The process ends at once: no destructors, exit handlers or stdio flushes run, and the kernel
  // closes the descriptors, dropping their locks.
  std::raise(SIGKILL);
  std::_Exit(128 + SIGKILL);  // not reached: SIGKILL cannot be caught
}

}  // namespace dtesk::platform::detail
