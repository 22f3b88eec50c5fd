#include "platform/fs/replace_file.h"

#include <algorithm>

#include "platform/fs/errors.h"

// What a replacement does the same way on every system.

namespace dtesk::platform {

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
