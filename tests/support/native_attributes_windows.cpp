#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "support/native_attributes.h"

namespace dtesk::test {

namespace {

bool SetWord(const std::filesystem::path& path, DWORD attributes) {
  return SetFileAttributesW(path.c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes) !=
         0;
}

}  // namespace

// Wine keeps hidden and system beside the file, where a program that is not root can store them
// only while the file is writable: they are set first, the read-only attribute after them.
bool SetNativeAttributes(const std::filesystem::path& path, unsigned long attributes) {
  const DWORD readOnly = FILE_ATTRIBUTE_READONLY;
  if (!SetWord(path, attributes & ~readOnly)) return false;
  return (attributes & readOnly) == 0 || SetWord(path, attributes);
}

bool GetNativeAttributes(const std::filesystem::path& path, unsigned long& attributes) {
  const DWORD read = GetFileAttributesW(path.c_str());
  if (read == INVALID_FILE_ATTRIBUTES) return false;
  attributes = read & ~DWORD{FILE_ATTRIBUTE_NORMAL};
  return true;
}

bool ClearNativeReadOnly(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
  return SetNativeAttributes(path, attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
}

namespace {

FILETIME ToFileTime(std::time_t seconds) {
  // 100 ns ticks since 1601.
  const ULONGLONG ticks = (static_cast<ULONGLONG>(seconds) + 11'644'473'600ull) * 10'000'000ull;
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFF'FFFFu), static_cast<DWORD>(ticks >> 32)};
}

std::int64_t NanosecondsSince1970(const FILETIME& time) {
  const ULONGLONG ticks = (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  return (static_cast<std::int64_t>(ticks) - 11'644'473'600ll * 10'000'000ll) * 100;
}

// The entry opened for `access` to its attributes (backup semantics open a directory as well as a
// file), or INVALID_HANDLE_VALUE.
HANDLE OpenForAttributes(const std::filesystem::path& path, DWORD access) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

namespace {

bool SetTimesOf(const std::filesystem::path& path, std::time_t accessed, std::time_t modified) {
  const HANDLE handle = OpenForAttributes(path, FILE_WRITE_ATTRIBUTES);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const FILETIME access = ToFileTime(accessed);
  const FILETIME write = ToFileTime(modified);
  const bool set = SetFileTime(handle, nullptr, &access, &write) != 0;
  CloseHandle(handle);
  return set;
}

}  // namespace

bool SetNativeTimes(const std::filesystem::path& path, std::time_t accessed, std::time_t modified) {
  if (SetTimesOf(path, accessed, modified)) return true;
  // Wine opens a file for its attributes only where it may write the file: a read-only file is
  // made writable for the change and read-only again after it.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
    return false;
  if (!SetNativeAttributes(path, attributes & ~DWORD{FILE_ATTRIBUTE_READONLY})) return false;
  const bool set = SetTimesOf(path, accessed, modified);
  return SetNativeAttributes(path, attributes) && set;
}

bool GetNativeTimes(const std::filesystem::path& path, std::int64_t& accessed,
                    std::int64_t& modified) {
  const HANDLE handle = OpenForAttributes(path, FILE_READ_ATTRIBUTES);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FILETIME access{}, write{};
  const bool read = GetFileTime(handle, nullptr, &access, &write) != 0;
  CloseHandle(handle);
  if (!read) return false;
  accessed = NanosecondsSince1970(access);
  modified = NanosecondsSince1970(write);
  return true;
}

}  // namespace dtesk::test
