#pragma once

// Time: FILETIME (100 ns units since 1601-01-01 UTC), CTime (seconds since 1970-01-01 UTC, shown in
// the process time zone), and the Win32 conversions the handlers call.

#include <ctime>

#include "dtesk/cstring.h"
#include "dtesk/export.h"
#include "dtesk/types.h"

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

// Adds the process time zone's current offset from UTC (daylight saving included when it is in
// force now, whatever the date of the time converted), as Windows does. FALSE (last error 87) for a
// null argument or a result outside the FILETIME range.
DTESK_API BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
// Packs a FILETIME's calendar date and time (taken as they are: pass a local file time for local
// fields) in the MS-DOS layout: date bits 0-4 day, 5-8 month, 9-15 year - 1980; time bits 0-4
// seconds / 2, 5-10 minutes, 11-15 hours. Fails (FALSE, last error 87) outside 1980-01-01 to
// 2107-12-31 or for a null argument.
DTESK_API BOOL FileTimeToDosDateTime(const FILETIME* fileTime, WORD* dosDate, WORD* dosTime);

class DTESK_API CTime {
 public:
  CTime() = default;
  CTime(std::time_t time) : time_(time) {}  // NOLINT: MFC converts implicitly
  // Local calendar fields; dst < 0 lets the time zone decide (as mktime does).
  CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
  // The FILETIME's instant, truncated to whole seconds.
  explicit CTime(const FILETIME& fileTime, int dst = -1);
  CTime& operator=(std::time_t time) {
    time_ = time;
    return *this;
  }

  static CTime GetCurrentTime();

  std::time_t GetTime() const { return time_; }
  // Broken-down fields in the process time zone.
  int GetYear() const;
  int GetMonth() const;  // 1-12
  int GetDay() const;    // 1-31
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday
  // Fills *tm (local / UTC) and returns tm; nullptr when the time cannot be broken down.
  std::tm* GetLocalTm(std::tm* tm) const;
  std::tm* GetGmtTm(std::tm* tm) const;
  // strftime-style formatting of the local / UTC fields.
  CString Format(const char* format) const;
  CString FormatGmt(const char* format) const;

  friend bool operator==(CTime a, CTime b) { return a.time_ == b.time_; }
  friend bool operator!=(CTime a, CTime b) { return a.time_ != b.time_; }
  friend bool operator<(CTime a, CTime b) { return a.time_ < b.time_; }
  friend bool operator>(CTime a, CTime b) { return a.time_ > b.time_; }
  friend bool operator<=(CTime a, CTime b) { return a.time_ <= b.time_; }
  friend bool operator>=(CTime a, CTime b) { return a.time_ >= b.time_; }

 private:
  std::time_t time_ = 0;
};

namespace dtesk::platform {

// FILETIME <-> 64-bit count and <-> POSIX time. FileTimeFromUnix takes seconds and nanoseconds
// since 1970 (a time before 1601 gives 0); UnixFromFileTime returns them (the seconds floored).
DTESK_API ULONGLONG FileTimeToUInt64(const FILETIME& fileTime);
DTESK_API FILETIME FileTimeFromUInt64(ULONGLONG value);
DTESK_API FILETIME FileTimeFromUnix(std::time_t seconds, long nanoseconds = 0);
DTESK_API timespec UnixFromFileTime(const FILETIME& fileTime);

}  // namespace dtesk::platform
