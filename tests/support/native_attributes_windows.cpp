#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "support/native_attributes.h"

namespace dtesk::test {

bool SetNativeAttributes(const std::filesystem::path& path, unsigned long attributes) {
  return SetFileAttributesW(path.c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes) !=
         0;
}

bool ClearNativeReadOnly(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
  return SetNativeAttributes(path, attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
}

}  // namespace dtesk::test
