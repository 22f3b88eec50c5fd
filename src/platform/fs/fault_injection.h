#pragma once

// Fault injection for tests: every system call of the file layer passes through one seam, grouped
// into the kinds below. A ScopedFault makes the Nth call of one kind (counted from the scope's
// start, 1-based) fail with a chosen errno; the call is not made. Without an active scope the seam
// costs one relaxed atomic load per call.
//
// Scopes nest: each one watches its own kind and counts independently. They are process-wide (not
// per thread); tests that use them run their file calls on one thread.

#include "dtesk/export.h"

namespace dtesk::platform {

enum class FaultKind {
  open,     // open, openat, creating a temporary name
  read,     // read, pread
  write,    // write, pwrite, ftruncate
  flush,    // fsync
  close,    // close
  stat,     // stat, fstat, fstatat, statx, statfs
  readdir,  // reading directory entries
  mkdir,    // mkdirat
  rmdir,    // unlinkat with AT_REMOVEDIR
  unlink,   // unlinkat of a file or link
  link,     // linkat
  rename,   // renameat, renameat2
  chmod,    // fchmod, fchmodat, fchown
  utimes,   // utimensat, futimens
  xattr,    // reading, writing or removing an extended attribute
  lock,     // flock, OFD locks
};

inline constexpr int kFaultKindCount = 16;

class DTESK_API ScopedFault {
 public:
  // Fails the `nth` call (1 = the next one) of `kind` made while this scope lives with `error`.
  ScopedFault(FaultKind kind, int nth, int error);
  ~ScopedFault();
  ScopedFault(const ScopedFault&) = delete;
  ScopedFault& operator=(const ScopedFault&) = delete;

  // Calls of the kind seen so far in this scope (failed or not).
  int Calls() const;
  // True once the fault has been delivered.
  bool Fired() const;

 private:
  int slot_;
};

// A crash point for tests: while a ScopedCrash lives, the `nth` call of the seam (of any kind,
// counted from the scope's start, 1-based) is not made; the process raises SIGKILL instead, so it
// stops there as a kill or a power cut would stop it, with nothing of the layer running after.
// Meant for a forked child that runs one operation. One scope at a time.
class DTESK_API ScopedCrash {
 public:
  explicit ScopedCrash(int nth);
  ~ScopedCrash();
  ScopedCrash(const ScopedCrash&) = delete;
  ScopedCrash& operator=(const ScopedCrash&) = delete;

  // Calls of the seam seen so far in this scope.
  int Calls() const;
};

// A file system that makes no unnamed files, as FUSE and NFS mounts: while a ScopedNoUnnamedFiles
// lives, every open of an unnamed file (O_TMPFILE) fails with EOPNOTSUPP, so that the writes of
// new files take a named private file instead. The open still counts as a call of the seam (for
// ScopedFault and ScopedCrash). Scopes nest; process-wide.
class DTESK_API ScopedNoUnnamedFiles {
 public:
  ScopedNoUnnamedFiles();
  ~ScopedNoUnnamedFiles();
  ScopedNoUnnamedFiles(const ScopedNoUnnamedFiles&) = delete;
  ScopedNoUnnamedFiles& operator=(const ScopedNoUnnamedFiles&) = delete;
};

}  // namespace dtesk::platform
