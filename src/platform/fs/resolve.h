#pragma once

// Resolution of a Windows path to the entry on disk, component by component: the exact spelling if
// it exists, else the entry of that directory that matches without regard to case.

#include <cstdint>
#include <string>
#include <string_view>

#include "dtesk/types.h"
#include "platform/fs/paths.h"

namespace dtesk::platform::detail {

struct Resolved {
  std::string windows;           // full Windows path, its last component in its spelling on disk
  std::string givenName;         // the last component as the caller spelled it
  std::string posix;             // POSIX path of the entry (existing components in their spelling)
  std::string diskName;          // last component on disk ("" when it cannot be expressed there)
  std::size_t nameOffset = 0;    // of the last component in `windows`
  std::size_t parentLength = 0;  // of the holding directory's path in `posix`

  // Last component (code page), spelling on disk when it exists.
  std::string_view WindowsName() const { return std::string_view(windows).substr(nameOffset); }
  // POSIX path of the directory holding the entry ("" for a drive root).
  std::string Parent() const { return posix.substr(0, parentLength); }

  bool exists = false;
  bool isRoot = false;       // the path is a drive root
  bool throughLink = false;  // a directory on the way is a symbolic link
  bool trailingSeparator = false;

  // How the directory cache answered (see CacheUnchangedSince): its generation at the first lookup
  // (0: none was made), whether every lookup came from a listing inotify keeps in step with no link
  // on the way, and the DT_* type the listing gives the entry.
  std::uint64_t generation = 0;
  bool watched = false;
  unsigned char type = 0;

  // As a fresh Resolved, keeping the strings' storage for the next resolution.
  void Reset() {
    windows.clear();
    givenName.clear();
    posix.clear();
    diskName.clear();
    nameOffset = parentLength = 0;
    exists = isRoot = throughLink = trailingSeparator = false;
    generation = 0;
    watched = false;
    type = 0;
  }
};

// Resolves `path` (any form; made full first). Returns 0 with `out` filled (the last component may
// be missing: exists false); 3 when a directory on the way is missing or the drive is not mapped;
// 267 when a component on the way is a file; 123 for a forbidden character; 206 for a full path of
// 260 bytes or more or a name longer than 255 bytes on disk; or the error of listing a directory.
// `pattern` allows * and ? in the last component (it is then not looked up).
// `drain` applies the changes queued in the directory cache first; without it the answer is as
// of the last drain, and stands once CacheUnchangedSince(out.generation) says so.
DWORD Resolve(std::string_view path, Resolved& out, bool pattern = false, bool drain = true);
// Resolve for a file call: a file on the way is a missing directory there (3, not 267).
DWORD ResolveForFile(std::string_view path, Resolved& out, bool drain = true);

// The same for a path that is already full.
DWORD ResolveFull(std::string fullPath, Resolved& out, bool pattern = false, bool drain = true);

// 0 when the entry at `posix` is a directory (following links), 267 when it is something else, or
// the error of looking at it (3 when it is missing).
DWORD CheckIsDirectory(const std::string& posix);

// True when the entry at `posix` is a directory (following links); sets *isLink for a link.
bool IsDirectoryEntry(const std::string& posix, bool* isLink = nullptr);

}  // namespace dtesk::platform::detail
