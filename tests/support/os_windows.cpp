#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdlib>

#include "support/os.h"

namespace dtesk::test {

void SetEnvironment(const char* name, const char* value) {
  // An empty value removes the variable for _putenv_s.
  ::_putenv_s(name, value != nullptr ? value : "");
}

const char* TemporaryDirectoryVariable() { return "TMP"; }

void ApplyTimeZone() { ::_tzset(); }

std::time_t UtcSeconds(std::tm fields) { return ::_mkgmtime(&fields); }

// The local fields of now read back as UTC (Windows' struct tm has no offset field).
long UtcOffsetNow() {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  ::localtime_s(&fields, &now);
  return static_cast<long>(::_mkgmtime(&fields) - now);
}

bool HasFaultSeam() { return false; }

bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace dtesk::test
