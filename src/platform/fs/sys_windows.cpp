// The Windows seam (win32.h): each call is the Win32 W function of its name, its failure returned
// as GetLastError gives it. This file alone meets windows.h.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdlib>

#include "platform/fs/fault_seam.h"
#include "platform/fs/win32.h"

namespace dtesk::platform::win32 {
namespace {

// The argument, and so the Win32 call, is finished before the body runs; no other call may come
// between it and GetLastError.
std::uint32_t Result(BOOL ok) { return ok ? 0 : static_cast<std::uint32_t>(::GetLastError()); }

std::uint64_t FromFileTime(const FILETIME& time) {
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. High
  // 1 and low 5 give 4294967301.
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// The attributes, size and times every Win32 structure describing an entry carries (the handle's
// information, the attribute data of a path, a search's find data) as EntryInfo holds them.
template <typename Data>
void FillInfo(const Data& data, EntryInfo& out) {
  // The link count is not among the shared fields: only HandleInfo sets it, and the other callers
  // leave `links` as it was.
  out.attributes = data.dwFileAttributes;
  out.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  out.creation = FromFileTime(data.ftCreationTime);
  out.access = FromFileTime(data.ftLastAccessTime);
  out.write = FromFileTime(data.ftLastWriteTime);
}

FILETIME ToFileTime(std::uint64_t time) {
  // The reverse of FromFileTime; FILETIME holds its low half first.
  return {static_cast<DWORD>(time & 0xFFFFFFFFu), static_cast<DWORD>(time >> 32)};
}

// A W call that fills a buffer and answers the length it needs when the buffer is too small.
template <typename Call>
std::uint32_t FillString(std::wstring& out, Call call) {
  // Starts with a size that fits most paths and grows on demand. With 260 units and a 300-unit
  // path, the call answers 301 (terminator included), the buffer grows to 301, and the second call
  // answers 300, which is less than 301 and ends the loop. It is a loop because the string may
  // have grown between two calls, as when another thread changes the current directory.
  DWORD size = MAX_PATH;
  for (;;) {
    out.resize(size);
    const DWORD got = call(size, out.data());
    // On failure `out` still has the buffer's size and holds no usable string.
    if (got == 0) return static_cast<std::uint32_t>(::GetLastError());
    if (got < size) {
      // A success counts without the terminator, so this cuts off the terminator and the unused
      // rest.
      out.resize(got);
      return 0;
    }
    size = got;
  }
}

}  // namespace

std::uint32_t FullPathName(const std::wstring& path, std::wstring& out) {
  return FillString(out, [&](DWORD size, wchar_t* buffer) {
    return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr);
  });
}

std::uint32_t CurrentDirectory(std::wstring& out) {
  return FillString(
      out, [](DWORD size, wchar_t* buffer) { return ::GetCurrentDirectoryW(size, buffer); });
}

std::uint32_t ChangeDirectory(const std::wstring& path) {
  // Changes the directory of the whole process, and so how relative paths resolve in every thread.
  return Result(::SetCurrentDirectoryW(path.c_str()));
}

std::uint32_t TempPath(std::wstring& out) {
  return FillString(out, [](DWORD size, wchar_t* buffer) { return ::GetTempPathW(size, buffer); });
}

std::uint32_t Open(const std::wstring& path, std::uint32_t access, std::uint32_t share,
                   std::uint32_t disposition, std::uint32_t flagsAndAttributes, Handle& out) {
  // The null security attributes make the handle non-inheritable, as O_CLOEXEC does on the POSIX
  // side.
  out =
      ::CreateFileW(path.c_str(), access, share, nullptr, disposition, flagsAndAttributes, nullptr);
  // Failure is INVALID_HANDLE_VALUE, not null, and `out` then holds that value.
  return out == INVALID_HANDLE_VALUE ? static_cast<std::uint32_t>(::GetLastError()) : 0;
}

std::uint32_t CloseHandle(Handle handle) { return Result(::CloseHandle(handle)); }

std::uint32_t ReadFile(Handle handle, void* buffer, std::uint32_t count, std::uint32_t& got) {
  DWORD read = 0;
  const std::uint32_t error = Result(::ReadFile(handle, buffer, count, &read, nullptr));
  // Set on failure too. Success with 0 bytes for a non-zero count means the end of a disk file.
  got = read;
  return error;
}

std::uint32_t WriteFile(Handle handle, const void* buffer, std::uint32_t count,
                        std::uint32_t& done) {
  DWORD written = 0;
  const std::uint32_t error = Result(::WriteFile(handle, buffer, count, &written, nullptr));
  // Set on failure too, so the caller can see how much was reported written.
  done = written;
  return error;
}

std::uint32_t Seek(Handle handle, std::int64_t distance, std::uint32_t method,
                   std::uint64_t& position) {
  LARGE_INTEGER move, now;
  // Signed, so a negative distance moves back from the current position or the end. `position` has
  // meaning only when 0 is returned.
  move.QuadPart = distance;
  const std::uint32_t error = Result(::SetFilePointerEx(handle, move, &now, method));
  position = static_cast<std::uint64_t>(now.QuadPart);
  return error;
}

// Cuts or extends the file at the handle's current position, so a Seek to the wanted length has to
// come first.
std::uint32_t SetEndOfFile(Handle handle) { return Result(::SetEndOfFile(handle)); }

std::uint32_t FlushFileBuffers(Handle handle) { return Result(::FlushFileBuffers(handle)); }

std::uint32_t FileSize(Handle handle, std::uint64_t& size) {
  LARGE_INTEGER value;
  const std::uint32_t error = Result(::GetFileSizeEx(handle, &value));
  size = static_cast<std::uint64_t>(value.QuadPart);
  return error;
}

// Pipes and consoles give false, and so does a handle whose type cannot be determined.
bool IsDiskFile(Handle handle) { return ::GetFileType(handle) == FILE_TYPE_DISK; }

std::uint32_t HandleInfo(Handle handle, EntryInfo& out) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) {
    return static_cast<std::uint32_t>(::GetLastError());
  }
  FillInfo(info, out);
  out.links = info.nNumberOfLinks;
  return 0;
}

std::uint32_t SetFileTimes(Handle handle, const std::uint64_t* creation,
                           const std::uint64_t* access, const std::uint64_t* write) {
  FILETIME times[3];
  // Slots for times not given stay unset and are never passed on: with only `write` given,
  // times[2] is filled and the call gets null, null and its address. A null pointer leaves that
  // time unchanged.
  const std::uint64_t* given[3] = {creation, access, write};
  for (int i = 0; i < 3; ++i) {
    if (given[i]) times[i] = ToFileTime(*given[i]);
  }
  return Result(::SetFileTime(handle, creation ? &times[0] : nullptr, access ? &times[1] : nullptr,
                              write ? &times[2] : nullptr));
}

std::uint32_t SetHandleAttributes(Handle handle, std::uint32_t attributes) {
  FILE_BASIC_INFO info{};  // zero times: left as they are
  // An attribute value of 0 also means "leave as is" here, so clearing them all takes
  // FILE_ATTRIBUTE_NORMAL.
  info.FileAttributes = attributes;
  return Result(::SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info));
}

std::uint32_t HandlePath(Handle handle, std::wstring& out) {
  const std::uint32_t error = FillString(out, [&](DWORD size, wchar_t* buffer) {
    return ::GetFinalPathNameByHandleW(handle, buffer, size, FILE_NAME_NORMALIZED);
  });
  if (error) return error;
  // The UNC form is tested first because it also begins with the shorter prefix.
  // \\?\UNC\server\share loses 8 units and gains \\, giving \\server\share; \\?\C:\a just loses 4,
  // giving C:\a.
  if (out.starts_with(L"\\\\?\\UNC\\")) {
    out.replace(0, 8, L"\\\\");
  } else if (out.starts_with(L"\\\\?\\")) {
    out.erase(0, 4);
  }
  return 0;
}

std::uint32_t PathInfo(const std::wstring& path, EntryInfo& out) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // Needs no handle. For a path that ends in a link it describes the link itself, not its target.
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    return static_cast<std::uint32_t>(::GetLastError());
  }
  FillInfo(data, out);
  return 0;
}

std::uint32_t SetAttributes(const std::wstring& path, std::uint32_t attributes) {
  return Result(::SetFileAttributesW(path.c_str(), attributes));
}

std::uint32_t MakeDirectory(const std::wstring& path) {
  return Result(::CreateDirectoryW(path.c_str(), nullptr));
}

std::uint32_t RemoveEmptyDirectory(const std::wstring& path) {
  return Result(::RemoveDirectoryW(path.c_str()));
}

std::uint32_t DeleteEntry(const std::wstring& path) { return Result(::DeleteFileW(path.c_str())); }

std::uint32_t Move(const std::wstring& from, const std::wstring& to) {
  // With flags 0 an existing target makes the move fail, and a file is not copied to another
  // volume.
  return Result(::MoveFileExW(from.c_str(), to.c_str(), 0));
}

std::uint32_t Replace(const std::wstring& replaced, const std::wstring& replacement) {
  // The target comes first here, the reverse of Move. It must already exist; no backup of it is
  // kept, and the replacement's old name disappears.
  return Result(
      ::ReplaceFileW(replaced.c_str(), replacement.c_str(), nullptr, 0, nullptr, nullptr));
}

std::uint32_t FindAll(const std::wstring& pattern, std::vector<FoundEntry>& out) {
  out.clear();
  WIN32_FIND_DATAW data;
  // The basic level leaves out the 8.3 names, and the large fetch asks for bigger batches per
  // request, which speeds up long listings.
  const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  // No match at all arrives here as an error, so a return of 0 means at least one entry.
  if (find == INVALID_HANDLE_VALUE) return static_cast<std::uint32_t>(::GetLastError());
  std::uint32_t error = 0;
  // The first entry is already in `data`, so it is stored before the next is asked for.
  do {
    FoundEntry& entry = out.emplace_back();
    entry.name = data.cFileName;
    FillInfo(data, entry.info);
    // dwReserved0 holds a tag only for reparse points; for other entries its content is not
    // defined, so the field keeps its default.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) entry.reparseTag = data.dwReserved0;
  } while (::FindNextFileW(find, &data));
  // Read before FindClose, which could change it. On any other error `out` keeps the entries found
  // so far.
  if (::GetLastError() != ERROR_NO_MORE_FILES) error = static_cast<std::uint32_t>(::GetLastError());
  ::FindClose(find);
  return error;
}

std::wstring UpperCase(std::wstring_view name) {
  std::wstring upper(name);
  // LCMapStringEx refuses a length of 0.
  if (upper.empty()) return upper;
  // The invariant locale keeps the result, and the search order built on it, independent of the
  // user's language settings. Lengths are passed explicitly, so no terminator is counted.
  const int done = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(),
                                   static_cast<int>(name.size()), upper.data(),
                                   static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (done != static_cast<int>(name.size())) upper = name;  // never longer: one unit per unit
  return upper;
}

std::uint32_t ProcessId() { return ::GetCurrentProcessId(); }

}  // namespace dtesk::platform::win32

namespace dtesk::platform::detail {

void StopAsKilled() {
  ::TerminateProcess(::GetCurrentProcess(), 9);
  std::_Exit(9);  // not reached
}

}  // namespace dtesk::platform::detail
