#pragma once

// Full Windows paths and their POSIX forms through the drive map.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"

namespace dtesk::platform::detail {

// The full form of `path` against `currentDirectory` (a full Windows path), as crt::_fullpath
// describes it. Never touches the disk.
std::string FullPathFrom(std::string_view path, std::string_view currentDirectory);

// The process current directory in Windows form; nullopt (last error set) when it has none.
std::optional<std::string> CurrentWindowsDirectory();

// FullPathFrom against the process current directory; nullopt (last error set) when there is none.
std::optional<std::string> FullPath(std::string_view path);

// A full Windows path taken apart: the POSIX directory of its drive and its components (code page).
struct SplitPath {
  std::string driveRoot;                // POSIX directory of the drive ("/" for C: by default)
  std::string windowsRoot;              // "T:\"
  std::vector<std::string_view> components;  // into the path taken apart; empty for a drive root
  bool trailingSeparator = false;
};

// `out` refers into `fullPath`, which must outlive it.
// 0, or 3 for a UNC path or an unmapped drive, 206 for 260 bytes or more, 123 for a forbidden
// character in a component (wildcards allowed in the last one when `pattern`).
DWORD SplitFullPath(std::string_view fullPath, SplitPath& out, bool pattern = false);

// Joins a POSIX directory and a name.
std::string JoinPosix(std::string_view directory, std::string_view name);

}  // namespace dtesk::platform::detail
