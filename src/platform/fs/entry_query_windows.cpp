#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/fs/entry_query.h"
#include "platform/fs/native_path.h"

namespace dtesk::platform {
namespace {

// `path` made full and checked by the rules of every other call of the layer (260 bytes, forbidden
// characters and streams refused); nullopt for a path refused or empty.
std::optional<std::wstring> Prepared(std::string_view path) {
  detail::NativePath native;
  if (path.empty() || detail::PrepareNative(path, native) != 0) return std::nullopt;
  return std::move(native.wide);
}

// Opens the entry at `path` (links followed) for its facts only: no access to its data, every
// sharing allowed, so that no other open is disturbed. A directory opens too.
class FactsHandle {
 public:
  explicit FactsHandle(const std::wstring& path)
      : handle_(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
  ~FactsHandle() {
    if (IsOpen()) CloseHandle(handle_);
  }
  FactsHandle(const FactsHandle&) = delete;
  FactsHandle& operator=(const FactsHandle&) = delete;

  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

// True when the reparse point at `path` is a link (a symbolic link or a junction: a name
// surrogate), not a file that some driver keeps elsewhere. One that cannot be asked counts as a
// link, so that no walk goes through it.
bool IsNameSurrogate(const std::wstring& path) {
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return true;
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
         IsReparseTagNameSurrogate(found.dwReserved0);
}

// The final path of the entry open as `handle`, in DOS form without the "\\?\" prefix ("C:\dir",
// "\\server\share\dir"); empty when it cannot be had.
std::wstring FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(
        handle, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length + 1);
  }
  const std::wstring_view local = L"\\\\?\\";
  const std::wstring_view unc = L"\\\\?\\UNC\\";
  if (path.starts_with(unc)) return L"\\\\" + path.substr(unc.size());
  if (path.starts_with(local)) return path.substr(local.size());
  return path;
}

}  // namespace

std::optional<EntryType> EntryTypeNoFollow(std::string_view windowsPath) {
  const std::optional<std::wstring> wide = Prepared(windowsPath);
  if (!wide) return std::nullopt;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A link is a directory link when it was made as one (a junction, a directory symbolic link),
  // which is also how it must be removed, whatever it leads to now.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsNameSurrogate(*wide))
    return directory ? EntryType::directoryLink : EntryType::fileLink;
  if (directory) return EntryType::directory;
  return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? EntryType::other : EntryType::file;
}

bool IsFileSystemRoot(std::string_view windowsPath) {
  const std::optional<std::wstring> wide = Prepared(windowsPath);
  if (!wide) return false;
  const FactsHandle entry(*wide);
  if (!entry.IsOpen()) return false;
  std::wstring final = FinalPath(entry.Get());
  if (final.empty()) return false;
  if (final.back() != L'\\') final.push_back(L'\\');
  std::wstring volume(final.size() + 1, L'\0');
  if (!GetVolumePathNameW(final.c_str(), volume.data(), static_cast<DWORD>(volume.size())))
    return final.size() == 3 && final[1] == L':';
  volume.resize(volume.find(L'\0'));
  return CompareStringOrdinal(final.c_str(), static_cast<int>(final.size()), volume.c_str(),
                              static_cast<int>(volume.size()), TRUE) == CSTR_EQUAL;
}

bool SameEntry(std::string_view first, std::string_view second) {
  const std::optional<std::wstring> one = Prepared(first);
  const std::optional<std::wstring> two = Prepared(second);
  if (!one || !two) return false;
  const FactsHandle a(*one);
  const FactsHandle b(*two);
  BY_HANDLE_FILE_INFORMATION factsA{};
  BY_HANDLE_FILE_INFORMATION factsB{};
  return a.IsOpen() && b.IsOpen() && GetFileInformationByHandle(a.Get(), &factsA) &&
         GetFileInformationByHandle(b.Get(), &factsB) &&
         factsA.dwVolumeSerialNumber == factsB.dwVolumeSerialNumber &&
         factsA.nFileIndexHigh == factsB.nFileIndexHigh &&
         factsA.nFileIndexLow == factsB.nFileIndexLow;
}

}  // namespace dtesk::platform
