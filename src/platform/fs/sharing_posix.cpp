#include "platform/fs/sharing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "dtesk/last_error.h"
#include "platform/fs/errors.h"
#include "platform/fs/sys.h"

namespace dtesk::platform::detail {
namespace {

// The lock bytes: what an open does (reads, writes) and what it refuses to others.
constexpr off_t kLockBase = std::numeric_limits<off_t>::max() - 16;
enum LockByte : off_t { kReads = 0, kWrites = 1, kDeniesReading = 2, kDeniesWriting = 3 };

constexpr UINT kShareMask = 0x70;
constexpr UINT kShareDenyWrite = 0x20;
constexpr UINT kShareDenyRead = 0x30;
constexpr UINT kShareDenyNone = 0x40;
constexpr int kAttempts = 4;

bool SharesNothing(UINT share) {
  share &= kShareMask;
  return share != kShareDenyWrite && share != kShareDenyRead && share != kShareDenyNone;
}

struct Roles {
  bool reads, writes, deniesReading, deniesWriting;
};

Roles RolesOf(UINT access, UINT share) {
  access &= 3;
  share &= kShareMask;
  return {access == 0 || access == 2, access == 1 || access == 2, share == kShareDenyRead,
          share == kShareDenyWrite};
}

int SetByte(int fd, LockByte byte, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + byte;
  lock.l_len = 1;
  return sys::OfdLock(fd, F_OFD_SETLK, &lock);
}

// 1 when another open holds `byte`, 0 when none does, -1 on failure.
int HeldElsewhere(int fd, LockByte byte) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + byte;
  lock.l_len = 1;
  if (sys::OfdLock(fd, F_OFD_GETLK, &lock) != 0) return -1;
  return lock.l_type == F_UNLCK ? 0 : 1;
}

// 1 when another open's roles conflict with `roles`, 0 when none does, -1 on failure.
int Conflicts(int fd, const Roles& roles) {
  const struct {
    bool mine;
    LockByte theirs;
  } checks[] = {
      {roles.reads, kDeniesReading},
      {roles.writes, kDeniesWriting},
      {roles.deniesReading, kReads},
      {roles.deniesWriting, kWrites},
  };
  for (const auto& check : checks) {
    if (!check.mine) continue;
    const int held = HeldElsewhere(fd, check.theirs);
    if (held != 0) return held;
  }
  return 0;
}

int Publish(int fd, const Roles& roles, short type) {
  const struct {
    bool mine;
    LockByte byte;
  } bytes[] = {
      {roles.reads, kReads},
      {roles.writes, kWrites},
      {roles.deniesReading, kDeniesReading},
      {roles.deniesWriting, kDeniesWriting},
  };
  for (const auto& entry : bytes) {
    if (entry.mine && SetByte(fd, entry.byte, type) != 0) return -1;
  }
  return 0;
}

void Pause(int attempt) {
  struct timespec delay {
    0, 200000L * (attempt + 1)
  };
  nanosleep(&delay, nullptr);
}

DWORD LockError() {
  return errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : WindowsErrorFromErrno(errno);
}

}  // namespace

DWORD AcquireSharing(int fd, UINT access, UINT share) {
  if (SharesNothing(share)) {
    return sys::Flock(fd, LOCK_EX | LOCK_NB) == 0 ? ERROR_SUCCESS : LockError();
  }
  if (sys::Flock(fd, LOCK_SH | LOCK_NB) != 0) return LockError();
  const Roles roles = RolesOf(access, share);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Publish, then look: two racing opens both see each other. The one that finds a conflict steps
    // back and looks again without publishing: an open still standing in the way refuses at once,
    // one that stepped back too lets this one try again.
    if (Publish(fd, roles, F_RDLCK) != 0) return WindowsErrorFromErrno(errno);
    const int after = Conflicts(fd, roles);
    if (after == 0) return ERROR_SUCCESS;
    Publish(fd, roles, F_UNLCK);
    if (after < 0) return WindowsErrorFromErrno(errno);
    const int still = Conflicts(fd, roles);
    if (still < 0) return WindowsErrorFromErrno(errno);
    if (still > 0) return ERROR_SHARING_VIOLATION;
    Pause(attempt);
  }
  return ERROR_SHARING_VIOLATION;
}

DWORD AcquireForDelete(int fd) {
  return sys::Flock(fd, LOCK_EX | LOCK_NB) == 0 ? ERROR_SUCCESS : LockError();
}

}  // namespace dtesk::platform::detail
