#include "platform/fs/sharing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "dtesk/last_error.h"
#include "platform/fs/errors.h"
#include "platform/fs/sys.h"

namespace dtesk::platform::detail {
namespace {

// The lock bytes: what an open does (reads, writes) and what it refuses to others. Adjacent bytes
// an open holds or looks for take one lock call between them.
constexpr off_t kLockBase = std::numeric_limits<off_t>::max() - 16;
enum LockByte : unsigned { kReads = 0, kWrites = 1, kDeniesReading = 2, kDeniesWriting = 3 };

constexpr UINT kShareMask = 0x70;
constexpr UINT kShareDenyWrite = 0x20;
constexpr UINT kShareDenyRead = 0x30;
constexpr UINT kShareDenyNone = 0x40;
constexpr int kAttempts = 4;

bool SharesNothing(UINT share) {
  share &= kShareMask;
  return share != kShareDenyWrite && share != kShareDenyRead && share != kShareDenyNone;
}

constexpr unsigned Bit(LockByte byte) { return 1u << byte; }

// The lock bytes of an open, as masks of Bit(LockByte): those it holds (what it does and refuses)
// and those it looks for in other opens (what refuses it, what it refuses).
struct Roles {
  unsigned held = 0;
  unsigned sought = 0;
};

Roles RolesOf(UINT access, UINT share) {
  access &= 3;
  share &= kShareMask;
  const struct {
    bool mine;
    LockByte holds;  // what this role publishes
    LockByte seeks;  // the role of another open that stands in its way
  } byRole[] = {
      {access == 0 || access == 2, kReads, kDeniesReading},
      {access == 1 || access == 2, kWrites, kDeniesWriting},
      {share == kShareDenyRead, kDeniesReading, kReads},
      {share == kShareDenyWrite, kDeniesWriting, kWrites},
  };
  Roles roles;
  for (const auto& role : byRole) {
    if (!role.mine) continue;
    roles.held |= Bit(role.holds);
    roles.sought |= Bit(role.seeks);
  }
  return roles;
}

// Calls `each(lock)` with a lock of type `type` over each run of adjacent bytes of `bytes`, until
// one returns non-zero; returns that or 0.
template <typename Each>
int ForEachRun(unsigned bytes, short type, Each each) {
  while (bytes != 0) {
    const int first = std::countr_zero(bytes);
    const int count = std::countr_one(bytes >> first);
    bytes &= ~(((1u << count) - 1) << first);
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockBase + first;
    lock.l_len = count;
    if (const int result = each(lock)) return result;
  }
  return 0;
}

// 1 when another open holds one of `bytes`, 0 when none does, -1 on failure. F_OFD_GETLK reports
// a lock of another open anywhere in the range asked about.
int Conflicts(int fd, unsigned bytes) {
  return ForEachRun(bytes, F_WRLCK, [fd](struct flock& lock) {
    if (sys::OfdLock(fd, F_OFD_GETLK, &lock) != 0) return -1;
    return lock.l_type == F_UNLCK ? 0 : 1;
  });
}

// Takes (F_RDLCK) or gives up (F_UNLCK) `bytes`. 0 or -1.
int Publish(int fd, unsigned bytes, short type) {
  return ForEachRun(bytes, type, [fd](struct flock& lock) {
    return sys::OfdLock(fd, F_OFD_SETLK, &lock) != 0 ? -1 : 0;
  });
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
    if (Publish(fd, roles.held, F_RDLCK) != 0) return WindowsErrorFromErrno(errno);
    const int after = Conflicts(fd, roles.sought);
    if (after == 0) return ERROR_SUCCESS;
    Publish(fd, roles.held, F_UNLCK);
    if (after < 0) return WindowsErrorFromErrno(errno);
    const int still = Conflicts(fd, roles.sought);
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
