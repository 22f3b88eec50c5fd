/*
 * Answers questions about paths and names held as narrow strings in the active code page. Names
 * are walked one character at a time with CharSizeAt, so the second byte of a double-byte
 * character is not mistaken for a separator. Of the two name checks, IsPlainName refuses only
 * separators, colons and the dot entries, while CheckDirCharValidity refuses a wider set of
 * characters. PathDiagnosis sorts a path into file, directory or missing, and throws for other
 * errors.
 */
#include "dtesk/path_helpers.h"

#include <cstring>

#include "dtesk/separators.h"
#include "platform/platform.h"

namespace dtesk::host {
namespace {

// strchr also matches the terminating null, but a zero byte is already caught by the test for
// values below 0x20.
bool IsForbiddenInName(unsigned char c) {
  return c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr;
}

}  // namespace

const char* FindLastSeparator(const char* path) {
  const std::size_t last = platform::LastPathSeparator(path);
  return last == platform::kNoSeparator ? nullptr : path + last;
}

bool EndsWithBackslash(const char* path) { return platform::EndsWithBackslash(path); }

// Mode 0 asks only whether the entry exists, so directories count too.
bool PathExists(const char* path) { return crt::_access(path, 0) == 0; }

bool SameEntry(const char* first, const char* second) { return platform::SameEntry(first, second); }

bool MakeDirectory(const char* path) { return crt::_mkdir(path) == 0; }

bool IsPlainName(const char* name) {
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  const platform::CodePageInfo& cp = platform::ActiveCodePage();
  const std::size_t n = std::strlen(name);
  for (std::size_t i = 0; i < n;) {
    const std::size_t size = platform::CharSizeAt(cp, name, i, n);
    const char c = name[i];
    // In code page 932, for example, the bytes 0x83 0x5C form one character; its size is 2, so the
    // 0x5C is not read as a backslash.
    if (size == 1 && (c == '\\' || c == '/' || c == ':')) return false;
    i += size;
  }
  return true;
}

}  // namespace dtesk::host

void AddBackSlashCString(CString* path) {
  if (!dtesk::host::EndsWithBackslash(*path)) *path += '\\';
}

void AddBackSlash(unsigned char* path) {
  char* text = reinterpret_cast<char*>(path);
  // Appends in place, so the buffer needs room for one more byte besides the terminator.
  if (!dtesk::host::EndsWithBackslash(text)) std::strcat(text, "\\");
}

BOOL CheckDirCharValidity(CString* name, LONG /*format*/) {
  const dtesk::platform::CodePageInfo& cp = dtesk::platform::ActiveCodePage();
  const char* text = *name;
  const std::size_t n = static_cast<std::size_t>(name->GetLength());
  for (std::size_t i = 0; i < n;) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t size = dtesk::platform::CharSizeAt(cp, text, i, n);
    // A lead byte of size 1 has no valid second byte, as at the end of a cut-off name, and is
    // refused.
    if (size == 1 && (dtesk::host::IsForbiddenInName(c) || cp.lead[c])) return FALSE;
    i += size;
  }
  return TRUE;
}

BOOL PathDiagnosis(unsigned char* path, SHORT* result) {
  const char* text = reinterpret_cast<const char*>(path);
  CFileStatus status;
  if (CFile::GetStatus(text, status)) {
    *result = (status.m_attribute & CFile::directory) != 0 ? kPathIsDirectory : kPathIsFile;
    return TRUE;
  }
  // Read at once, before another call can replace the thread's last error.
  const DWORD error = GetLastError();
  // These two errors mean the entry is absent. Others leave *result unwritten and throw a
  // CFileException pointer.
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    CFileException::ThrowOsError(static_cast<LONG>(error), text);
  }
  *result = kPathMissing;
  return TRUE;
}

void TrimRightSpaceFromPathString(CString* path) { path->TrimRight(" \t"); }
