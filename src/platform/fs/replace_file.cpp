#include "platform/fs/replace_file.h"

#include <algorithm>

#include "dtesk/last_error.h"
#include "platform/fs/errors.h"

// What a replacement does the same way on every system.

namespace dtesk::platform {

BOOL FileReplacement::Begin(LPCTSTR path, CFileException* error) {
  Abandon();
  path_ = path ? path : "";
  failure_ = ERROR_SUCCESS;
  if (const DWORD result = Start(path)) {
    detail::FillException(error, result, path);
    return FALSE;
  }
  return TRUE;
}

void FileReplacement::Write(const void* data, UINT count) {
  if (!state_) CFileException::ThrowOsError(static_cast<LONG>(ERROR_INVALID_HANDLE));
  // Once a write has failed, every later one fails alike: the content is incomplete.
  if (!failure_) {
    failure_ = Append(static_cast<const char*>(data), count);
    if (!failure_) return;
    SetLastError(failure_);
  }
  CFileException::ThrowOsError(static_cast<LONG>(failure_), path_.c_str());
}

BOOL FileReplacement::Commit(CFileException* error) {
  if (!state_) {
    detail::FillException(error, ERROR_INVALID_HANDLE, "");
    return FALSE;
  }
  const DWORD result = failure_ ? failure_ : PutInPlace();
  Abandon();
  if (result) {
    detail::FillException(error, result, path_.c_str());
    return FALSE;
  }
  return TRUE;
}

BOOL ReplaceFileContent(LPCTSTR path, const void* data, std::size_t size, CFileException* error) {
  FileReplacement replacement;
  if (!replacement.Begin(path, error)) return FALSE;
  // Write takes a UINT count: the content goes in chunks of 1 GiB.
  const auto* bytes = static_cast<const char*>(data);
  try {
    while (size > 0) {
      const UINT chunk = static_cast<UINT>(std::min<std::size_t>(size, 1u << 30));
      replacement.Write(bytes, chunk);
      bytes += chunk;
      size -= chunk;
    }
  } catch (CFileException* thrown) {
    detail::FillException(error, static_cast<DWORD>(thrown->m_lOsError), path);
    thrown->Delete();
    return FALSE;
  }
  return replacement.Commit(error);
}

}  // namespace dtesk::platform
