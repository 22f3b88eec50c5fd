#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/core/last_error.h"
#include "platform/fs/attributes.h"
#include "platform/fs/errors.h"
#include "platform/fs/file.h"
#include "platform/fs/file_ops.h"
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

BOOL CFile::GetStatus(CFileStatus& status) const {
  if (m_fd < 0) return detail::FailWin32(ERROR_INVALID_HANDLE);
  CFileStatus named;
  if (!GetStatus(m_strFileName, named)) return FALSE;
  status = named;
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
  const bool attributesChange = status.m_attribute != current.m_attribute;
  if (attributesChange && (current.m_attribute & readOnly)) {
    if (const DWORD error = detail::SetAttributes(fileName, status.m_attribute)) Throw(error, name);
  }
  if (status.m_mtime.GetTime() != 0) {
    // Times are set through a handle opened for writing, as on Windows (so not on a read-only file).
    detail::OpenedFile opened;
    if (const DWORD error = detail::OpenFile(fileName, modeWrite | shareDenyWrite, opened)) {
      Throw(error, name);
    }
    const timespec times[2] = {
        status.m_atime.GetTime() != 0 ? ToTimespec(status.m_atime) : timespec{0, UTIME_OMIT},
        ToTimespec(status.m_mtime)};
    const int result = sys::Futimens(opened.fd, times);
    const int error = errno;
    sys::Close(opened.fd);
    if (result != 0) Throw(detail::ErrorFromErrno(error), name);
  }
  if (attributesChange && !(current.m_attribute & readOnly)) {
    if (const DWORD error = detail::SetAttributes(fileName, status.m_attribute)) Throw(error, name);
  }
}

void CFile::Remove(LPCTSTR fileName) {
  if (const DWORD error = fileName ? detail::RemoveFile(fileName) : ERROR_INVALID_PARAMETER) {
    Throw(error, CString(fileName));
  }
}

void CFile::Rename(LPCTSTR oldName, LPCTSTR newName) {
  const DWORD error = (oldName && newName) ? detail::RenameEntry(oldName, newName) : ERROR_INVALID_PARAMETER;
  if (error) Throw(error, CString(oldName));
}
