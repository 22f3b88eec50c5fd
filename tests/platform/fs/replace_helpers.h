#pragma once

// What the replacement tests ask of a whole replacement: the error it fails with.

#include <string>

#include "dtesk/file.h"
#include "platform/fs/replace_file.h"

namespace dtesk::test {

// The Windows error ReplaceFileContent fails with, putting `content` in place at `path`; 0 when it
// succeeds.
inline DWORD ReplaceError(const std::string& path, const std::string& content) {
  CFileException error;
  if (dtesk::platform::ReplaceFileContent(path.c_str(), content.data(), content.size(), &error)) {
    return 0;
  }
  return static_cast<DWORD>(error.m_lOsError);
}

}  // namespace dtesk::test
