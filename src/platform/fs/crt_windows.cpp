/*
 * Each path call here runs as a chain in which the first error stops the rest: the path is
 * prepared into its native wide form, one Windows operation is done on it, and the resulting error
 * code is handed to a helper that reports it. A null path becomes ERROR_INVALID_PARAMETER before
 * anything touches the disk. The calls in crt report through CrtResult or FailCrt, while
 * SetCurrentDirectoryA reports through FailWin32. The temporary-name call differs in building its
 * own path and creating a file there; its counter is the only state kept between calls.
 */
#include "platform/fs/crt.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dtesk/last_error.h"
#include "platform/fs/errors.h"
#include "platform/fs/file_find.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/names.h"
#include "platform/fs/native_path.h"
#include "platform/fs/win32.h"
#include "platform/text/wide.h"

// The C run-time's file calls on Windows: the W functions after the layer's path checks, their
// Windows errors turned into errno as the Windows C run-time turns them.

namespace crt {
namespace {

using namespace dtesk::platform;
using detail::FailCrt;

// The full path of `path` for a call of the run-time. 0 or the error.
DWORD Prepare(const char* path, detail::NativePath& out) {
  return path ? detail::PrepareNative(path, out) : ERROR_INVALID_PARAMETER;
}

// Shared by all threads, so that simultaneous _tempnam calls draw different numbers; only the
// atomic increment matters, hence the relaxed order.
std::atomic<unsigned> g_tempCounter{0};

}  // namespace

int _mkdir(const char* path) {
  detail::NativePath native;
  DWORD error = Prepare(path, native);
  if (!error) error = win32::MakeDirectory(native.wide);
  return detail::CrtResult(error);
}

int _rmdir(const char* path) {
  detail::NativePath native;
  DWORD error = Prepare(path, native);
  if (!error) error = detail::RemoveDirectoryAt(native.wide);
  return detail::CrtResult(error);
}

int _chmod(const char* path, int mode) {
  // Only the _S_IWRITE bit of the mode counts: without it the file becomes read-only, and the
  // other bits are ignored.
  return detail::CrtResult(path ? detail::SetReadOnly(path, (mode & _S_IWRITE) == 0)
                                : ERROR_INVALID_PARAMETER);
}

int _access(const char* path, int mode) {
  // The modes are 0 (exists), 2 (write), 4 (read) and 6 (both); 1, for example, is refused. Asking
  // for read checks no more than existence.
  if (mode != 0 && mode != 2 && mode != 4 && mode != 6) return FailCrt(ERROR_INVALID_PARAMETER);
  detail::NativePath native;
  win32::EntryInfo info;
  DWORD error = Prepare(path, native);
  if (!error) error = win32::PathInfo(native.wide, info);
  if (error) return FailCrt(error);
  // Every directory counts as writable, read-only attribute or not.
  const bool readOnlyFile =
      (info.attributes & FILE_ATTRIBUTE_READONLY) && !(info.attributes & FILE_ATTRIBUTE_DIRECTORY);
  if ((mode & 2) && readOnlyFile) return FailCrt(ERROR_ACCESS_DENIED);
  return 0;
}

// The directory argument is ignored. On success an empty file of the returned name is left on
// disk, and the caller releases the string with free.
char* _tempnam(const char*, const char* prefix) {
  std::wstring directory;
  if (const DWORD error = win32::TempPath(directory)) {
    FailCrt(error);
    return nullptr;
  }
  if (!directory.empty() && directory.back() != L'\\') directory += L'\\';
  const std::string stem = prefix ? prefix : "";
  std::wstring wideStem;
  if (detail::CheckComponent(stem) != ERROR_SUCCESS || !ToWide(stem, wideStem)) {
    FailCrt(ERROR_INVALID_NAME);
    return nullptr;
  }
  const unsigned start = win32::ProcessId() * 7919u;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const unsigned number = start + g_tempCounter.fetch_add(1, std::memory_order_relaxed);
    // The remainder keeps the number to eight digits at most: 4294967295 gives 94967295.
    const std::wstring path = directory + wideStem + std::to_wstring(number % 100000000u);
    const std::string windows = FromWide(path);
    if (windows.size() >= MAX_PATH) break;
    win32::Handle handle = win32::kInvalidHandle;
    // Reserved by creating it: a name that exists (a file, a directory, a link) is never taken.
    const DWORD error = win32::Open(path, win32::kGenericWrite, 0, win32::kCreateNew,
                                    FILE_ATTRIBUTE_NORMAL, handle);
    // A taken name moves on to the next number. Access denied counts as taken too, since Windows
    // reports it for an existing directory, so a directory that refuses new files uses up all 1000
    // attempts.
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
        error == ERROR_ACCESS_DENIED) {
      continue;
    }
    if (error) {
      FailCrt(error);
      return nullptr;
    }
    win32::CloseHandle(handle);
    char* result = static_cast<char*>(std::malloc(windows.size() + 1));
    if (!result) {
      // Without a string to return, the caller could not find the file just created, so it is
      // removed.
      win32::DeleteEntry(path);
      FailCrt(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    std::memcpy(result, windows.c_str(), windows.size() + 1);
    return result;
  }
  FailCrt(ERROR_PATH_NOT_FOUND);
  return nullptr;
}

}  // namespace crt

BOOL SetCurrentDirectoryA(LPCSTR path) {
  using namespace dtesk::platform;
  detail::NativePath native;
  DWORD error = path ? detail::PrepareNative(path, native) : ERROR_INVALID_PARAMETER;
  if (!error) error = win32::ChangeDirectory(native.wide);
  return error ? detail::FailWin32(error) : TRUE;
}
