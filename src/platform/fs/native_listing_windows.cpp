#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

#include "platform/fs/native_listing.h"
#include "platform/text/wide.h"

namespace dtesk::platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

NativeEntry EntryOf(const WIN32_FIND_DATAW& found) {
  NativeEntry entry;
  entry.name = FromWide(found.cFileName);
  entry.isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // Only a name surrogate (a symbolic link, a junction) leads elsewhere; other reparse points are
  // files and directories that a driver keeps.
  entry.isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                 IsReparseTagNameSurrogate(found.dwReserved0);
  return entry;
}

bool IsDots(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

}  // namespace

bool ListNativeDirectory(const std::string& directory, bool, std::vector<NativeEntry>& entries) {
  std::wstring pattern;
  if (directory.empty() || !ToWide(JoinNativePath(directory, "*"), pattern)) return false;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  // A drive root without entries has not even "." and "..".
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (!IsDots(found.cFileName)) entries.push_back(EntryOf(found));
  } while (FindNextFileW(search, &found));
  const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  return complete;
}

std::string JoinNativePath(std::string_view directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path += directory;
  // A drive root ("C:\") is the one full path of a directory that ends in a separator; any other
  // may end in a double-byte character whose trail byte is 0x5C.
  const bool driveRoot = directory.size() == 3 && directory[1] == ':' && IsSeparator(directory[2]);
  if (!driveRoot) path += '\\';
  path += name;
  return path;
}

bool CanEnterNativeDirectory(const std::string&) {
  // A directory that could be listed can be entered: Windows checks no right to pass through a
  // directory for an account that holds the bypass-traverse privilege, which every one does by
  // default.
  return true;
}

unsigned UsableProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
  return std::max(1u, std::thread::hardware_concurrency());
}

void LetGoOfWalkListings() {}

void ReadyThreadHeap(std::size_t) {}

}  // namespace dtesk::platform
