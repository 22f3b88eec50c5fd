#pragma once

// Windows paths made ready for the W functions (Windows build only). Windows applies its own name
// rules, sharing and attributes; the layer adds the refusals its callers rely on everywhere: a full
// path of 260 bytes or more in the code page (206, as the ANSI calls refuse it), and a component
// holding a character Windows forbids in names, ':' included (123: no alternate data streams).
// Standard types only (the errors are DWORDs), so that a file that includes windows.h can use it.

#include <cstdint>
#include <string>
#include <string_view>

namespace dtesk::platform::detail {

struct NativePath {
  std::string full;   // full Windows path in the code page
  std::wstring wide;  // the same in UTF-16
};

// Makes `path` full (GetFullPathNameW; "" is the current directory) and checks it. 0, 123 for text
// that is not valid in the code page or a forbidden character (`pattern`: * and ? allowed in the
// last component), 206 for a full path of 260 bytes or more, or the error of making it full.
std::uint32_t PrepareNative(std::string_view path, NativePath& out, bool pattern = false);

// The full path of `native` with its last component in its spelling on disk, where it exists.
std::string DiskSpelledPath(const NativePath& native);

// Removes the empty directory (or directory link, as a link) at `path`: 0, 5 for a read-only
// directory, as Windows refuses one (also where an emulated file system would not), or the error
// of RemoveDirectoryW (145 not empty, 32 in use, 267 not a directory, ...).
std::uint32_t RemoveDirectoryAt(const std::wstring& path);

// The last component of a full path ("" for a root).
std::string_view LastComponent(std::string_view fullPath);

}  // namespace dtesk::platform::detail
