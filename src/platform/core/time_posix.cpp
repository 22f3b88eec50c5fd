/*
 * Turns a time into local or UTC calendar fields with the reentrant C library calls, and takes the
 * UTC offset from the local fields.
 */
#include "platform/core/local_time.h"

namespace dtesk::platform::detail {

bool LocalFields(std::time_t time, std::tm& fields) {
  return localtime_r(&time, &fields) != nullptr;
}

bool UtcFields(std::time_t time, std::tm& fields) { return gmtime_r(&time, &fields) != nullptr; }

bool UtcOffsetAt(std::time_t now, long& seconds) {
  std::tm local{};
  if (!LocalFields(now, local)) return false;
  seconds = local.tm_gmtoff;
  return true;
}

}  // namespace dtesk::platform::detail
