#include "platform/fs/tree_walk.h"

#include <algorithm>

#include "dtesk/last_error.h"
#include "dtesk/separators.h"
#include "platform/fs/errors.h"
#include "platform/fs/file_find.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/names.h"
#include "platform/fs/native_path.h"
#include "platform/fs/private_content.h"
#include "platform/fs/win32.h"
#include "platform/text/wide.h"

// Tree walks on Windows. A handle holds its directory open sharing reading and writing but not
// deletion, so the directory cannot be renamed, removed or swapped for a link while the walk is in
// it; its entries are reached by path below it. A directory link (a symbolic link or a junction)
// is never opened as a directory: it is removed as a link.

namespace dtesk::platform {
namespace {

// The DT_* values of a listing's entry types.
constexpr unsigned char kTypeDirectory = 4;
constexpr unsigned char kTypeFile = 8;
constexpr unsigned char kTypeLink = 10;

bool IsReparse(const win32::EntryInfo& info) {
  return (info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
bool IsDirectory(const win32::EntryInfo& info) {
  return (info.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring Child(const std::wstring& directory, std::wstring_view name) {
  std::wstring path = directory;
  if (path.empty() || path.back() != L'\\') path += L'\\';
  path += name;
  return path;
}

// The entries of the directory at `directory` (UTF-16 full path) without ".", ".." and private
// files. 0 or the error.
DWORD ReadEntries(const std::wstring& directory, std::vector<win32::FoundEntry>& entries) {
  const DWORD error = win32::FindAll(Child(directory, L"*"), entries);
  if (error) return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
  std::erase_if(entries, [](const win32::FoundEntry& entry) {
    return entry.name == L"." || entry.name == L".." || detail::IsPrivateName(FromWide(entry.name));
  });
  return ERROR_SUCCESS;
}

// The entry `name` of the directory a handle holds open as `fd` at `posixDirectory`, looked at
// without following a link (the file system matches the name without regard to case), and its
// full path. 0, 2, 6 (no directory held), 123 or the error of looking.
DWORD FindChild(int fd, const std::string& posixDirectory, const char* name, win32::FoundEntry& out,
                std::wstring& path) {
  std::wstring directory;
  if (fd < 0 || !ToWide(posixDirectory, directory)) return ERROR_INVALID_HANDLE;
  if (!name) return ERROR_INVALID_PARAMETER;
  if (const DWORD error = detail::CheckComponent(name)) return error;
  std::wstring wide;
  if (!ToWide(name, wide) || wide.empty()) return ERROR_INVALID_NAME;
  std::vector<win32::FoundEntry> found;
  path = Child(directory, wide);
  if (const DWORD error = win32::FindAll(path, found)) return error;
  out = std::move(found.front());
  return ERROR_SUCCESS;
}

DWORD OpenDirectory(const std::wstring& path, int& fd) {
  win32::Handle handle = win32::kInvalidHandle;
  const DWORD error =
      win32::Open(path, win32::kReadAttributes, win32::kShareRead | win32::kShareWrite,
                  win32::kOpenExisting, win32::kBackupSemantics | win32::kOpenReparsePoint, handle);
  if (!error) fd = win32::ToDescriptor(handle);
  return error;
}

DWORD Report(DWORD error) {
  if (error) SetLastError(error);
  return error;
}

}  // namespace

int ListPosixDirectory(
    const std::string& posixDirectory, bool,
    const std::function<void(std::string_view diskName, unsigned char type)>& visit) {
  std::wstring directory;
  if (!ToWide(posixDirectory, directory)) return EINVAL;
  std::vector<win32::FoundEntry> entries;
  if (const DWORD error = ReadEntries(directory, entries)) {
    return detail::CrtErrnoFromWindowsError(error);
  }
  for (const win32::FoundEntry& entry : entries) {
    const unsigned char type = IsReparse(entry.info)     ? kTypeLink
                               : IsDirectory(entry.info) ? kTypeDirectory
                                                         : kTypeFile;
    visit(FromWide(entry.name), type);
  }
  return 0;
}

DirectoryHandle::~DirectoryHandle() {
  if (fd_ >= 0) win32::CloseHandle(win32::FromDescriptor(fd_));
}

DWORD DirectoryHandle::Open(LPCTSTR windowsPath) {
  detail::NativePath native;
  win32::EntryInfo info;
  DWORD error = windowsPath ? detail::PrepareNative(windowsPath, native) : ERROR_INVALID_PARAMETER;
  if (!error) error = win32::PathInfo(native.wide, info);
  if (!error && (!IsDirectory(info) || IsReparse(info))) error = ERROR_DIRECTORY;
  int fd = -1;
  if (!error) error = OpenDirectory(native.wide, fd);
  if (!error) {
    *this = DirectoryHandle();
    fd_ = fd;
    posixPath_ = native.full;
  }
  return Report(error);
}

DWORD DirectoryHandle::OpenChild(const char* name, DirectoryHandle& child) const {
  std::wstring path;
  win32::FoundEntry entry;
  DWORD error = FindChild(fd_, posixPath_, name, entry, path);
  if (!error && (!IsDirectory(entry.info) || IsReparse(entry.info))) error = ERROR_DIRECTORY;
  int fd = -1;
  if (!error) error = OpenDirectory(path, fd);
  if (!error) {
    child = DirectoryHandle();
    child.fd_ = fd;
    child.posixPath_ = FromWide(path);
  }
  return Report(error);
}

DWORD DirectoryHandle::List(std::vector<WalkEntry>& entries) const {
  entries.clear();
  std::wstring directory;
  std::vector<win32::FoundEntry> found;
  DWORD error = fd_ < 0 || !ToWide(posixPath_, directory) ? ERROR_INVALID_HANDLE
                                                          : ReadEntries(directory, found);
  if (error) return Report(error);
  std::vector<std::pair<std::wstring, WalkEntry>> sorted;
  sorted.reserve(found.size());
  for (const win32::FoundEntry& entry : found) {
    const std::string name = FromWide(entry.name);
    std::wstring back;
    const bool openable = ToWide(name, back) && back == entry.name;  // no '?' in its place
    EntryType type = EntryType::file;
    if (IsReparse(entry.info)) {
      type = IsDirectory(entry.info) ? EntryType::directoryLink : EntryType::fileLink;
    } else if (IsDirectory(entry.info)) {
      type = EntryType::directory;
    }
    sorted.emplace_back(
        win32::UpperCase(entry.name),
        WalkEntry{name, type, entry.info.attributes & ~FILE_ATTRIBUTE_NORMAL, openable});
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [upper, walk] : sorted) entries.push_back(std::move(walk));
  return ERROR_SUCCESS;
}

DWORD DirectoryHandle::RemoveFile(const char* name) const {
  std::wstring path;
  win32::FoundEntry entry;
  DWORD error = FindChild(fd_, posixPath_, name, entry, path);
  if (!error && IsDirectory(entry.info)) {
    // A directory link goes as a link; a directory is not a file.
    error = IsReparse(entry.info) ? win32::RemoveEmptyDirectory(path) : ERROR_ACCESS_DENIED;
  } else if (!error) {
    error = win32::DeleteEntry(path);
  }
  return Report(error);
}

DWORD DirectoryHandle::RemoveDirectory(const char* name) const {
  std::wstring path;
  win32::FoundEntry entry;
  DWORD error = FindChild(fd_, posixPath_, name, entry, path);
  if (!error && !IsDirectory(entry.info)) error = ERROR_DIRECTORY;
  if (!error) error = detail::RemoveDirectoryAt(path);
  return Report(error);
}

DWORD DirectoryHandle::MakeWritable(const char* name) const {
  std::wstring path;
  win32::FoundEntry entry;
  DWORD error = FindChild(fd_, posixPath_, name, entry, path);
  if (!error && (entry.info.attributes & FILE_ATTRIBUTE_READONLY)) {
    const DWORD attributes =
        entry.info.attributes & ~FILE_ATTRIBUTE_READONLY &
        (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    error = win32::SetAttributes(path, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
  }
  return Report(error);
}

DWORD DirectoryHandle::RemoveFileMadeWritable(std::string_view, std::string_view fullPath) const {
  return dtesk::platform::RemoveFileMadeWritable(fullPath);
}

// Windows keeps no listings of its own: every lookup asks the file system, so these spans change
// nothing there.
ChangesTakenOnce::ChangesTakenOnce() = default;

ChangesTakenOnce::~ChangesTakenOnce() = default;

void ChangesTakenOnce::End() { live_ = false; }

ListingsNotKept::ListingsNotKept() = default;

ListingsNotKept::~ListingsNotKept() = default;

}  // namespace dtesk::platform
