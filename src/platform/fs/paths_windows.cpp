// Paths on Windows: the system has its drives, so there is no drive map; a path's "POSIX" form is
// the native full path.

#include "dtesk/drive_map.h"
#include "dtesk/last_error.h"
#include "platform/fs/errors.h"
#include "platform/fs/native_path.h"
#include "platform/fs/paths.h"
#include "platform/fs/win32.h"
#include "platform/text/wide.h"

namespace dtesk::platform {
namespace {

// The spelling on disk of the entry at the full path `wide`; false when there is none.
bool DiskSpelling(const std::wstring& wide, std::wstring& name) {
  std::vector<win32::FoundEntry> found;
  if (win32::FindAll(wide, found) != 0 || found.size() != 1) return false;
  name = std::move(found[0].name);
  return true;
}

// The length of the root of a full path: "C:\" or "\\server\share\".
std::size_t RootLength(std::wstring_view full) {
  if (full.size() >= 3 && full[1] == L':') return 3;
  std::size_t at = 2;
  for (int separators = 0; at < full.size(); ++at) {
    if (full[at] == L'\\' && ++separators == 2) return at + 1;
  }
  return full.size();
}

}  // namespace

bool MapDrive(char, std::string_view) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

bool UnmapDrive(char) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

std::optional<std::string> MappedDrive(char) { return std::nullopt; }

std::optional<std::string> WindowsToPosixPath(std::string_view windowsPath) {
  return detail::FullPath(windowsPath);
}

std::optional<std::string> ResolvePosixPath(std::string_view windowsPath) {
  detail::NativePath native;
  if (detail::PrepareNative(windowsPath, native) != ERROR_SUCCESS) return std::nullopt;
  const std::wstring& full = native.wide;
  std::wstring resolved(full.substr(0, RootLength(full)));
  std::size_t at = resolved.size();
  bool missing = false;
  while (at < full.size()) {
    std::size_t end = full.find(L'\\', at);
    if (end == std::wstring::npos) end = full.size();
    const std::wstring given = full.substr(at, end - at);
    const bool last = end == full.size() || end + 1 == full.size();
    if (missing) return std::nullopt;  // a directory on the way does not exist
    std::wstring spelling;
    missing = !DiskSpelling(resolved + given, spelling);
    resolved += missing ? given : spelling;
    if (end < full.size()) resolved += L'\\';
    at = end + 1;
    if (last) break;
  }
  return FromWide(resolved);
}

std::optional<std::string> PosixToWindowsPath(std::string_view posixPath) {
  const bool driveAbsolute =
      detail::HasDrive(posixPath) && posixPath.size() > 2 && detail::IsSeparator(posixPath[2]);
  const bool unc = posixPath.size() > 2 && detail::IsSeparator(posixPath[0]) &&
                   detail::IsSeparator(posixPath[1]);
  if (!driveAbsolute && !unc) return std::nullopt;
  return std::string(posixPath);
}

namespace detail {

std::optional<std::string> CurrentWindowsDirectory() {
  std::wstring current;
  if (const DWORD error = win32::CurrentDirectory(current)) {
    SetLastError(error);
    return std::nullopt;
  }
  return FromWide(current);
}

std::optional<std::string> FullPath(std::string_view path) {
  std::wstring given, full;
  if (!ToWide(path, given)) {
    SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  if (given.empty()) return CurrentWindowsDirectory();
  if (const DWORD error = win32::FullPathName(given, full)) {
    SetLastError(error);
    return std::nullopt;
  }
  return FromWide(full);
}

}  // namespace detail
}  // namespace dtesk::platform
