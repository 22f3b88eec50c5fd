#include <cstdlib>

#include "support/os.h"

namespace dtesk::test {

void SetEnvironment(const char* name, const char* value) {
  if (value != nullptr)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

const char* TemporaryDirectoryVariable() { return "TMPDIR"; }

void ApplyTimeZone() { ::tzset(); }

std::time_t UtcSeconds(std::tm fields) { return ::timegm(&fields); }

long UtcOffsetNow() {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  ::localtime_r(&now, &fields);
  return fields.tm_gmtoff;
}

bool HasFaultSeam() { return true; }

bool RunningUnderWine() { return false; }

}  // namespace dtesk::test
