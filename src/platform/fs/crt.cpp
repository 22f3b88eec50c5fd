/*
 * Wraps the file layer's operations in the C run-time's conventions, where an error code from
 * below becomes a return value, errno and last error. Directory searches live in one process-wide
 * table: _findfirst enters a finished snapshot under a new handle, _findnext moves through it and
 * _findclose drops it, with one mutex guarding the table and the positions. GetCurrentDirectoryA
 * follows the Win32 length convention instead.
 */
#include "platform/fs/crt.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "dtesk/last_error.h"
#include "platform/fs/errors.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/paths.h"
#include "platform/fs/search.h"

namespace crt {
namespace {

using namespace dtesk::platform;
using detail::FailCrt;

// Open searches of _findfirst, by handle.
struct Search {
  detail::SearchSnapshot snapshot;
  // Entry 0 goes out with _findfirst, so _findnext starts at 1.
  std::size_t next = 1;
};
// Made on first use and never destroyed (usable from static initialisers and destructors).
struct Searches {
  std::mutex mutex;
  std::map<std::intptr_t, std::unique_ptr<Search>> open;  // guarded by mutex
  // Only counts up, so a closed handle stays unknown instead of naming a later search.
  std::intptr_t nextHandle = 1;
};
Searches& OpenSearches() {
  static Searches* const searches = new Searches;
  return *searches;
}

void Fill(const detail::SearchSnapshot& snapshot, std::size_t index, _finddata_t* data) {
  const auto& entry = snapshot.At(index);
  const auto& details = snapshot.DetailsOf(index);
  data->attrib = details.attributes;
  data->time_create = UnixFromFileTime(details.creation).tv_sec;
  data->time_access = UnixFromFileTime(details.access).tv_sec;
  data->time_write = UnixFromFileTime(details.write).tv_sec;
  // A file of 5 GiB reports 1 GiB here.
  data->size = static_cast<ULONG>(details.size & 0xFFFFFFFFu);
  std::memset(data->name, 0, sizeof data->name);
  // Names over 259 bytes are cut; the last byte stays zero.
  std::strncpy(data->name, entry.Name().c_str(), sizeof data->name - 1);
}

}  // namespace

int remove(const char* path) {
  return detail::CrtResult(path ? detail::RemoveFile(path) : ERROR_INVALID_PARAMETER);
}

int rename(const char* oldName, const char* newName) {
  return detail::CrtResult((oldName && newName) ? detail::RenameEntry(oldName, newName)
                                                : ERROR_INVALID_PARAMETER);
}

char* _fullpath(char* absPath, const char* path, std::size_t maxLength) {
  auto full = detail::FullPath(path ? path : "");
  if (!full) {
    errno = EINVAL;
    return nullptr;
  }
  // With no buffer given, maxLength is not looked at; the new buffer fits the path exactly.
  if (!absPath) {
    absPath = static_cast<char*>(std::malloc(full->size() + 1));
    if (!absPath) {
      FailCrt(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  } else if (full->size() + 1 > maxLength) {
    errno = ERANGE;
    return nullptr;
  }
  std::memcpy(absPath, full->c_str(), full->size() + 1);
  return absPath;
}

int _chdir(const char* path) {
  if (SetCurrentDirectoryA(path)) return 0;
  return FailCrt(GetLastError());
}

std::intptr_t _findfirst(const char* pattern, _finddata_t* data) {
  auto search = std::make_unique<Search>();
  if (const DWORD error = search->snapshot.Start(pattern)) {
    SetLastError(error);
    errno = (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
             error == ERROR_NO_MORE_FILES)
                ? ENOENT
                : EINVAL;
    return -1;
  }
  // Entry 0 is read without a count check: a Start that succeeds must leave at least one entry.
  if (data) Fill(search->snapshot, 0, data);
  Searches& searches = OpenSearches();
  std::lock_guard lock(searches.mutex);
  const std::intptr_t handle = searches.nextHandle++;
  searches.open.emplace(handle, std::move(search));
  return handle;
}

int _findnext(std::intptr_t handle, _finddata_t* data) {
  Searches& searches = OpenSearches();
  // Held through Fill, so that a _findclose on another thread cannot free the search while it is
  // read.
  std::lock_guard lock(searches.mutex);
  auto it = searches.open.find(handle);
  if (it == searches.open.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    errno = EINVAL;
    return -1;
  }
  Search& search = *it->second;
  // The position stays at the end, so later calls fail the same way until the handle is closed.
  if (search.next >= search.snapshot.Count()) {
    SetLastError(ERROR_NO_MORE_FILES);
    errno = ENOENT;
    return -1;
  }
  if (data) Fill(search.snapshot, search.next, data);
  ++search.next;
  return 0;
}

int _findclose(std::intptr_t handle) {
  Searches& searches = OpenSearches();
  std::lock_guard lock(searches.mutex);
  if (searches.open.erase(handle) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    errno = EINVAL;
    return -1;
  }
  return 0;
}

}  // namespace crt

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
  auto current = dtesk::platform::detail::CurrentWindowsDirectory();
  if (!current) return 0;
  const auto length = static_cast<DWORD>(current->size());
  // For "C:\a" (4 characters) a buffer of 4 bytes gets the answer 5 and stays untouched; one of 5
  // bytes is filled and gives 4.
  if (!buffer || bufferLength < length + 1) return length + 1;
  std::memcpy(buffer, current->c_str(), current->size() + 1);
  return length;
}
