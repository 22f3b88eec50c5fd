#pragma once

// The few C-runtime calls tests need that differ between Linux and Windows.

#include <ctime>

namespace dtesk::test {

// Sets the environment variable `name` to `value`, or removes it when value is null.
void SetEnvironment(const char* name, const char* value);

// Makes the runtime read TZ again (tzset).
void ApplyTimeZone();

// Seconds since 1970 of UTC calendar fields (timegm).
std::time_t UtcSeconds(std::tm fields);

// The process time zone's offset east of UTC now, in seconds.
long UtcOffsetNow();

// Whether the program runs under Wine (whose ntdll exports wine_get_version); false on Linux. For
// the cases where Wine departs from Windows: the test then expects what Wine gives and says so.
bool RunningUnderWine();

}  // namespace dtesk::test
