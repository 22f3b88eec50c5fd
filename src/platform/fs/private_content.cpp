/*
 * Makes the random names of private files and recognises them again; both functions rest on the
 * same prefix, digit count and lower-case hex, so their formats must change together.
 */
#include "platform/fs/private_content.h"

#include <cstdio>
#include <random>

namespace dtesk::platform::detail {

std::string NewPrivateName() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char digits[kPrivateDigits + 1];
  // Zero padding keeps the length fixed: 0x2a gives 000000000000002a, where a bare 2a would fail
  // the size test in IsPrivateName.
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
  return std::string(kPrivatePrefix) + digits;
}

bool IsPrivateName(std::string_view diskName) {
  if (diskName.size() != kPrivatePrefix.size() + kPrivateDigits ||
      !diskName.starts_with(kPrivatePrefix)) {
    return false;
  }
  const std::string_view digits = diskName.substr(kPrivatePrefix.size());
  return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace dtesk::platform::detail
