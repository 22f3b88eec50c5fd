/*
 * Checks the conversions between Unix time, FILETIME, DOS date and time words, and CTime. FILETIME
 * counts units of 100 nanoseconds from 1601 and is the form the others pass through. Utc supplies
 * the inputs independently of the local zone, while tests that need local time set TZ through the
 * fixture, which puts the old value back afterwards.
 */
#include "dtesk/time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dtesk/last_error.h"
#include "support/os.h"

namespace {

using dtesk::platform::FileTimeFromUnix;
using dtesk::platform::FileTimeToUInt64;
using dtesk::platform::UnixFromFileTime;

// Runs the test in a fixed time zone, restoring the process's afterwards.
class TimeZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text is copied into a string, because the pointer from getenv may no longer be valid
    // once the variable is changed.
    const char* tz = std::getenv("TZ");
    m_hadTz = tz != nullptr;
    if (m_hadTz) m_savedTz = tz;
  }
  void TearDown() override {
    // Null stands for a variable that was not set before, which is different from an empty one.
    dtesk::test::SetEnvironment("TZ", m_hadTz ? m_savedTz.c_str() : nullptr);
    dtesk::test::ApplyTimeZone();
  }
  // Zones use the POSIX form, where the sign is reversed: JST-9 is nine hours ahead of UTC. The
  // change has to be applied after the variable is set.
  static void Use(const char* tz) {
    dtesk::test::SetEnvironment("TZ", tz);
    dtesk::test::ApplyTimeZone();
  }

 private:
  bool m_hadTz = false;
  std::string m_savedTz;
};

// Seconds since 1970 of a UTC calendar time.
std::time_t Utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  // A tm counts years from 1900 and months from 0.
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return dtesk::test::UtcSeconds(fields);
}

TEST(FileTimeToDosDateTimeTest, PacksTheRangeEndsAndRefusesBeyond) {
  struct Case {
    std::time_t time;
    bool ok;
    WORD date;
    WORD time16;
  };
  // The date word is (year - 1980) << 9 | month << 5 | day, so 1980-01-01 gives 0x0021. The time
  // word is hour << 11 | minute << 5 | second / 2, so 23:59:59 stores 29 for the seconds and gives
  // 0xBF7D. Seven bits for the year end the range at 1980 + 127 = 2107.
  const Case cases[] = {
      {Utc(1980, 1, 1, 0, 0, 0), true, 0x0021, 0x0000},
      {Utc(1980, 1, 1, 0, 0, 1), true, 0x0021, 0x0000},  // odd seconds round down
      {Utc(2107, 12, 31, 23, 59, 59), true, 0xFF9F, 0xBF7D},
      {Utc(2024, 2, 29, 13, 45, 30), true, (44 << 9) | (2 << 5) | 29, (13 << 11) | (45 << 5) | 15},
      {Utc(1979, 12, 31, 23, 59, 59), false, 0, 0},
      {Utc(2108, 1, 1, 0, 0, 0), false, 0, 0},
  };
  for (const Case& c : cases) {
    const FILETIME ft = FileTimeFromUnix(c.time);
    WORD date = 0xAAAA;
    WORD time = 0xAAAA;
    // Cleared first, so that an error found below was set by this call.
    SetLastError(0);
    EXPECT_EQ(FileTimeToDosDateTime(&ft, &date, &time), c.ok ? TRUE : FALSE) << c.time;
    if (c.ok) {
      EXPECT_EQ(date, c.date) << c.time;
      EXPECT_EQ(time, c.time16) << c.time;
    } else {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.time;
    }
  }
  // The largest value a FILETIME can hold must be refused as well.
  const FILETIME beyond{0xFFFFFFFFu, 0xFFFFFFFFu};
  WORD date = 0;
  WORD time = 0;
  EXPECT_FALSE(FileTimeToDosDateTime(&beyond, &date, &time));
}

TEST_F(TimeZoneTest, LocalFileTimeUsesTheCurrentOffset) {
  // A zone without daylight saving: the offset is the same for every date.
  Use("JST-9");
  const FILETIME utc = FileTimeFromUnix(Utc(2000, 6, 1, 20, 0, 0));
  FILETIME local{};
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  // Nine hours are 32,400 seconds, or 324,000,000,000 units of 100 nanoseconds.
  EXPECT_EQ(FileTimeToUInt64(local) - FileTimeToUInt64(utc), 9ull * 3600 * 10'000'000);
  WORD date = 0;
  WORD time = 0;
  ASSERT_TRUE(FileTimeToDosDateTime(&local, &date, &time));
  EXPECT_EQ(date, (20 << 9) | (6 << 5) | 2);  // 2000-06-02 05:00 local
  EXPECT_EQ(time, 5 << 11);

  // With daylight saving the offset in force now applies to every date, as Windows does it.
  Use("CET-1CEST,M3.5.0,M10.5.0/3");
  const FILETIME winter = FileTimeFromUnix(Utc(2001, 1, 15, 12, 0, 0));
  const FILETIME summer = FileTimeFromUnix(Utc(2001, 7, 15, 12, 0, 0));
  FILETIME localWinter{};
  FILETIME localSummer{};
  ASSERT_TRUE(FileTimeToLocalFileTime(&winter, &localWinter));
  ASSERT_TRUE(FileTimeToLocalFileTime(&summer, &localSummer));
  // The offset is one or two hours depending on the day the test runs, so the expected value is
  // worked out now and not written as a constant.
  const ULONGLONG offset = static_cast<ULONGLONG>(dtesk::test::UtcOffsetNow()) * 10'000'000;
  // January and July must shift by the same amount, although the zone's own rules give them
  // different offsets.
  EXPECT_EQ(FileTimeToUInt64(localWinter) - FileTimeToUInt64(winter), offset);
  EXPECT_EQ(FileTimeToUInt64(localSummer) - FileTimeToUInt64(summer), offset);
}

TEST_F(TimeZoneTest, CTimeHoldsUtcSecondsAndShowsLocalFields) {
  Use("JST-9");
  // 22:07:09 UTC on 5 April is 07:07:09 on 6 April in this zone, so day and hour tell local fields
  // from UTC ones.
  const std::time_t t = Utc(2003, 4, 5, 22, 7, 9);
  const CTime fromFileTime(FileTimeFromUnix(t, 999'999'999));  // truncated to the second
  EXPECT_EQ(fromFileTime.GetTime(), t);
  EXPECT_EQ(fromFileTime.GetYear(), 2003);
  EXPECT_EQ(fromFileTime.GetMonth(), 4);
  EXPECT_EQ(fromFileTime.GetDay(), 6);
  EXPECT_EQ(fromFileTime.GetHour(), 7);
  EXPECT_EQ(fromFileTime.GetDayOfWeek(), 1);  // Sunday
  EXPECT_EQ(fromFileTime.Format("%Y/%m/%d %H:%M:%S"), "2003/04/06 07:07:09");
  EXPECT_EQ(fromFileTime.FormatGmt("%H:%M"), "22:07");
  // The constructor with separate fields takes them as local time, which leads back to the same
  // second.
  EXPECT_EQ(CTime(2003, 4, 6, 7, 7, 9), fromFileTime);
  EXPECT_EQ(fromFileTime.Format(""), "");
}

TEST(FileTimeTest, UnixConversionKeepsHundredsOfNanoseconds) {
  const FILETIME epoch = FileTimeFromUnix(0);
  // The 11,644,473,600 seconds from 1601 to 1970, times 10,000,000.
  EXPECT_EQ(FileTimeToUInt64(epoch), 116444736000000000ull);
  const FILETIME ft = FileTimeFromUnix(1'700'000'000, 123'456'789);
  const timespec back = UnixFromFileTime(ft);
  EXPECT_EQ(back.tv_sec, 1'700'000'000);
  // 123,456,789 nanoseconds hold 1,234,567 whole units of 100, so the last 89 are lost.
  EXPECT_EQ(back.tv_nsec, 123'456'700);
  // One second before 1601 would be negative, which the unsigned count cannot hold; the result is
  // 0.
  EXPECT_EQ(FileTimeToUInt64(FileTimeFromUnix(-11'644'473'601)), 0u);  // before 1601
  const timespec old = UnixFromFileTime(FILETIME{0, 0});
  EXPECT_EQ(old.tv_sec, -11'644'473'600);
}

}  // namespace
