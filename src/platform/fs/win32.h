#pragma once

// The one seam between the file layer and Windows: the Win32 calls the layer's Windows files make,
// declared with standard types only, so that windows.h (whose DWORD, BOOL, MAX_PATH and error
// macros differ from the layer's own) is included by the seam's implementation alone. Paths are
// UTF-16, as the W functions take them. Each call returns 0 or the Windows error of its failure
// (GetLastError right after the call); outputs are valid only on success.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dtesk::platform::win32 {

using Handle = void*;
inline Handle const kInvalidHandle = reinterpret_cast<Handle>(static_cast<std::intptr_t>(-1));

// Windows keeps the significant bits of a kernel handle in its low 32 bits (64-bit Windows shares
// handles with 32-bit processes by truncating and sign-extending them), so a handle fits the int
// that CFile and DirectoryHandle hold; kInvalidHandle becomes -1.
inline int ToDescriptor(Handle handle) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}
inline Handle FromDescriptor(int descriptor) {
  return reinterpret_cast<Handle>(static_cast<std::intptr_t>(descriptor));
}

// CreateFileW's arguments, in the values Windows gives them.
inline constexpr std::uint32_t kGenericRead = 0x80000000u;
inline constexpr std::uint32_t kGenericWrite = 0x40000000u;
inline constexpr std::uint32_t kReadAttributes = 0x80u;
inline constexpr std::uint32_t kShareRead = 1, kShareWrite = 2, kShareDelete = 4;
inline constexpr std::uint32_t kCreateNew = 1, kCreateAlways = 2, kOpenExisting = 3,
                               kOpenAlways = 4;
inline constexpr std::uint32_t kBackupSemantics = 0x02000000u;   // lets a directory be opened
inline constexpr std::uint32_t kOpenReparsePoint = 0x00200000u;  // the link itself

// Times are FILETIME values (100 ns since 1601, UTC) as one number.
struct EntryInfo {
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;
  std::uint64_t creation = 0, access = 0, write = 0;
  std::uint32_t links = 1;  // hard links (GetFileInformationByHandle only)
};

struct FoundEntry {
  std::wstring name;
  EntryInfo info;
  std::uint32_t reparseTag = 0;  // of an entry with the reparse-point attribute
};

std::uint32_t FullPathName(const std::wstring& path, std::wstring& out);
std::uint32_t CurrentDirectory(std::wstring& out);
std::uint32_t ChangeDirectory(const std::wstring& path);
std::uint32_t TempPath(std::wstring& out);

std::uint32_t Open(const std::wstring& path, std::uint32_t access, std::uint32_t share,
                   std::uint32_t disposition, std::uint32_t flagsAndAttributes, Handle& out);
std::uint32_t CloseHandle(Handle handle);
std::uint32_t ReadFile(Handle handle, void* buffer, std::uint32_t count, std::uint32_t& got);
std::uint32_t WriteFile(Handle handle, const void* buffer, std::uint32_t count,
                        std::uint32_t& done);
// SetFilePointerEx: `method` 0 begin, 1 current, 2 end.
std::uint32_t Seek(Handle handle, std::int64_t distance, std::uint32_t method,
                   std::uint64_t& position);
std::uint32_t SetEndOfFile(Handle handle);
std::uint32_t FlushFileBuffers(Handle handle);
std::uint32_t FileSize(Handle handle, std::uint64_t& size);
// True for a file on a disk (GetFileType FILE_TYPE_DISK): not a console, pipe or device.
bool IsDiskFile(Handle handle);
std::uint32_t HandleInfo(Handle handle, EntryInfo& out);
// SetFileTime; a null time is left as it is.
std::uint32_t SetFileTimes(Handle handle, const std::uint64_t* creation,
                           const std::uint64_t* access, const std::uint64_t* write);
// The attributes of an open entry (SetFileInformationByHandle, FileBasicInfo; times kept).
std::uint32_t SetHandleAttributes(Handle handle, std::uint32_t attributes);
// The full path of an open entry, as GetFinalPathNameByHandleW gives it (without "\\?\").
std::uint32_t HandlePath(Handle handle, std::wstring& out);

std::uint32_t PathInfo(const std::wstring& path, EntryInfo& out);  // GetFileAttributesExW
std::uint32_t SetAttributes(const std::wstring& path, std::uint32_t attributes);
std::uint32_t MakeDirectory(const std::wstring& path);
std::uint32_t RemoveEmptyDirectory(const std::wstring& path);
std::uint32_t DeleteEntry(const std::wstring& path);
// MoveFileExW without MOVEFILE_REPLACE_EXISTING: never replaces an entry (183).
std::uint32_t Move(const std::wstring& from, const std::wstring& to);
// ReplaceFileW: `replacement` takes the place of `replaced`, which keeps its name, attributes,
// creation time and security.
std::uint32_t Replace(const std::wstring& replaced, const std::wstring& replacement);

// Every entry FindFirstFileExW and FindNextFileW give for `pattern` (FindExInfoBasic: no short
// names), in the order the file system gives them. 0 with at least one entry, else the error of
// FindFirstFileExW (2, 3, ...) or of FindNextFileW.
std::uint32_t FindAll(const std::wstring& pattern, std::vector<FoundEntry>& out);

// The name upper-cased code unit by code unit, as the file system folds names.
std::wstring UpperCase(std::wstring_view name);

std::uint32_t ProcessId();

}  // namespace dtesk::platform::win32
