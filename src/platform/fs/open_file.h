#pragma once

// Opening a file by its Windows path with CFile's flags.

#include <sys/stat.h>

#include <string_view>

#include "dtesk/types.h"
#include "platform/fs/resolve.h"

namespace dtesk::platform::detail {

// How often a call resolves again after the entry it found was created, removed or replaced
// between its lookup and its open.
constexpr int kRaceAttempts = 8;

struct OpenedFile {
  int fd = -1;
  Resolved resolved;
  struct stat st {};  // of the descriptor; see OpenFile's `needStatus`
  bool created = false;
  // The open creates or truncates and shares nothing: an existing entry is left as it was (not
  // truncated, not marked archived) for its new content to replace whole; a missing one is not
  // created (`fd` is then -1) (see CFile::Open).
  bool replaceWhole = false;
};

// Opens `path` with CFile flags (access, sharing, modeCreate, modeNoTruncate): resolves, opens
// without truncating, checks type, sharing and attributes on the descriptor, then truncates and
// marks the file archived where the flags say so. A truncating create that shares nothing
// (shareExclusive, shareCompat) sets `replaceWhole` and neither truncates nor marks an existing
// entry, nor creates a missing one; an entry that is a symbolic link or has several hard links is
// truncated in place instead.
// Only a regular file opens: a directory, FIFO, socket or device answers 5 at once. One the
// listing shows as such is never opened; any other is opened without blocking (a FIFO without a
// writer, a device without a carrier) and refused on its descriptor.
// An open for reading resolves without draining the directory cache's queue, and drains it once the
// file is open and locked: when nothing changed meanwhile, the listing's answers stand for the
// whole open, and an entry the listing knows as a regular file needs no look at the descriptor
// (`out.st` then stays empty unless `needStatus`). When something changed, the name is resolved
// again and the descriptor checked as for every other open. True for the DT_* types of a FIFO,
// socket or device.
bool ListedAsSpecial(unsigned char type);

DWORD OpenFile(std::string_view path, UINT flags, OpenedFile& out, bool needStatus = true);

}  // namespace dtesk::platform::detail
