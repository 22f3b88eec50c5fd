#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "dtesk/separators.h"
#include "platform/fs/attributes.h"
#include "platform/fs/errors.h"
#include "platform/fs/file_access_posix.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/names.h"
#include "platform/fs/open_file.h"
#include "platform/fs/sys.h"

// CFile's static calls on named files: status, times and attributes, removal and renaming.

namespace {

using namespace dtesk::platform;
using detail::Throw;

CTime ToCTime(const FILETIME& time) { return CTime(UnixFromFileTime(time).tv_sec); }

timespec ToTimespec(const CTime& time) { return {time.GetTime(), 0}; }

void FillStatus(const detail::EntryStatus& entry, CFileStatus& status) {
  status.m_mtime = ToCTime(entry.write);
  status.m_atime = ToCTime(entry.access);
  status.m_ctime = ToCTime(entry.creation);
  if (status.m_ctime.GetTime() == 0) status.m_ctime = status.m_mtime;
  if (status.m_atime.GetTime() == 0) status.m_atime = status.m_mtime;
  status.m_size = S_ISDIR(entry.st.st_mode) ? 0 : static_cast<ULONGLONG>(entry.st.st_size);
  status.m_attribute = static_cast<BYTE>(entry.attributes & 0xFF & ~detail::kNormal);
  std::memset(status.m_szFullName, 0, sizeof status.m_szFullName);
  std::strncpy(status.m_szFullName, entry.fullPath.c_str(), sizeof status.m_szFullName - 1);
}

}  // namespace

namespace {

using detail::OpenFileAccess;

// The last component of an open file's full path: its name on disk, in the code page. Only whether
// it begins with a dot matters to its attributes, and that is the same in both forms.
std::string_view NameOfOpen(const CFile& file) {
  const CString& path = OpenFileAccess::Name(file);
  const std::string_view full(path.GetString(), static_cast<std::size_t>(path.GetLength()));
  const std::size_t separator = LastPathSeparator(full);
  return separator == kNoSeparator ? full : full.substr(separator + 1);
}

// The steps of SetStatus, given the file's attribute byte now: for a read-only file whose
// attributes change, the attributes first, else last; the times between them through a handle
// opened for writing (so never on a file that is read-only by then). `setAttributes(attributes)`,
// `openForTimes()` and `setTimes(times)` return a Windows error.
template <class SetAttributes, class OpenForTimes, class SetTimes>
void ApplyStatus(const CString& name, BYTE current, const CFileStatus& status,
                 SetAttributes setAttributes, OpenForTimes openForTimes, SetTimes setTimes) {
  const bool attributesChange = status.m_attribute != current;
  const bool readOnlyFirst = attributesChange && (current & CFile::readOnly);
  if (readOnlyFirst) {
    if (const DWORD error = setAttributes(status.m_attribute)) Throw(error, name);
  }
  if (status.m_mtime.GetTime() != 0) {
    if (const DWORD error = openForTimes()) Throw(error, name);
    const timespec times[2] = {
        status.m_atime.GetTime() != 0 ? ToTimespec(status.m_atime) : timespec{0, UTIME_OMIT},
        ToTimespec(status.m_mtime)};
    if (const DWORD error = setTimes(times)) Throw(error, name);
  }
  if (attributesChange && !readOnlyFirst) {
    if (const DWORD error = setAttributes(status.m_attribute)) Throw(error, name);
  }
}

}  // namespace

BOOL CFile::GetStatus(CFileStatus& status) const {
  if (fd_ < 0) return detail::FailWin32(ERROR_INVALID_HANDLE);
  // Through the descriptor: the status of the file this object has open.
  detail::EntryStatus entry;
  if (const DWORD error = detail::StatusOfOpen(fd_, NameOfOpen(*this), entry)) {
    return detail::FailWin32(error);
  }
  entry.fullPath = m_strFileName.Str();
  FillStatus(entry, status);
  return TRUE;
}

BOOL CFile::GetStatus(LPCTSTR fileName, CFileStatus& status) {
  if (!fileName) return detail::FailWin32(ERROR_INVALID_PARAMETER);
  detail::EntryStatus entry;
  if (const DWORD error = detail::Status(fileName, entry)) return detail::FailWin32(error);
  FillStatus(entry, status);
  return TRUE;
}

void CFile::SetStatus(LPCTSTR fileName, const CFileStatus& status) {
  const CString name(fileName);
  CFileStatus current;
  if (!GetStatus(fileName, current)) Throw(GetLastError(), name);
  detail::OpenedFile opened;
  const auto setAttributes = [&](BYTE attributes) {
    return detail::SetAttributes(fileName, attributes);
  };
  const auto openForTimes = [&] {
    return detail::OpenFile(fileName, modeWrite | shareDenyWrite, opened);
  };
  const auto setTimes = [&](const timespec* times) {
    const int result = sys::Futimens(opened.fd, times);
    const int error = errno;
    sys::Close(opened.fd);
    return result != 0 ? detail::ErrorFromErrno(error) : ERROR_SUCCESS;
  };
  ApplyStatus(name, current.m_attribute, status, setAttributes, openForTimes, setTimes);
}

namespace dtesk::platform {

void SetOpenFileStatus(CFile& file, LPCTSTR fileName, const CFileStatus& status) {
  const CString name(fileName);
  const int fd = OpenFileAccess::Descriptor(file);
  if (fd < 0) Throw(ERROR_INVALID_HANDLE, name);
  const std::string_view diskName = NameOfOpen(file);
  struct stat st {};
  if (sys::Fstat(fd, &st) != 0) Throw(detail::ErrorFromErrno(errno), name);
  // A copy's new content has stored nothing yet: only its mode says more than the default.
  const detail::StoredAttributes stored = OpenFileAccess::NothingStored(file)
                                              ? detail::StoredAttributes{}
                                              : detail::ReadStored(fd, st.st_dev);
  if (stored.error) Throw(detail::ErrorFromErrno(stored.error), name);
  const BYTE current =
      static_cast<BYTE>(detail::AttributesOf(st, diskName, stored) & 0xFF & ~detail::kNormal);
  bool readOnly = (current & CFile::readOnly) != 0;
  const auto setAttributes = [&](BYTE attributes) {
    readOnly = (attributes & CFile::readOnly) != 0;
    const int error = detail::ChangeAttributes(fd, st, diskName, attributes);
    return error ? detail::ErrorFromErrno(error) : ERROR_SUCCESS;
  };
  // What a second open for writing would answer: only that the file is read-only, since this
  // open shares nothing.
  const auto openForTimes = [&] { return readOnly ? ERROR_ACCESS_DENIED : ERROR_SUCCESS; };
  const auto setTimes = [&](const timespec* times) {
    return sys::Futimens(fd, times) != 0 ? detail::ErrorFromErrno(errno) : ERROR_SUCCESS;
  };
  ApplyStatus(name, current, status, setAttributes, openForTimes, setTimes);
}

}  // namespace dtesk::platform
