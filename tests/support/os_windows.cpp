/*
 * Provides the same test helpers on Windows through the C runtime and Win32. Paths are UTF-8 for
 * the callers and UTF-16 for the system, with Wide and Utf8 converting at the border.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdlib>
#include <stdexcept>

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
  // In a zone nine hours ahead, the local fields read as UTC lie 32400 seconds after now, which is
  // the offset.
  return static_cast<long>(::_mkgmtime(&fields) - now);
}

namespace {

std::wstring Wide(const std::string& utf8) {
  // The first call only measures. The size is passed explicitly, so no terminator is counted, and
  // an empty string gives length 0.
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

}  // namespace

std::string CurrentDirectory() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) throw std::runtime_error("GetCurrentDirectory failed");
    // On success the length excludes the terminator; when the buffer is too small it is the needed
    // size including it. A 300-character path thus returns 301 for the 260-character buffer, then
    // 300 for one of 301.
    if (length < buffer.size()) {
      buffer.resize(length);
      return Utf8(buffer);
    }
    buffer.resize(length);
  }
}

void ChangeDirectory(const std::string& path) {
  if (::_wchdir(Wide(path).c_str()) != 0) throw std::runtime_error("_wchdir failed for " + path);
}

bool HasFaultSeam() { return false; }

bool RunningUnderWine() {
  // The handle adds no reference to the module, so it must not be freed.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace dtesk::test
