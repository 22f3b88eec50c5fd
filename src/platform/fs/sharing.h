#pragma once

// Windows sharing between opens of one file, in this process and in every other using this library.
// "Share nothing" (shareExclusive, shareCompat) holds an exclusive flock; every other open holds a
// shared flock, so the two exclude each other and a remove (which takes the exclusive flock) fails
// while any open exists. The deny modes publish what each open does and refuses with OFD read locks
// on single bytes far past any real end of file, checked with F_OFD_GETLK (which works from
// read-only descriptors); adjacent bytes are taken, or looked for, in one call. flock and OFD locks
// belong to the open file description: they conflict within one process and do not vanish when
// another descriptor of the file is closed.
// A read that denies nothing thus makes three calls (shared flock, its byte, the look for an open
// that denies reading). The flock cannot stand for its byte: a deny-read open could not tell the
// reader's shared flock from that of a write-only open, which it must let in; nor can a deny-read
// open refuse readers through an exclusive flock, for the same reason.

#include "dtesk/types.h"

namespace dtesk::platform::detail {

// Takes the locks of an open with access `access` (flags & 3) and sharing `share` (flags & 0x70) on
// `fd`, which must be open for reading. 0, 32 when another open's sharing refuses, or another
// Windows error when locking fails.
DWORD AcquireSharing(int fd, UINT access, UINT share);

// Takes the exclusive lock that stands for an open for delete. 0, 32 when the file is open, or
// another Windows error.
DWORD AcquireForDelete(int fd);

}  // namespace dtesk::platform::detail
