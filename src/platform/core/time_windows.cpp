#include "platform/core/local_time.h"

namespace dtesk::platform::detail {

// The runtime's *_s forms answer an errno value, 0 for success; they refuse times before 1970.
bool LocalFields(std::time_t time, std::tm& fields) { return localtime_s(&fields, &time) == 0; }

bool UtcFields(std::time_t time, std::tm& fields) { return gmtime_s(&fields, &time) == 0; }

// Windows' struct tm has no offset field: the local fields read back as UTC give it.
bool UtcOffsetAt(std::time_t now, long& seconds) {
  std::tm local{};
  if (!LocalFields(now, local)) return false;
  const std::time_t asUtc = _mkgmtime(&local);
  if (asUtc == static_cast<std::time_t>(-1)) return false;
  seconds = static_cast<long>(asUtc - now);
  return true;
}

}  // namespace dtesk::platform::detail
