/*
 * Turns raw times, size and attribute bits into a CFileStatus, and starts the two calls that set a
 * status. SetStatus first reads the named file's status, since the order of the later steps
 * depends on its present attribute byte. SetOpenFileStatus needs an open file. Both then hand over
 * to the system's own part, and failures are thrown with the caller's name for the file.
 */
#include "platform/fs/file_status.h"

#include <cstring>

#include "platform/fs/attributes.h"
#include "platform/fs/tree_walk.h"

namespace dtesk::platform::detail {
namespace {

CTime ToCTime(const FILETIME& time) { return CTime(UnixFromFileTime(time).tv_sec); }

}  // namespace

void FillStatus(const FILETIME& creation, const FILETIME& access, const FILETIME& write,
                ULONGLONG size, DWORD attributes, const std::string& fullPath,
                CFileStatus& status) {
  status.m_mtime = ToCTime(write);
  status.m_atime = ToCTime(access);
  status.m_ctime = ToCTime(creation);
  if (status.m_ctime.GetTime() == 0) status.m_ctime = status.m_mtime;
  if (status.m_atime.GetTime() == 0) status.m_atime = status.m_mtime;
  status.m_size = size;
  status.m_attribute = static_cast<BYTE>(attributes & 0xFF & ~kNormal);
  // The zero fill supplies the terminator that strncpy leaves out when the path fills the part
  // copied.
  std::memset(status.m_szFullName, 0, sizeof status.m_szFullName);
  std::strncpy(status.m_szFullName, fullPath.c_str(), sizeof status.m_szFullName - 1);
}

}  // namespace dtesk::platform::detail

void CFile::SetStatus(LPCTSTR fileName, const CFileStatus& status) {
  const CString name(fileName);
  CFileStatus current;
  if (!GetStatus(fileName, current)) dtesk::platform::detail::Throw(GetLastError(), name);
  dtesk::platform::detail::SetStatusOfNamed(fileName, name, current.m_attribute, status);
}

namespace dtesk::platform {

void SetOpenFileStatus(CFile& file, LPCTSTR fileName, const CFileStatus& status) {
  const CString name(fileName);
  if (!file.IsOpen()) detail::Throw(ERROR_INVALID_HANDLE, name);
  detail::SetStatusOfOpen(file, name, status);
}

}  // namespace dtesk::platform
