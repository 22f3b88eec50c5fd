#pragma once

// The Windows C run-time's file calls, with Windows semantics on POSIX, and the two Win32 calls on
// the current directory. Paths are Windows paths in the process code page (both '\' and '/'
// accepted); names resolve without regard to case (see the file layer's name rules).
//
// Every failing call sets errno as the Windows C run-time does and the thread's last error
// (GetLastError) to the Windows code:
//   Windows error                                  errno
//   2, 3, 18, 206                                  ENOENT
//   5, 19, 32, 33 (read-only, directory, in use)   EACCES
//   80, 183 (exists)                               EEXIST
//   145 (directory not empty)                      ENOTEMPTY
//   112 (disk full)                                ENOSPC
//   4 (too many open files)                        EMFILE
//   17 (other device)                              EXDEV
//   8 (no memory)                                  ENOMEM
//   anything else (123, 267, 1117, ...)            EINVAL

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "dtesk/export.h"
#include "dtesk/types.h"

// The Windows C run-time's own headers define several of the names below as macros (_findfirst as
// _findfirst64i32, _finddata_t, _A_RDONLY, _S_IWRITE, _MAX_PATH). They are read here first and
// their macros dropped, so that in every file including this one the names mean the declarations
// below (their include guards keep the macros from coming back).
#include <sys/stat.h>
#include <cstdlib>
#if __has_include(<io.h>)
#include <io.h>
#endif
#if __has_include(<dos.h>)
#include <dos.h>
#endif
#undef _MAX_PATH
#undef _A_NORMAL
#undef _A_RDONLY
#undef _A_HIDDEN
#undef _A_SYSTEM
#undef _A_SUBDIR
#undef _A_ARCH
#undef _S_IREAD
#undef _S_IWRITE
#undef _finddata_t
#undef _findfirst
#undef _findnext

namespace crt {

inline constexpr int _MAX_PATH = 260;

// Attribute bits of _finddata_t::attrib (the Windows attribute word; "normal" reads as 0).
inline constexpr unsigned _A_NORMAL = 0x00;
inline constexpr unsigned _A_RDONLY = 0x01;
inline constexpr unsigned _A_HIDDEN = 0x02;
inline constexpr unsigned _A_SYSTEM = 0x04;
inline constexpr unsigned _A_SUBDIR = 0x10;
inline constexpr unsigned _A_ARCH = 0x20;

// Permission bits of _chmod.
inline constexpr int _S_IREAD = 0x0100;
inline constexpr int _S_IWRITE = 0x0080;

struct _finddata_t {
  unsigned attrib;          // attribute word (_A_*; 0x400 marks a directory link)
  std::time_t time_create;  // seconds since 1970 (creation time, see CFileFind)
  std::time_t time_access;
  std::time_t time_write;
  ULONG size;            // low 32 bits of the size
  char name[_MAX_PATH];  // name in the code page
};

// Makes `path` a full Windows path without touching the disk: drive-absolute, drive-relative
// ("C:x", relative to C's current directory when C is current, else to its root), root-relative
// ("\x", on the current drive) and relative forms; '/' becomes '\'; separator runs collapse; "."
// and ".." resolve (".." at a root stays there); trailing dots and spaces leave a last component
// that no separator follows (the separator before it stays when nothing of it remains: "C:\a\..."
// gives "C:\a\"), one trailing dot leaves any other ("C:\a.\b" gives "C:\a\b", "C:\a \" stays);
// a trailing separator stays; "" gives the current directory.
// Writes into `absPath` (maxLength bytes with the terminating zero) or, when absPath is null, into
// a buffer from malloc (release with free). Null when the result does not fit (errno ERANGE) or
// `path` is null or the current directory has no Windows form (errno EINVAL... last error set).
DTESK_API char* _fullpath(char* absPath, const char* path, std::size_t maxLength);

// Changes the process current directory: 0, or -1 with errno ENOENT (missing), EINVAL (a file:
// last error 267).
DTESK_API int _chdir(const char* path);
// Creates a directory in the spelling given: 0, or -1 with EEXIST (any entry of that name, in any
// case), ENOENT (parent missing).
DTESK_API int _mkdir(const char* path);
// Removes an empty directory (a directory link is removed as a link, its target untouched):
// 0, or -1 with ENOTEMPTY, ENOENT, EACCES (read-only, the current directory or a drive root),
// EINVAL (a file: last error 267).
DTESK_API int _rmdir(const char* path);
// Looks only at _S_IWRITE: present makes the entry writable, absent makes it read-only. 0, or -1
// with ENOENT.
DTESK_API int _chmod(const char* path, int mode);
// mode 0 (exists), 2 (writable), 4 (readable), 6 (both): 0 when allowed; -1 with ENOENT (missing),
// EACCES (mode 2 or 6 on a read-only file; every directory counts as writable), EINVAL (another
// mode).
DTESK_API int _access(const char* path, int mode);
// Removes a file: 0, or -1 with ENOENT, EACCES (read-only, a directory, open elsewhere).
DTESK_API int remove(const char* path);
// Renames a file or directory, also into another directory; never replaces an existing entry:
// 0, or -1 with EEXIST (target exists; a change of case only of the same entry is allowed), ENOENT,
// EACCES (source open elsewhere, or the current directory), EXDEV (another device).
DTESK_API int rename(const char* oldName, const char* newName);

// Directory search over one snapshot taken at _findfirst, entries in the order of their upper-cased
// names ("." and ".." first outside a drive root), Windows wildcards. _findfirst: a handle, or -1
// with errno ENOENT (last error 2: nothing matches, 3: directory missing) or EINVAL (another error,
// such as 267 when the directory part is a file). _findnext: 0, or -1 with ENOENT and last error 18
// after the last entry. _findclose: 0, or -1 with EINVAL for a bad handle.
DTESK_API std::intptr_t _findfirst(const char* pattern, _finddata_t* data);
DTESK_API int _findnext(std::intptr_t handle, _finddata_t* data);
DTESK_API int _findclose(std::intptr_t handle);

// A new, unique name "<temp>\<prefix><counter>" in the system temporary directory ($TMPDIR, else
// /tmp, in its Windows form; on Windows the one GetTempPath names; `dir` is not used). The name is
// reserved: an empty file of that name is created exclusively (mode 0600 on Linux), so no prepared
// link can redirect a write to it. Returns a
// malloc'ed Windows path (release with free), or null (errno set) when no name could be reserved.
DTESK_API char* _tempnam(const char* dir, const char* prefix);

}  // namespace crt

// Copies the current directory's Windows path into `buffer` (of `bufferLength` bytes). Returns its
// length without the terminating zero; when the buffer is too small, the size it needs (with the
// zero) and nothing is written; 0 on failure (last error set; for instance 3 when the current
// directory lies outside every mapped drive).
DTESK_API DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
// Makes `path` the process current directory. FALSE (last error 2, 3, 267, ...) on failure.
DTESK_API BOOL SetCurrentDirectoryA(LPCSTR path);
