#pragma once

// Windows only: an entry's attributes and times set with the W functions, for test support that
// cannot include windows.h beside the platform's types.

#include <cstdint>
#include <ctime>
#include <filesystem>

namespace dtesk::test {

// Sets the entry's attribute word (0 sets "normal", Windows' name for none). Whether it succeeded.
bool SetNativeAttributes(const std::filesystem::path& path, unsigned long attributes);
// The entry's attribute word (GetFileAttributes, without "normal"); false when it cannot be read.
bool GetNativeAttributes(const std::filesystem::path& path, unsigned long& attributes);

// Clears the entry's read-only attribute, keeping the others. Whether it succeeded.
bool ClearNativeReadOnly(const std::filesystem::path& path);

// Sets the entry's access and modification times (seconds since 1970); directories too.
bool SetNativeTimes(const std::filesystem::path& path, std::time_t accessed, std::time_t modified);
// The entry's access and modification times in nanoseconds since 1970; false when they cannot be
// read.
bool GetNativeTimes(const std::filesystem::path& path, std::int64_t& accessed,
                    std::int64_t& modified);

}  // namespace dtesk::test
