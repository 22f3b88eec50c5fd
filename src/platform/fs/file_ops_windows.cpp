#include "platform/fs/file_ops.h"

#include "dtesk/last_error.h"
#include "platform/fs/crt.h"
#include "platform/fs/errors.h"
#include "platform/fs/file_find.h"
#include "platform/fs/names.h"
#include "platform/fs/native_path.h"
#include "platform/fs/private_content.h"
#include "platform/fs/tree_walk.h"
#include "platform/fs/win32.h"
#include "platform/text/wide.h"

// Removing, renaming and making read-only on Windows: the W functions answer for themselves
// (a read-only file or a directory 5, a file open elsewhere 32, an existing target 183), after the
// layer's path checks.

namespace dtesk::platform::detail {

DWORD RemoveFile(std::string_view path) {
  NativePath native;
  if (const DWORD error = PrepareNative(path, native)) return error;
  return win32::DeleteEntry(native.wide);
}

DWORD RenameEntry(std::string_view oldPath, std::string_view newPath) {
  NativePath from, to;
  if (const DWORD error = PrepareNative(oldPath, from)) return error;
  if (const DWORD error = PrepareNative(newPath, to)) return error;
  if (const DWORD error = win32::Move(from.wide, to.wide)) return error;
  // A change of case only: some file systems answer success and keep the old spelling (Wine on a
  // case-sensitive one). The entry then goes through a private name to take the new one.
  if (from.full != to.full && FoldName(from.full) == FoldName(to.full) &&
      DiskSpelledPath(to) != to.full) {
    std::wstring name;
    ToWide(NewPrivateName(), name);
    const std::wstring aside = to.wide.substr(0, to.wide.find_last_of(L'\\') + 1) + name;
    if (const DWORD error = win32::Move(to.wide, aside)) return error;
    if (const DWORD error = win32::Move(aside, to.wide)) {
      win32::Move(aside, from.wide);
      return error;
    }
  }
  return ERROR_SUCCESS;
}

DWORD SetReadOnly(std::string_view path, bool readOnly) {
  NativePath native;
  win32::EntryInfo info;
  DWORD error = PrepareNative(path, native);
  if (!error) error = win32::PathInfo(native.wide, info);
  if (error) return error;
  DWORD attributes = info.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                        FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  attributes =
      readOnly ? attributes | FILE_ATTRIBUTE_READONLY : attributes & ~FILE_ATTRIBUTE_READONLY;
  if ((info.attributes & FILE_ATTRIBUTE_READONLY) == (attributes & FILE_ATTRIBUTE_READONLY)) {
    return ERROR_SUCCESS;
  }
  return win32::SetAttributes(native.wide, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
}

}  // namespace dtesk::platform::detail

namespace dtesk::platform {

DWORD RemoveFileMadeWritable(std::string_view path) {
  // A link carries no attributes of its own to clear; the failure of clearing counts for nothing.
  detail::SetReadOnly(path, false);
  const DWORD error = detail::RemoveFile(path);
  if (error) detail::FailCrt(error);
  return error;
}

}  // namespace dtesk::platform
