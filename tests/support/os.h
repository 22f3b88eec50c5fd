#pragma once

// The few C-runtime calls tests need that differ between Linux and Windows.

#include <ctime>
#include <string>

namespace dtesk::test {

// Sets the environment variable `name` to `value`, or removes it when value is null.
void SetEnvironment(const char* name, const char* value);

// The environment variable that names the temporary directory: TMPDIR on Linux, TMP on Windows
// (which GetTempPath and the C runtime's _tempnam read first).
const char* TemporaryDirectoryVariable();

// Makes the runtime read TZ again (tzset).
void ApplyTimeZone();

// Seconds since 1970 of UTC calendar fields (timegm).
std::time_t UtcSeconds(std::tm fields);

// The process time zone's offset east of UTC now, in seconds.
long UtcOffsetNow();

// The process current directory as the system gives it (getcwd; on Windows in UTF-8), and a change
// of it by the system's own call (chdir; on Windows _wchdir of a UTF-8 path): past every limit of
// the layer, for fixtures. Both throw std::runtime_error on failure.
std::string CurrentDirectory();
void ChangeDirectory(const std::string& path);

// Whether the file layer's system calls pass through its fault-injection seam (ScopedFault and
// its kin): on Linux; the Windows layer calls Win32 directly. A test made of injected failures
// skips itself where there is no seam.
bool HasFaultSeam();

// Whether the program runs under Wine (whose ntdll exports wine_get_version); false on Linux. For
// the cases where Wine departs from Windows: the test then expects what Wine gives and says so.
bool RunningUnderWine();

}  // namespace dtesk::test
