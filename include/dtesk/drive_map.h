#pragma once

// The drive map: each drive letter names a POSIX directory. By default C: is "/", so every POSIX
// path has a Windows form ("C:\srv\plc" is "/srv/plc"). Windows paths are byte strings in the
// process code page; POSIX paths are what the file system holds (UTF-8 for names that convert).
//
// The map is process-wide and safe to use from several threads.

#include <optional>
#include <string>
#include <string_view>

#include "dtesk/export.h"

namespace dtesk::platform {

// Maps `letter` (A-Z, either case) to `posixDirectory`, which must be absolute; a trailing '/' is
// dropped. Replaces an earlier mapping of the letter. The directory need not exist yet.
// False for a bad letter or a relative directory (nothing changes then).
DTESK_API bool MapDrive(char letter, std::string_view posixDirectory);

// Removes the mapping of `letter`; false when it was not mapped. Paths on an unmapped drive fail as
// paths that do not exist (error 3).
DTESK_API bool UnmapDrive(char letter);

// The POSIX directory of `letter`, or nullopt when it is not mapped.
DTESK_API std::optional<std::string> MappedDrive(char letter);

// Windows path (any form: made full first, see crt::_fullpath) -> POSIX path, converting each
// component to UTF-8 but not resolving case: "T:\Data\a.txt" with T: -> /tmp/t gives
// "/tmp/t/Data/a.txt". nullopt for an unmapped drive, a UNC path, or a path that is not valid.
DTESK_API std::optional<std::string> WindowsToPosixPath(std::string_view windowsPath);

// Like WindowsToPosixPath, but every existing component is given its real spelling on disk (the
// case-insensitive resolution of every file call); missing trailing components keep the spelling
// given. nullopt where WindowsToPosixPath fails, or when a directory on the way is missing.
DTESK_API std::optional<std::string> ResolvePosixPath(std::string_view windowsPath);

// POSIX absolute path -> Windows path through the mapped drive with the longest matching directory
// ("/tmp/t/Data" with T: -> /tmp/t gives "T:\Data"; a drive root gives "T:\"). Names are converted
// to the code page. nullopt when no mapped drive holds the path or a name cannot be expressed.
DTESK_API std::optional<std::string> PosixToWindowsPath(std::string_view posixPath);

}  // namespace dtesk::platform
