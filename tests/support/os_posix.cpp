/*
 * Provides the operating-system helpers for tests on Linux, nearly all by one direct call to the C
 * library.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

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
  // Seconds east of UTC with daylight saving included: 32400 for a zone nine hours ahead.
  return fields.tm_gmtoff;
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  // ERANGE means the path did not fit, so the buffer doubles (4096, then 8192) until it does;
  // other errors throw.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) throw std::runtime_error("getcwd failed");
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

void ChangeDirectory(const std::string& path) {
  if (::chdir(path.c_str()) != 0) throw std::runtime_error("chdir failed for " + path);
}

bool HasFaultSeam() { return true; }

bool RunningUnderWine() { return false; }

}  // namespace dtesk::test
