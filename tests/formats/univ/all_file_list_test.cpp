/*
 * Lists directories through the UNIV handler and checks which files come back, how the skipped
 * ones are counted, the exact bytes of an entry and the state of the current directory afterwards.
 * ListAll makes the call, copies the entries out of the returned block and releases it, so the
 * tests work on a plain Listing. UnivEntryBytesTest adds a fixed time zone, which the timestamp
 * checks depend on. Injected faults in open and readdir reach the failure paths that a healthy
 * disk would not show.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dtesk/univ_file_handler.h"
#include "platform/platform.h"
#include "support/os.h"
#include "support/temp_tree.h"

namespace {

using dtesk::test::TempTree;
using ::testing::ElementsAreArray;

constexpr DWORD kHidden = 0x02;
// A limit of 0 turns the size check off, so that even the 2,000,000-byte B.CAB is listed.
constexpr ULONG kNoLimit = 0;

// The outcome of one size-limited listing, the block released.
struct Listing {
  BOOL result = FALSE;
  std::vector<S_UnivFileEntry> entries;
  // The counts start at 99 so that one the handler leaves unwritten cannot pass for a real 0.
  ULONG overSize = 99;
  ULONG badName = 99;
  ULONG hidden = 99;
  bool blockGiven = false;

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const S_UnivFileEntry& entry : entries) names.emplace_back(entry.szFileName);
    return names;
  }
};

Listing ListAll(VEZTeskUNIVFileHandler& handler, const std::string& directory, ULONG sizeLimit) {
  Listing listing;
  // The pointer starts as a non-null dummy, so a null afterwards must have been written by the
  // handler.
  void* block = reinterpret_cast<void*>(1);
  LONG count = -1;
  CString path(directory.c_str());
  listing.result = handler.GetAllFileList_SizeLimitation(
      &block, &count, &path, 121, sizeLimit, &listing.overSize, &listing.badName, &listing.hidden);
  listing.blockGiven = block != nullptr;
  if (block != nullptr) {
    auto* entries = static_cast<S_UnivFileEntry*>(block);
    // The entries are copied before the release. The block belongs to the caller and has to be
    // freed as an array of S_UnivFileEntry, not through the void pointer.
    listing.entries.assign(entries, entries + count);
    delete[] entries;
  }
  return listing;
}

void SetModified(const TempTree& tree, const std::string& relative, std::time_t when) {
  tree.SetTimes(relative, when, when);
}

class UnivAllFileListTest : public ::testing::Test {
 protected:
  // A cabinet directory with one file of each sort the listing tells apart.
  void BuildCabinets() {
    tree_.WriteFile("CABS/A.CAB", "cabinet a");
    tree_.WriteFile("CABS/ABCDEFGH.CAB", "twelve bytes, eight of title");
    tree_.WriteFile("CABS/LONGFILENAME1.CAB", "name too long");
    // This name has 12 characters in all, as many as the accepted ABCDEFGH.CAB, but nine of them
    // stand before the dot. It therefore fails by its title alone, whereas LONGFILENAME1.CAB has
    // 17 characters in all.
    tree_.WriteFile("CABS/ABCDEFGHI.CB", "title too long");
    tree_.WriteFile("CABS/H.CAB", "hidden");
    tree_.SetDosAttributes("CABS/H.CAB", kHidden);
    tree_.MakeDir("CABS/SUBDIR");
    tree_.WriteFile("CABS/B.CAB", std::string(2'000'000, 'b'));
  }

  TempTree tree_;
  VEZTeskUNIVFileHandler handler_;
};

TEST_F(UnivAllFileListTest, SkipsAndCountsWhatItLeavesOut) {
  BuildCabinets();
  struct Case {
    ULONG sizeLimit;
    std::vector<std::string> names;
    ULONG overSize;
  };
  // Only B.CAB is affected by these limits. At 2,000,000 it just fits, and one byte less moves it
  // from the names to the overSize count.
  const Case cases[] = {
      {1'000'000, {"A.CAB", "ABCDEFGH.CAB"}, 1},
      {kNoLimit, {"A.CAB", "ABCDEFGH.CAB", "B.CAB"}, 0},
      {2'000'000, {"A.CAB", "ABCDEFGH.CAB", "B.CAB"}, 0},  // the limit itself is allowed
      {1'999'999, {"A.CAB", "ABCDEFGH.CAB"}, 1},
  };
  for (const Case& c : cases) {
    const Listing listing = ListAll(handler_, tree_.Win("CABS"), c.sizeLimit);
    EXPECT_TRUE(listing.result) << c.sizeLimit;
    EXPECT_THAT(listing.Names(), ElementsAreArray(c.names)) << c.sizeLimit;
    EXPECT_EQ(listing.overSize, c.overSize) << c.sizeLimit;
    // The two are LONGFILENAME1.CAB and ABCDEFGHI.CB. SUBDIR is left out as well but appears in
    // none of the three counts.
    EXPECT_EQ(listing.badName, 2u) << c.sizeLimit;
    EXPECT_EQ(listing.hidden, 1u) << c.sizeLimit;
  }
}

TEST_F(UnivAllFileListTest, EmptyDirectoryGivesNoBlock) {
  tree_.MakeDir("EMPTY");
  const Listing listing = ListAll(handler_, tree_.Win("EMPTY"), kNoLimit);
  EXPECT_TRUE(listing.result);
  EXPECT_FALSE(listing.blockGiven);
  EXPECT_EQ(listing.hidden, 0u);
}

TEST_F(UnivAllFileListTest, WithoutLimitEqualsTheLimitedFormWithZero) {
  BuildCabinets();
  void* block = nullptr;
  LONG count = 0;
  CString path(tree_.Win("CABS").c_str());
  // Kind 0 is passed here and 121 in ListAll, yet the entries must be equal, so the kind does not
  // filter this listing.
  ASSERT_TRUE(handler_.GetAllFileList(&block, &count, &path, 0));
  const Listing limited = ListAll(handler_, tree_.Win("CABS"), kNoLimit);
  ASSERT_EQ(static_cast<std::size_t>(count), limited.entries.size());
  // An entry takes 57 bytes. Comparing raw memory also covers the unused bytes behind a short
  // name, and the count check above keeps the comparison inside both blocks.
  EXPECT_EQ(std::memcmp(block, limited.entries.data(), limited.entries.size() * 57), 0);
  delete[] static_cast<S_UnivFileEntry*>(block);
}

class UnivEntryBytesTest : public UnivAllFileListTest {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    // The value is copied at once because the pointer from getenv may not survive a change of the
    // environment. hadZone_ tells an unset TZ from an empty one, so that TearDown can pass null
    // for the former.
    savedZone_ = zone != nullptr ? zone : "";
    hadZone_ = zone != nullptr;
    dtesk::test::SetEnvironment("TZ", "UTC0");
    dtesk::test::ApplyTimeZone();
  }
  void TearDown() override {
    dtesk::test::SetEnvironment("TZ", hadZone_ ? savedZone_.c_str() : nullptr);
    dtesk::test::ApplyTimeZone();
  }

 private:
  std::string savedZone_;
  bool hadZone_ = false;
};

// 2001-02-03 04:05:06 UTC, 10 bytes, in the process zone UTC: every byte of the entry as the
// host reads it, the unused ones zero.
TEST_F(UnivEntryBytesTest, EntryIsTheExpectedByteImage) {
  tree_.WriteFile("ONE/Data1.cab", "0123456789");
  SetModified(tree_, "ONE/Data1.cab", 981'173'106);
  const Listing listing = ListAll(handler_, tree_.Win("ONE"), kNoLimit);
  ASSERT_EQ(listing.entries.size(), 1u);

  // The layout is the tag at 0, the name at 2, the time at 16, the date at 18 and the size at 20.
  // Zero initialization supplies all bytes that are not set below.
  unsigned char expected[57] = {};
  expected[0] = 10;                                            // tag
  std::memcpy(expected + 2, "Data1.cab", 9);                   // name as on disk
  // MS-DOS time keeps hours from bit 11, minutes from bit 5 and seconds halved below that: 0x2000
  // + 0xA0 + 3 = 0x20A3, stored as A3 20. The date keeps years since 1980 from bit 9 and months
  // from bit 5: 0x2A00 + 0x40 + 3 = 0x2A43.
  const unsigned dosTime = (4u << 11) | (5u << 5) | (6u / 2);  // 04:05:06
  const unsigned dosDate = ((2001u - 1980u) << 9) | (2u << 5) | 3u;
  expected[16] = static_cast<unsigned char>(dosTime & 0xFF);
  expected[17] = static_cast<unsigned char>(dosTime >> 8);
  expected[18] = static_cast<unsigned char>(dosDate & 0xFF);
  expected[19] = static_cast<unsigned char>(dosDate >> 8);
  expected[20] = 10;  // size, little-endian
  unsigned char actual[57];
  std::memcpy(actual, &listing.entries[0], 57);
  EXPECT_EQ(std::vector<unsigned char>(actual, actual + 57),
            std::vector<unsigned char>(expected, expected + 57));
}

// A time that the MS-DOS layout cannot hold gives date 0 and time 0; the file is still listed and
// the listing succeeds.
TEST_F(UnivEntryBytesTest, TimeOutsideTheDosRangeGivesZeroDateAndTime) {
  struct Case {
    const char* name;
    std::time_t modified;
  };
  // The year has seven bits counted from 1980, so the layout ends with 2107. The first case lies
  // below that range and the second above it.
  const Case cases[] = {
      {"OLD.CAB", 157'766'400},       // 1975-01-01
      {"FUTURE.CAB", 4'418'064'000},  // 2110-01-01
      {"FIRST.CAB", 315'532'800},     // 1980-01-01 00:00:00, the first expressible instant
  };
  for (const Case& c : cases) {
    tree_.WriteFile(std::string("TIMES/") + c.name, "x");
    SetModified(tree_, std::string("TIMES/") + c.name, c.modified);
  }
  const Listing listing = ListAll(handler_, tree_.Win("TIMES"), kNoLimit);
  ASSERT_TRUE(listing.result);
  // The names come back sorted, not in the order of creation, so index 0 is the valid date and
  // indexes 1 and 2 are the two out of range.
  ASSERT_THAT(listing.Names(), ElementsAreArray({"FIRST.CAB", "FUTURE.CAB", "OLD.CAB"}));
  // This is 33, not 0, which is what tells the first valid midnight from the fallback: the time is
  // 0 in both.
  EXPECT_EQ(listing.entries[0].wDosDate, (0u << 9) | (1u << 5) | 1u);
  EXPECT_EQ(listing.entries[0].wDosTime, 0u);
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(listing.entries[i].wDosDate, 0u) << listing.entries[i].szFileName;
    EXPECT_EQ(listing.entries[i].wDosTime, 0u) << listing.entries[i].szFileName;
    EXPECT_EQ(listing.entries[i].dwFileSize, 1u);
  }
}

std::string CurrentPosixDirectory() {
  char buffer[4096];
  // If getcwd fails, for instance because the path does not fit the buffer, the result is an empty
  // string.
  return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

// Puts the test process back where it started, whatever a case did.
class WorkingDirectoryGuard {
 public:
  WorkingDirectoryGuard() : m_start(CurrentPosixDirectory()) {}
  ~WorkingDirectoryGuard() { static_cast<void>(::chdir(m_start.c_str())); }
  // A copy would change the directory a second time when it is destroyed, so copying is ruled out.
  WorkingDirectoryGuard(const WorkingDirectoryGuard&) = delete;
  WorkingDirectoryGuard& operator=(const WorkingDirectoryGuard&) = delete;

 private:
  std::string m_start;
};

// The walk changes the current directory; every way out of it puts back exactly the directory the
// caller was in, also one whose path is longer than 260 bytes.
TEST_F(UnivAllFileListTest, RestoresTheCurrentDirectoryOnEveryPath) {
  using dtesk::platform::FaultKind;
  using dtesk::platform::ScopedFault;
  BuildCabinets();
  std::string deep = "START";
  while (deep.size() < 300) deep += "/a_rather_long_directory_name";
  // Ten rounds give 295 bytes and the eleventh 324, well over 260. This call also creates START,
  // the short starting point, as the topmost parent.
  tree_.MakeDir(deep);

  struct Case {
    const char* what;
    const char* directory;
    bool injectReadFailure;
    BOOL result;
    LONG osError;
  };
  const Case cases[] = {
      {"listing", "CABS", false, TRUE, 0},
      {"missing directory", "NOWHERE", false, FALSE, 2},
      {"directory that cannot be read", "CABS", true, FALSE, 1117},
  };
  for (const char* start : {"START", deep.c_str()}) {
    for (const Case& c : cases) {
      WorkingDirectoryGuard guard;
      ASSERT_EQ(::chdir(tree_.Posix(start).c_str()), 0);
      // Read back through getcwd instead of reusing the chdir argument, so that both sides of the
      // later comparison have the same form even if the path contains symbolic links.
      const std::string before = CurrentPosixDirectory();
      // A new handler for each case keeps an earlier failure from showing up in the osError check,
      // which expects 0 after a good listing.
      VEZTeskUNIVFileHandler handler;
      Listing listing;
      if (c.injectReadFailure) {
        // The fault lasts only for this block, so the getcwd check and the guard's chdir run
        // without it.
        ScopedFault fault(FaultKind::readdir, 1, EIO);
        listing = ListAll(handler, tree_.Win(c.directory), kNoLimit);
      } else {
        listing = ListAll(handler, tree_.Win(c.directory), kNoLimit);
      }
      EXPECT_EQ(listing.result, c.result) << c.what;
      EXPECT_EQ(handler.LastFailure().osError, c.osError) << c.what;
      EXPECT_EQ(CurrentPosixDirectory(), before) << c.what << " from " << start;
    }
  }
}

// Without a handle on the current directory the listing fails before it changes anything.
TEST_F(UnivAllFileListTest, FailsWhenTheCurrentDirectoryCannotBeHeld) {
  BuildCabinets();
  WorkingDirectoryGuard guard;
  const std::string before = CurrentPosixDirectory();
  Listing listing;
  {
    dtesk::platform::ScopedFault fault(dtesk::platform::FaultKind::open, 1, EMFILE);
    listing = ListAll(handler_, tree_.Win("CABS"), kNoLimit);
  }
  EXPECT_FALSE(listing.result);
  EXPECT_FALSE(listing.blockGiven);
  EXPECT_EQ(handler_.LastFailure().osError, 4);
  // The failure names the directory that was to be listed, although the one that could not be held
  // is the current directory.
  EXPECT_EQ(handler_.LastFailure().fileName, tree_.Win("CABS").c_str());
  EXPECT_EQ(CurrentPosixDirectory(), before);
}

}  // namespace
