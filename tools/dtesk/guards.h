#pragma once

// The guards of the command line: checks that refuse, with a UsageError that says what to do, an
// argument that would make a command do what its user does not expect. Each runs before anything
// is opened or touched on disk.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dtesk/cstring.h"

namespace dtesk {
struct FormatDescriptor;
}  // namespace dtesk

namespace dtesk::cli {

using Format = FormatDescriptor;

// The largest file the handlers' file operations address: lengths and counts are LONG.
inline constexpr std::size_t kLargestFile = 0x7FFFFFFF;

// A Windows path whose drive letter is not mapped ("Q:\X" without --drive Q:=DIR).
void RequireMappedDrive(const CString& windowsPath, std::string_view argument);

// A file command's project path without its trailing separator, where the format joins file
// names to the project path as they are (only formats whose projects are base names in a folder
// take a path prefix by design).
void RequireProjectSeparator(const Format& format, const CString& project,
                             std::string_view argument);

// An open mode for reading that could write, create or truncate: only the share bits and
// modeNoInherit may be set.
void RequireReadMode(short mode);

// Standard input, whole, when it holds at most `limit` bytes; a longer input (or one that cannot
// be read) is refused. A regular file is measured before it is read.
std::vector<std::uint8_t> ReadStandardInputUpTo(std::size_t limit);

// A copy target that is missing together with its parent directory (the copy makes the target
// alone, not its parents).
void RequireTargetParent(const CString& target, std::string_view argument);

}  // namespace dtesk::cli
