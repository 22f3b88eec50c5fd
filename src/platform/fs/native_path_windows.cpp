/*
 * Has Windows make a path full, converts the result back to the code page and refuses it when it
 * is too long or holds a malformed component. PrepareNative fills both spellings of a NativePath;
 * DiskSpelledPath relies on them naming the same entry, as it searches with the wide one and cuts
 * the narrow one.
 */
#include "platform/fs/native_path.h"

#include <vector>

#include "dtesk/last_error.h"
#include "dtesk/separators.h"
#include "platform/fs/file_find.h"
#include "platform/fs/names.h"
#include "platform/fs/paths.h"
#include "platform/fs/win32.h"
#include "platform/text/wide.h"

namespace dtesk::platform::detail {
namespace {

// The part of a full path below its root: after "X:" or after "\\" of a UNC path.
std::string_view BelowRoot(std::string_view full) {
  if (HasDrive(full)) return full.substr(2);
  if (full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1])) return full.substr(2);
  return full;
}

DWORD CheckComponents(std::string_view full, bool pattern) {
  PathParts parts;
  SplitInto(BelowRoot(full), parts);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (const DWORD error = CheckComponent(parts[i], pattern && last)) return error;
  }
  return ERROR_SUCCESS;
}

}  // namespace

DWORD PrepareNative(std::string_view path, NativePath& out, bool pattern) {
  std::wstring given;
  if (!ToWide(path, given)) return ERROR_INVALID_NAME;
  const DWORD error =
      given.empty() ? win32::CurrentDirectory(out.wide) : win32::FullPathName(given, out.wide);
  if (error) return error;
  out.full = FromWide(out.wide);
  // Must come before the component check: PathParts has room for 131 parts and does not test for
  // more, and 259 bytes hold at most 130.
  if (out.full.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  return CheckComponents(out.full, pattern);
}

std::string DiskSpelledPath(const NativePath& native) {
  std::vector<win32::FoundEntry> found;
  const std::string_view last = LastComponent(native.full);
  // A trailing separator leaves no last component, and a wildcard may match several entries; both
  // keep the full path unchanged.
  if (last.empty() || win32::FindAll(native.wide, found) != 0 || found.size() != 1) {
    return native.full;
  }
  std::string spelled(native.full.substr(0, native.full.size() - last.size()));
  spelled += FromWide(found[0].name);
  return spelled;
}

DWORD RemoveDirectoryAt(const std::wstring& path) {
  win32::EntryInfo info;
  // When this lookup fails, the removal below is still tried and its result is returned.
  if (win32::PathInfo(path, info) == 0 && (info.attributes & FILE_ATTRIBUTE_READONLY) &&
      !(info.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return ERROR_ACCESS_DENIED;
  }
  return win32::RemoveEmptyDirectory(path);
}

std::string_view LastComponent(std::string_view fullPath) {
  const std::size_t separator = LastPathSeparator(fullPath);
  // "C:name" gives "name", and "C:\" gives "".
  return separator == kNoSeparator ? fullPath.substr(HasDrive(fullPath) ? 2 : 0)
                                   : fullPath.substr(separator + 1);
}

}  // namespace dtesk::platform::detail
