#pragma once

// The one table from POSIX errno to Windows error codes, the C run-time's table from Windows codes
// to errno, and the helpers every failing call uses to report.

#include "dtesk/types.h"

class CString;
class CFileException;

namespace dtesk::platform::detail {

// errno -> Windows error: ENOENT 2 (callers that know a directory is missing say 3 themselves);
// ENOTDIR 3; EACCES, EPERM, EISDIR 5; EROFS 19; EEXIST 183 (80 when a file is created, chosen by
// the caller); ENOTEMPTY 145; ENOSPC, EDQUOT 112; EMFILE, ENFILE 4; ENAMETOOLONG 206; EBUSY,
// ETXTBSY 32; EWOULDBLOCK 32; EXDEV 17; ELOOP 1921; EINVAL 87; ENOMEM 8; EIO and anything else
// 1117.
DWORD WindowsErrorFromErrno(int error);

// Windows error -> errno, as the Windows C run-time maps it.
int CrtErrnoFromWindowsError(DWORD error);

// Sets the thread's last error to `error` and returns FALSE / -1 / nullptr for the caller to
// return.
BOOL FailWin32(DWORD error);
// Sets the last error and errno (from the table above) and returns -1.
int FailCrt(DWORD error);
// 0 for ERROR_SUCCESS, else FailCrt(error): a C run-time call's result from a Windows code.
inline int CrtResult(DWORD error) { return error ? FailCrt(error) : 0; }
// Sets the last error and throws the CFileException MFC throws for `error` on `fileName`.
[[noreturn]] void Throw(DWORD error, const CString& fileName);
// Sets the last error and, where `exception` is given, fills it as a failed CFile::Open fills its
// exception: the cause for `error`, the error itself and `fileName`.
void FillException(CFileException* exception, DWORD error, LPCTSTR fileName);

}  // namespace dtesk::platform::detail
