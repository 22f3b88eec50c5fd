#include <sys/stat.h>

#include <array>
#include <cerrno>

#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "dtesk/separators.h"
#include "platform/fs/attributes.h"
#include "platform/fs/errors.h"
#include "platform/fs/file_access_posix.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/file_status.h"
#include "platform/fs/names.h"
#include "platform/fs/open_file.h"
#include "platform/fs/sys.h"

// CFile's static calls on named files: status, times and attributes, removal and renaming.

namespace {

using namespace dtesk::platform;
using detail::OpenFileAccess;
using detail::Throw;

// The times futimens takes for `status`: its access time (left as it is where 0) and its
// modification time.
std::array<timespec, 2> TimesOf(const CFileStatus& status) {
  const auto at = [](const CTime& time) { return timespec{time.GetTime(), 0}; };
  return {status.m_atime.GetTime() != 0 ? at(status.m_atime) : timespec{0, UTIME_OMIT},
          at(status.m_mtime)};
}

void FillStatus(const detail::EntryStatus& entry, CFileStatus& status) {
  detail::FillStatus(entry.creation, entry.access, entry.write,
                     S_ISDIR(entry.st.st_mode) ? 0 : static_cast<ULONGLONG>(entry.st.st_size),
                     entry.attributes, entry.fullPath, status);
}

// The last component of an open file's full path: its name on disk, in the code page. Only whether
// it begins with a dot matters to its attributes, and that is the same in both forms.
std::string_view NameOfOpen(const CFile& file) {
  const CString& path = OpenFileAccess::Name(file);
  const std::string_view full(path.GetString(), static_cast<std::size_t>(path.GetLength()));
  const std::size_t separator = LastPathSeparator(full);
  return separator == kNoSeparator ? full : full.substr(separator + 1);
}

// The status of the open `file` from what StatusOfOpen (or StatusOfOpenFrom) answered.
BOOL FillOpenStatus(const CFile& file, DWORD error, detail::EntryStatus& entry,
                    CFileStatus& status) {
  if (error) return detail::FailWin32(error);
  entry.fullPath = OpenFileAccess::Name(file).Str();
  FillStatus(entry, status);
  return TRUE;
}

}  // namespace

BOOL CFile::GetStatus(CFileStatus& status) const {
  if (fd_ < 0) return detail::FailWin32(ERROR_INVALID_HANDLE);
  // Through the descriptor: the status of the file this object has open.
  detail::EntryStatus entry;
  return FillOpenStatus(*this, detail::StatusOfOpen(fd_, NameOfOpen(*this), entry), entry, status);
}

namespace dtesk::platform {

BOOL CopyFileDataAndStatus(CFile& source, CFile& target, CFileStatus& status) {
  const int fd = OpenFileAccess::Descriptor(source);
  // Taken after the system's first part: a regular file no longer than what was copied has
  // nothing more, and the look is the status's own, taken once the copy has read everything.
  struct statx sx {};
  bool statusTaken = false;
  OpenFileAccess::CopyRest(source, target, [&](ULONGLONG copied) {
    statusTaken = detail::StatxOfOpen(fd, sx) == 0 && S_ISREG(sx.stx_mode) && copied >= sx.stx_size;
    return statusTaken;
  });
  if (!statusTaken) return source.CFile::GetStatus(status);
  detail::EntryStatus entry;
  return FillOpenStatus(source, detail::StatusOfOpenFrom(fd, sx, NameOfOpen(source), entry), entry,
                        status);
}

}  // namespace dtesk::platform

BOOL CFile::GetStatus(LPCTSTR fileName, CFileStatus& status) {
  if (!fileName) return detail::FailWin32(ERROR_INVALID_PARAMETER);
  detail::EntryStatus entry;
  if (const DWORD error = detail::Status(fileName, entry)) return detail::FailWin32(error);
  FillStatus(entry, status);
  return TRUE;
}

namespace dtesk::platform {

void detail::SetStatusOfNamed(LPCTSTR fileName, const CString& name, BYTE current,
                              const CFileStatus& status) {
  detail::OpenedFile opened;
  const auto setAttributes = [&](BYTE attributes) {
    return detail::SetAttributes(fileName, attributes);
  };
  const auto openForTimes = [&] {
    return detail::OpenFile(fileName, CFile::modeWrite | CFile::shareDenyWrite, opened);
  };
  const auto setTimes = [&](const CFileStatus& wanted) {
    const int result = sys::Futimens(opened.fd, TimesOf(wanted).data());
    const int error = errno;
    sys::Close(opened.fd);
    return result != 0 ? detail::ErrorFromErrno(error) : ERROR_SUCCESS;
  };
  detail::ApplyStatus(name, current, status, setAttributes, openForTimes, setTimes);
}

void detail::SetStatusOfOpen(CFile& file, const CString& name, const CFileStatus& status) {
  const int fd = OpenFileAccess::Descriptor(file);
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
  const auto setAttributes = [&](BYTE attributes) {
    const int error = detail::ChangeAttributes(fd, st, diskName, attributes, stored);
    return error ? detail::ErrorFromErrno(error) : ERROR_SUCCESS;
  };
  const auto setTimes = [&](const CFileStatus& wanted) {
    return sys::Futimens(fd, TimesOf(wanted).data()) != 0 ? detail::ErrorFromErrno(errno)
                                                          : ERROR_SUCCESS;
  };
  detail::ApplyOpenFileStatus(name, current, status, setAttributes, setTimes);
}

}  // namespace dtesk::platform
