#pragma once

// Path functions of the host. Paths are byte strings in the process code page; every search for a
// separator walks whole characters, so a trail byte equal to '\' never counts as one.

#include "dtesk/cstring.h"
#include "dtesk/export.h"

// Appends "\" unless the path already ends with one (a whole character, not a trail byte); an empty
// path becomes "\".
DTESK_API void AddBackSlashCString(CString* path);

// The same on a zero-terminated buffer that has room for one more character.
DTESK_API void AddBackSlash(unsigned char* path);

// Nonzero when no character of the name is one that no file name may hold: \ / : * ? " < > |, a
// control character, or a lead byte without its trail byte. The same rule holds for every format
// code (6, 7, 8).
DTESK_API BOOL CheckDirCharValidity(CString* name, LONG format);

// Results of PathDiagnosis.
inline constexpr SHORT kPathMissing =
    0;  // nothing of that name (or a directory on the way is missing)
inline constexpr SHORT kPathIsDirectory = 1;  // an existing directory
inline constexpr SHORT kPathIsFile = 2;       // an existing entry that is not a directory

// Classifies a path (a Windows path, absolute or relative to the current directory) into *result.
// Returns TRUE. Throws a CFileException* (cause from the OS error, file name = the path) when the
// path cannot be examined for any reason other than its absence.
DTESK_API BOOL PathDiagnosis(unsigned char* path, SHORT* result);

// Removes trailing blanks (spaces and tabs) from a path.
DTESK_API void TrimRightSpaceFromPathString(CString* path);

namespace dtesk::host {

// The last separator ('\' or '/') of a zero-terminated path, found by walking whole characters
// from the start, or null (platform::LastPathSeparator).
DTESK_API const char* FindLastSeparator(const char* path);

// True when the path's last character is a '\' (a whole character, not a trail byte;
// platform::EndsWithBackslash).
DTESK_API bool EndsWithBackslash(const char* path);

// True when a name appended to a directory can only name an entry of that directory: not "." or
// "..", and without '\', '/' or ':' (the empty name passes: it adds nothing to the path). Names of
// dots and spaces otherwise pass (" ", "..."): a listing can return " .haj", and what a listing
// returns must be usable again.
DTESK_API bool IsPlainName(const char* name);

// True when an entry of that name (a file or a directory, names compared as the file layer
// compares them) exists.
DTESK_API bool PathExists(const char* path);

// True when both paths name one existing entry, links followed (one file reached by two names:
// another case, a link, a hard link).
DTESK_API bool SameEntry(const char* first, const char* second);

// Creates one directory; true on success. The directory above must exist.
DTESK_API bool MakeDirectory(const char* path);

}  // namespace dtesk::host
