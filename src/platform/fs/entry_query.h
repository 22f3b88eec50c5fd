#pragma once

// Questions about the entry a Windows path names, asked of the disk at the moment of the call: what
// a walk that removes or copies trees needs to keep off links and off the roots of file systems.
// A path the layer refuses elsewhere (a full path of 260 bytes or more, a forbidden character)
// names nothing here either.
// Standard types only, so that the Windows implementation can include windows.h beside it.

#include <optional>
#include <string_view>

#include "dtesk/export.h"

namespace dtesk::platform {

enum class EntryType { file, directory, directoryLink, fileLink, other };

// The type of the entry a Windows path names, not following a link at its last component: file,
// directory, a link by what it leads to (directoryLink, or fileLink, also for a link that leads
// nowhere), or other (a FIFO, socket or device). nullopt when there is none: a path that does not
// resolve, or an entry the resolution finds missing.
DTESK_API std::optional<EntryType> EntryTypeNoFollow(std::string_view windowsPath);

// True for a link of either kind.
inline bool IsLink(EntryType type) {
  return type == EntryType::directoryLink || type == EntryType::fileLink;
}

// True when the directory a Windows path names is, links followed, the root of a file system: the
// POSIX root "/" on Linux (C: maps there by default, and any drive may be mapped there), the root
// of a volume on Windows (a drive, a share, or a folder a volume is mounted on). False for any
// other path and for a path that names nothing.
DTESK_API bool IsFileSystemRoot(std::string_view windowsPath);

// True when two Windows paths name one existing entry, links followed (one file or directory
// reached by two names); false when either names nothing.
DTESK_API bool SameEntry(std::string_view first, std::string_view second);

}  // namespace dtesk::platform
