#pragma once

// Windows only: the file attributes of an entry set with SetFileAttributesW, for test support
// that cannot include windows.h beside the platform's types.

#include <filesystem>

namespace dtesk::test {

// Sets the entry's attribute word (0 sets "normal", Windows' name for none). Whether it succeeded.
bool SetNativeAttributes(const std::filesystem::path& path, unsigned long attributes);

// Clears the entry's read-only attribute, keeping the others. Whether it succeeded.
bool ClearNativeReadOnly(const std::filesystem::path& path);

}  // namespace dtesk::test
