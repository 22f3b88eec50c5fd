/*
 * Reports a Windows error code in the form each kind of caller expects: FALSE, -1 with errno, a
 * thrown CFileException or a filled one. The four reporters set the thread's last error before
 * anything else.
 */
#include "platform/fs/errors.h"

#include <cerrno>

#include "dtesk/cstring.h"
#include "dtesk/exceptions.h"
#include "dtesk/last_error.h"

namespace dtesk::platform::detail {

int CrtErrnoFromWindowsError(DWORD error) {
  switch (error) {
    case 2:
    case 3:
    case 15:
    case 18:
    case 53:
    case 67:
    case 161:
    case 206:
      return ENOENT;
    case 5:
    case 16:
    case 65:
    case 82:
      return EACCES;
    case 80:
    case 183:
      return EEXIST;
    case 145:
      return ENOTEMPTY;
    case 112:
      return ENOSPC;
    case 4:
      return EMFILE;
    case 6:
      return EBADF;
    case 17:
      return EXDEV;
    case 8:
      return ENOMEM;
    default:
      // Only codes not listed above get here: 32 lies within 19 to 36 and gives EACCES, 87 lies
      // outside and gives EINVAL.
      return (error >= 19 && error <= 36) ? EACCES : EINVAL;
  }
}

BOOL FailWin32(DWORD error) {
  SetLastError(error);
  return FALSE;
}

int FailCrt(DWORD error) {
  SetLastError(error);
  errno = CrtErrnoFromWindowsError(error);
  return -1;
}

void Throw(DWORD error, const CString& fileName) {
  SetLastError(error);
  CFileException::ThrowOsError(static_cast<LONG>(error), fileName);
}

void FillException(CFileException* exception, DWORD error, LPCTSTR fileName) {
  SetLastError(error);
  // Without an exception to fill, the last error is the whole report.
  if (!exception) return;
  exception->m_cause = CFileException::OsErrorToException(static_cast<LONG>(error));
  exception->m_lOsError = static_cast<LONG>(error);
  exception->m_strFileName = fileName;
}

}  // namespace dtesk::platform::detail
