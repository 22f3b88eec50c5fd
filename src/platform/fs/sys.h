#pragma once

// The one seam between the file layer and the operating system: every system call the layer makes
// goes through these wrappers. Each returns what the POSIX call returns (-1 with errno on failure),
// retries EINTR, and lets a ScopedFault of its kind fail it instead (see fault_injection.h). A
// build on another system supplies these same calls.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>

#include "platform/fs/fault_seam.h"

struct io_uring_params;
struct statfs;
struct statx;

namespace dtesk::platform::sys {

int OpenAt(int dirFd, const char* path, int flags, mode_t mode = 0);
ssize_t Read(int fd, void* buffer, std::size_t count);
ssize_t Write(int fd, const void* buffer, std::size_t count);
// copy_file_range from and to the current positions; counts as a read, then as a write.
ssize_t CopyFileRange(int inFd, int outFd, std::size_t count);
off_t Seek(int fd, off_t offset, int whence);
int Truncate(int fd, off_t length);
int Fsync(int fd);
int Close(int fd);

int StatAt(int dirFd, const char* path, struct stat* st, int flags);
int Fstat(int fd, struct stat* st);
int StatxAt(int dirFd, const char* path, int flags, unsigned mask, struct statx* st);
int Fstatfs(int fd, struct statfs* st);

// Directory streams: OpenDirectoryStream takes over `fd` (closing it on failure).
DIR* OpenDirectoryStream(int fd);
// Next entry; nullptr at the end (errno 0) or on failure (errno set).
struct dirent* ReadDirectory(DIR* dir);
int CloseDirectory(DIR* dir);
// The next entries of the directory open as `fd`, as getdents64 packs them into `buffer` (struct
// dirent64 records): the bytes filled, 0 at the end. Without a stream, so without the checks that
// opening one makes.
ssize_t ReadDirectoryEntries(int fd, void* buffer, std::size_t size);

int MkdirAt(int dirFd, const char* path, mode_t mode);
int UnlinkAt(int dirFd, const char* path, int flags);  // AT_REMOVEDIR counts as rmdir
int LinkAt(int oldDirFd, const char* oldPath, int newDirFd, const char* newPath, int flags);
int RenameAt(int oldDirFd, const char* oldPath, int newDirFd, const char* newPath, unsigned flags);

int Fchmod(int fd, mode_t mode);
int Fchown(int fd, uid_t owner, gid_t group);
int Futimens(int fd, const struct timespec times[2]);

ssize_t FgetXattr(int fd, const char* name, void* value, std::size_t size);
// By path, following a final link.
ssize_t GetXattr(const char* path, const char* name, void* value, std::size_t size);
int FsetXattr(int fd, const char* name, const void* value, std::size_t size, int flags);
ssize_t FlistXattr(int fd, char* list, std::size_t size);

int Flock(int fd, int operation);
int OfdLock(int fd, int command, struct flock* lock);  // F_OFD_SETLK, F_OFD_GETLK

int Fchdir(int fd);
char* GetCwd(char* buffer, std::size_t size);

// inotify: not fault-injected (the cache must not eat faults meant for the caller's calls).
int InotifyInit();
int InotifyAddWatch(int fd, const char* path, unsigned mask);
int InotifyRemoveWatch(int fd, int watch);
ssize_t InotifyRead(int fd, void* buffer, std::size_t size);
// How many bytes of events the queue holds now (FIONREAD): cheaper than a read that finds nothing.
int InotifyQueued(int fd, int* bytes);

// io_uring, through which a thread learns that the inotify queue received an event without asking
// it (queue_watch_posix.cpp): not fault-injected either. MapShared returns nullptr on failure.
int IoUringSetup(unsigned entries, struct io_uring_params* params);
int IoUringEnter(int fd, unsigned toSubmit, unsigned minComplete, unsigned flags);
void* MapShared(int fd, std::size_t length, off_t offset);
int Unmap(void* address, std::size_t length);

}  // namespace dtesk::platform::sys
