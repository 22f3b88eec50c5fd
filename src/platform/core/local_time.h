#pragma once

// The C runtime's time-zone calls, which differ between the systems: time_posix.cpp uses
// localtime_r, gmtime_r and tm_gmtoff, time_windows.cpp localtime_s, gmtime_s and _mkgmtime.

#include <ctime>

namespace dtesk::platform::detail {

// Fills `fields` with the local (process time zone) / UTC calendar fields of `time`. False when
// the time cannot be broken down (fields then unspecified).
bool LocalFields(std::time_t time, std::tm& fields);
bool UtcFields(std::time_t time, std::tm& fields);

// The process time zone's offset east of UTC at `now`, in seconds, daylight saving included when
// it is in force then. False when it cannot be found.
bool UtcOffsetAt(std::time_t now, long& seconds);

}  // namespace dtesk::platform::detail
