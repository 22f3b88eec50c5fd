/*
 * Converts between file times, Unix seconds, DOS date and time words, and calendar fields. A file
 * time counts ticks from 1601 in two 32-bit halves, which are joined into one 64-bit number before
 * any arithmetic. CTime holds whole seconds since 1970 and breaks them down again on each request.
 * The FILETIME functions report failure by FALSE and the last error, while CTime's formatting
 * gives an empty string.
 */
#include "dtesk/time.h"

#include <cstdint>

#include "dtesk/last_error.h"
#include "platform/core/local_time.h"

namespace {

using dtesk::platform::detail::LocalFields;
using dtesk::platform::detail::UtcFields;

// One tick is 100 nanoseconds.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
// 134,774 days of 86,400 seconds.
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
// FileTimeToSystemTime and everything built on it take file times up to 2^63 - 1.
constexpr ULONGLONG kMaxFileTime = 0x7FFF'FFFF'FFFF'FFFFull;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Seconds since 1970 of a file time, floored (file times are never negative).
std::time_t UnixSeconds(ULONGLONG ticks) {
  // Divides before subtracting, so times before 1970 round down as well: one tick before 1970
  // gives -1, not 0.
  return static_cast<std::time_t>(static_cast<std::int64_t>(ticks / kTicksPerSecond) -
                                  kSecondsFrom1601To1970);
}

CString FormatTm(const char* format, const std::tm* tm) {
  // tm is null when the time could not be broken down.
  if (format == nullptr || tm == nullptr || *format == '\0') return CString();
  // strftime gives 0 both for "no room" and for an empty result: grow a few times, then stop.
  for (std::size_t size = 128; size <= 16384; size *= 4) {
    // The sizes tried are 128, 512, 2048 and 8192; the next, 32768, is over the limit.
    CString result;
    char* buffer = result.GetBuffer(static_cast<int>(size));
    const std::size_t written = std::strftime(buffer, size, format, tm);
    result.ReleaseBuffer(static_cast<int>(written));
    if (written != 0) return result;
  }
  return CString();
}

}  // namespace

namespace dtesk::platform {

ULONGLONG FileTimeToUInt64(const FILETIME& fileTime) {
  // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. High 1
  // and low 5 give 4,294,967,301.
  return (ULONGLONG{fileTime.dwHighDateTime} << 32) | fileTime.dwLowDateTime;
}

FILETIME FileTimeFromUInt64(ULONGLONG value) {
  return FILETIME{static_cast<DWORD>(value & 0xFFFF'FFFFu), static_cast<DWORD>(value >> 32)};
}

FILETIME FileTimeFromUnix(std::time_t seconds, long nanoseconds) {
  const std::int64_t since1601 = static_cast<std::int64_t>(seconds) + kSecondsFrom1601To1970;
  // Nanoseconds below a full tick are dropped: 250 become 2 ticks.
  const std::int64_t ticks = since1601 * kTicksPerSecond + nanoseconds / 100;
  // Times before 1601 have no file time and become 0.
  return FileTimeFromUInt64(ticks < 0 ? 0 : static_cast<ULONGLONG>(ticks));
}

timespec UnixFromFileTime(const FILETIME& fileTime) {
  const ULONGLONG ticks = FileTimeToUInt64(fileTime);
  timespec result{};
  result.tv_sec = UnixSeconds(ticks);
  // The remainder is never negative, even before 1970, because the seconds are rounded down.
  // 5,000,000 ticks give 500,000,000 nanoseconds.
  result.tv_nsec = static_cast<long>(ticks % kTicksPerSecond) * 100;
  return result;
}

}  // namespace dtesk::platform

using dtesk::platform::FileTimeFromUInt64;
using dtesk::platform::FileTimeToUInt64;

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime) {
  if (fileTime == nullptr || localFileTime == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  // The offset is the one in force now, not at the file's date, so a summer file converted in
  // winter is shifted by the winter offset.
  const std::time_t now = std::time(nullptr);
  long offsetSeconds = 0;
  if (!dtesk::platform::detail::UtcOffsetAt(now, offsetSeconds))
    return Fail(ERROR_INVALID_PARAMETER);
  const std::int64_t offset = static_cast<std::int64_t>(offsetSeconds) * kTicksPerSecond;
  const ULONGLONG ticks = FileTimeToUInt64(*fileTime);
  // Checked before the cast below, which would turn larger values negative.
  if (ticks > kMaxFileTime) return Fail(ERROR_INVALID_PARAMETER);
  const std::int64_t shifted = static_cast<std::int64_t>(ticks) + offset;
  if (shifted < 0 || (offset > 0 && shifted < static_cast<std::int64_t>(ticks)))
    return Fail(ERROR_INVALID_PARAMETER);
  *localFileTime = FileTimeFromUInt64(static_cast<ULONGLONG>(shifted));
  return TRUE;
}

BOOL FileTimeToDosDateTime(const FILETIME* fileTime, WORD* dosDate, WORD* dosTime) {
  if (fileTime == nullptr || dosDate == nullptr || dosTime == nullptr)
    return Fail(ERROR_INVALID_PARAMETER);
  const ULONGLONG ticks = FileTimeToUInt64(*fileTime);
  if (ticks > kMaxFileTime) return Fail(ERROR_INVALID_PARAMETER);
  const std::time_t seconds = UnixSeconds(ticks);
  std::tm fields{};
  // The fields are UTC; for local DOS times, pass the file time through FileTimeToLocalFileTime
  // first.
  if (!UtcFields(seconds, fields)) return Fail(ERROR_INVALID_PARAMETER);
  const int year = fields.tm_year + 1900;
  // The year has 7 bits counted from 1980, hence 2107 as the last. 5 March 2024 packs as 44 << 9 |
  // 3 << 5 | 5 = 22629. Seconds are stored halved, so 59 becomes 29.
  if (year < 1980 || year > 2107) return Fail(ERROR_INVALID_PARAMETER);
  *dosDate = static_cast<WORD>(((year - 1980) << 9) | ((fields.tm_mon + 1) << 5) | fields.tm_mday);
  *dosTime = static_cast<WORD>((fields.tm_hour << 11) | (fields.tm_min << 5) | (fields.tm_sec / 2));
  return TRUE;
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // A negative dst lets mktime decide whether daylight saving applies.
  fields.tm_isdst = dst < 0 ? -1 : (dst > 0 ? 1 : 0);
  // mktime carries fields that are out of range, so month 13 becomes January of the next year. It
  // gives -1 when the time cannot be represented.
  time_ = std::mktime(&fields);
}

CTime::CTime(const FILETIME& fileTime, int dst) : time_(UnixSeconds(FileTimeToUInt64(fileTime))) {
  // Fractions of a second are dropped, and dst has no effect because a file time is UTC.
  static_cast<void>(dst);
}

CTime CTime::GetCurrentTime() { return CTime(std::time(nullptr)); }

std::tm* CTime::GetLocalTm(std::tm* tm) const {
  return tm != nullptr && LocalFields(time_, *tm) ? tm : nullptr;
}

std::tm* CTime::GetGmtTm(std::tm* tm) const {
  return tm != nullptr && UtcFields(time_, *tm) ? tm : nullptr;
}

namespace {
std::tm LocalFieldsOf(std::time_t time) {
  std::tm fields{};
  LocalFields(time, fields);
  return fields;
}
}  // namespace

// Each getter repeats the local conversion. tm counts years from 1900 and months from 0, hence the
// additions.
int CTime::GetYear() const { return LocalFieldsOf(time_).tm_year + 1900; }
int CTime::GetMonth() const { return LocalFieldsOf(time_).tm_mon + 1; }
int CTime::GetDay() const { return LocalFieldsOf(time_).tm_mday; }
int CTime::GetHour() const { return LocalFieldsOf(time_).tm_hour; }
int CTime::GetMinute() const { return LocalFieldsOf(time_).tm_min; }
int CTime::GetSecond() const { return LocalFieldsOf(time_).tm_sec; }
// tm_wday starts at 0 for Sunday, so the result runs from 1 for Sunday to 7 for Saturday.
int CTime::GetDayOfWeek() const { return LocalFieldsOf(time_).tm_wday + 1; }

CString CTime::Format(const char* format) const {
  std::tm fields{};
  // A failed conversion passes null on, and FormatTm turns it into an empty string.
  return FormatTm(format, GetLocalTm(&fields));
}

CString CTime::FormatGmt(const char* format) const {
  std::tm fields{};
  return FormatTm(format, GetGmtTm(&fields));
}
