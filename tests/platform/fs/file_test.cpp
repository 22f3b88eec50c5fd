/*
 * Exercises CFile on real files and compares failures with exact Windows error numbers. Each test
 * builds its own TempTree, hands CFile the Windows path from tree.Win, and then checks the disk
 * through the tree's own calls, so a result is not judged by the code that produced it. Failures
 * arrive by two routes: OpenError unpacks the exception object that Open fills in, and ThrownError
 * catches what the throwing calls raise. Within a test the steps share open files and their
 * positions, so their order matters. The last tests copy data between two open files and check the
 * status handed back.
 */
#include "dtesk/file.h"

#include <gtest/gtest.h>

#include <string>

#include "dtesk/last_error.h"
#include "support/os.h"
#include "support/temp_tree.h"
#include "support/thrown_error.h"

namespace {

using dtesk::test::RunningUnderWine;
using dtesk::test::TempTree;
using dtesk::test::ThrownError;

// Opens `path` and returns the Windows error (0 on success), leaving the file open in `file`.
DWORD OpenError(CFile& file, const std::string& path, UINT flags) {
  CFileException error;
  if (file.Open(path.c_str(), flags, &error)) return 0;
  // Checked on every failed open: the error names the path exactly as the caller gave it, and its
  // cause agrees with the system error. EXPECT does not return, so the error number still reaches
  // the caller.
  EXPECT_EQ(error.m_strFileName, CString(path.c_str()));
  EXPECT_EQ(error.m_cause, CFileException::OsErrorToException(error.m_lOsError));
  return static_cast<DWORD>(error.m_lOsError);
}

// One object stays open throughout, so each step starts from the position and length the previous
// one left.
TEST(CFileTest, CreateWriteReadSeekAndLength) {
  TempTree tree;
  CFile file;
  ASSERT_EQ(OpenError(file, tree.Win("New.Dat"), CFile::modeCreate | CFile::modeReadWrite), 0u);
  EXPECT_EQ(file.GetFilePath(), CString(tree.Win("New.Dat").c_str()));
  EXPECT_EQ(file.GetFileName(), CString("New.Dat"));
  EXPECT_EQ(file.GetFileTitle(), CString("New"));
  file.Write("hello world", 11);
  EXPECT_EQ(file.GetLength(), 11u);
  EXPECT_EQ(file.GetPosition(), 11u);
  // Five bytes back from the end of 11 gives position 6, the "w" of "world".
  EXPECT_EQ(file.Seek(-5, CFile::end), 6u);
  char buffer[16] = {};
  // A read may ask for more than is left: 16 are wanted, bytes 6 to 10 are returned. The buffer
  // starts zeroed, which ends the string for the next comparison.
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer), "world");
  // At the end of the file a read returns 0 and does not throw.
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  file.SeekToBegin();
  EXPECT_EQ(file.Read(buffer, 5), 5u);
  file.SetLength(3);
  EXPECT_EQ(file.GetLength(), 3u);
  // A target of -10 lies before the start of the file, so the seek throws instead of stopping at
  // 0.
  EXPECT_EQ(ThrownError([&] { file.Seek(-10, CFile::begin); }), 131);
  file.Flush();
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(tree.ReadFile("New.Dat"), "hel");
}

TEST(CFileTest, MixedCaseNamesResolveToTheEntryOnDisk) {
  TempTree tree;
  tree.WriteFile("Resource/ZAQE.CNF", "cnf");
  CFile file;
  ASSERT_EQ(OpenError(file, tree.Win("RESOURCE\\zaqe.cnf"), CFile::modeRead), 0u);
  // The last component takes its spelling on disk, the rest stays as given.
  EXPECT_EQ(file.GetFilePath(), CString(tree.Win("RESOURCE\\ZAQE.CNF").c_str()));
  char buffer[8] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 3u);
  file.Close();
  // Creating over a name that differs only in case opens the existing file, keeping its spelling.
  ASSERT_EQ(OpenError(file, tree.Win("resource\\Zaqe.Cnf"), CFile::modeCreate | CFile::modeWrite),
            0u);
  file.Write("new", 3);
  file.Close();
  // A single entry shows that no second file was made beside the old one under the new spelling.
  EXPECT_EQ(tree.List("Resource"), std::vector<std::string>{"ZAQE.CNF"});
  EXPECT_EQ(tree.ReadFile("Resource/ZAQE.CNF"), "new");
}

TEST(CFileTest, OpenFailures) {
  TempTree tree;
  tree.WriteFile("dir/file.txt", "x");
  tree.WriteFile("readonly.txt", "x", 0444);
  tree.WriteFile("hidden.txt", "x");
  // 0x22 is hidden (0x02) plus archive (0x20); the 0x24 below is system (0x04) plus archive.
  tree.SetDosAttributes("hidden.txt", 0x22);
  tree.WriteFile("system.txt", "x");
  tree.SetDosAttributes("system.txt", 0x24);
  tree.WriteFile(".dotted", "x");
  // The last component alone has 260 characters, more than the 255 bytes a name on disk can hold.
  const std::string tooLong = "dir\\" + std::string(260, 'a');
  // The expected numbers tell the cases apart: 2 when only the last component is missing, 3 when
  // the way to it fails, 5 when the entry exists but refuses this kind of open, 123 for a
  // character no name may contain, 206 for a name that is too long.
  const struct {
    std::string path;
    UINT flags;
    DWORD error;
  } cases[] = {
      {"missing.txt", CFile::modeRead, 2},
      {"nodir\\file.txt", CFile::modeRead, 3},
      {"nodir\\file.txt", CFile::modeCreate | CFile::modeWrite, 3},
      {"dir\\file.txt\\x", CFile::modeRead, 3},  // a file on the way
      {"dir", CFile::modeRead, 5},
      {"dir", CFile::modeCreate | CFile::modeWrite, 5},
      {"readonly.txt", CFile::modeWrite, 5},
      {"readonly.txt", CFile::modeReadWrite, 5},
      {"readonly.txt", CFile::modeCreate | CFile::modeRead, 5},
      {"hidden.txt", CFile::modeCreate | CFile::modeWrite, 5},
      {"system.txt", CFile::modeCreate | CFile::modeWrite, 5},
      {"bad|name.txt", CFile::modeCreate | CFile::modeWrite, 123},
      {"bad*.txt", CFile::modeRead, 123},
      {"bad\"name", CFile::modeRead, 123},
      {"d*r\\file.txt", CFile::modeRead, 123},  // a wildcard on the way
      {"bad\x01dir\\file.txt", CFile::modeRead, 123},
      {tooLong, CFile::modeCreate | CFile::modeWrite, 206},
  };
  for (const auto& c : cases) {
    CFile file;
    EXPECT_EQ(OpenError(file, tree.Win(c.path), c.flags), c.error) << c.path;
    // The thread's last error must carry the same number as the exception, so nothing that sets it
    // may run between the open and this check.
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  EXPECT_EQ(tree.ReadFile("hidden.txt"), "x");  // refused before anything was truncated
  EXPECT_EQ(tree.ReadFile("readonly.txt"), "x");
  // Allowed: reading a read-only file, opening without truncating over a hidden one, and creating
  // over a dot-name that is hidden only by default.
  const struct {
    const char* path;
    UINT flags;
  } allowed[] = {
      {"readonly.txt", CFile::modeRead},
      {"hidden.txt", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite},
      {".dotted", CFile::modeCreate | CFile::modeWrite},
  };
  for (const auto& a : allowed) {
    CFile file;
    EXPECT_EQ(OpenError(file, tree.Win(a.path), a.flags), 0u) << a.path;
  }
}

// Both opens deny nothing, so they can coexist and each 5 below comes from the object's own access
// mode, not from sharing.
TEST(CFileTest, AccessModeIsEnforcedOnTheObject) {
  TempTree tree;
  tree.WriteFile("a.txt", "abc");
  CFile reader;
  ASSERT_EQ(OpenError(reader, tree.Win("a.txt"), CFile::modeRead | CFile::shareDenyNone), 0u);
  EXPECT_EQ(ThrownError([&] { reader.Write("x", 1); }), 5);
  CFile writer;
  ASSERT_EQ(OpenError(writer, tree.Win("a.txt"), CFile::modeWrite | CFile::shareDenyNone), 0u);
  char c;
  EXPECT_EQ(ThrownError([&] { writer.Read(&c, 1); }), 5);
}

// A constructor has no result to return, so the 2 that Open reports for a missing file has to
// arrive as an exception.
TEST(CFileTest, ConstructorThrowsWhatOpenReports) {
  TempTree tree;
  EXPECT_EQ(ThrownError([&] { CFile file(tree.Win("none.txt").c_str(), CFile::modeRead); }), 2);
}

// Sharing: (first open's flags, second open's flags, second open allowed).
TEST(CFileTest, SharingBetweenTwoOpens) {
  TempTree tree;
  tree.WriteFile("s.dat", "x");
  constexpr UINT R = CFile::modeRead, W = CFile::modeWrite, RW = CFile::modeReadWrite;
  constexpr UINT X = CFile::shareExclusive, C = CFile::shareCompat, DW = CFile::shareDenyWrite,
                 DR = CFile::shareDenyRead, DN = CFile::shareDenyNone;
  // The second open succeeds only if neither side denies an access the other has. R|DW then W|DN
  // fails because the first denies writing; W|DN then R|DW fails because the second denies the
  // writing already going on; R|DR then W|DN passes, as the second never reads. X and C deny
  // everything.
  const struct {
    UINT first, second;
    bool allowed;
  } cases[] = {
      {R | X, R | DN, false},
      {R | C, R | DN, false},
      {R | DN, R | X, false},
      {R | DN, R | C, false},
      {R | DN, RW | DN, true},
      {R | DW, R | DN, true},
      {R | DW, W | DN, false},
      {W | DN, R | DW, false},
      {R | DR, R | DN, false},
      {R | DR, W | DN, true},
      {W | DR, W | DN, true},
      {R | DN, R | DR, false},
      {RW | DN, R | DW, false},
      {R | DW, R | DW, true},
      // Modes that hold or look for several of the lock bytes at once.
      {R | DN, RW | DW, true},
      {RW | DR, W | DN, true},
      {W | DN, RW | DN, true},
      {RW | DN, R | DN, true},
      {RW | DW, W | DN, false},
      {RW | DR, R | DN, false},
      {R | DW, RW | DN, false},
      {W | DN, RW | DW, false},
      {RW | DW, R | DW, false},
  };
  for (const auto& c : cases) {
    // Both files belong to the loop body, so they close before the next pair; a file left open
    // would upset the following row.
    CFile first, second;
    // ASSERT, because the second result means nothing unless the first file is really held.
    ASSERT_EQ(OpenError(first, tree.Win("s.dat"), c.first), 0u);
    EXPECT_EQ(OpenError(second, tree.Win("s.dat"), c.second), c.allowed ? 0u : 32u)
        << std::hex << c.first << " then " << c.second;
  }
}

TEST(CFileTest, AnOpenFileCannotBeRemovedAndSharingIsCheckedBeforeTruncating) {
  TempTree tree;
  tree.WriteFile("held.dat", "content");
  CFile holder;
  ASSERT_EQ(OpenError(holder, tree.Win("held.dat"), CFile::modeRead | CFile::shareDenyNone), 0u);
  // Even an open that denies nothing blocks removal, with the sharing error 32.
  EXPECT_EQ(ThrownError([&] { CFile::Remove(tree.Win("held.dat").c_str()); }), 32);
  CFile exclusive;
  // The other spelling leads to the same entry, so the exclusive request meets the reader. The
  // unchanged content below shows the refusal came before modeCreate could truncate.
  EXPECT_EQ(OpenError(exclusive, tree.Win("HELD.DAT"),
                      CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive),
            32u);
  EXPECT_EQ(tree.ReadFile("held.dat"), "content");
  holder.Close();
  CFile::Remove(tree.Win("HELD.dat").c_str());
  EXPECT_FALSE(tree.Exists("held.dat"));
}

TEST(CFileTest, RemoveAndRenameErrors) {
  TempTree tree;
  tree.WriteFile("a.txt", "a");
  tree.WriteFile("b.txt", "b");
  tree.WriteFile("ro.txt", "r", 0444);
  tree.MakeDir("sub");
  EXPECT_EQ(ThrownError([&] { CFile::Remove(tree.Win("missing.txt").c_str()); }), 2);
  EXPECT_EQ(ThrownError([&] { CFile::Remove(tree.Win("nodir\\a.txt").c_str()); }), 3);
  EXPECT_EQ(ThrownError([&] { CFile::Remove(tree.Win("ro.txt").c_str()); }), 5);
  EXPECT_EQ(ThrownError([&] { CFile::Remove(tree.Win("sub").c_str()); }), 5);
  EXPECT_TRUE(tree.Exists("ro.txt"));
  // B.TXT matches the existing b.txt without regard to case, so the target counts as taken.
  EXPECT_EQ(
      ThrownError([&] { CFile::Rename(tree.Win("a.txt").c_str(), tree.Win("B.TXT").c_str()); }),
      183);
  EXPECT_EQ(ThrownError([&] { CFile::Rename(tree.Win("none").c_str(), tree.Win("x").c_str()); }),
            2);
  EXPECT_EQ(
      ThrownError([&] { CFile::Rename(tree.Win("a.txt").c_str(), tree.Win("nodir\\x").c_str()); }),
      3);
  EXPECT_EQ(tree.ReadFile("b.txt"), "b");
  // A change of case only, of the same entry, is allowed.
  CFile::Rename(tree.Win("a.txt").c_str(), tree.Win("A.TXT").c_str());
  // The refused renames left a.txt in place, and the case change respelled that entry without
  // adding another.
  EXPECT_EQ(tree.List(), (std::vector<std::string>{"A.TXT", "b.txt", "ro.txt", "sub"}));
  // Rename also moves between directories, and still finds the source, now spelled A.TXT, as
  // a.txt.
  CFile::Rename(tree.Win("a.txt").c_str(), tree.Win("sub\\moved.txt").c_str());
  EXPECT_EQ(tree.ReadFile("sub/moved.txt"), "a");
}

TEST(CFileTest, StatusReadAndSet) {
  TempTree tree;
  tree.WriteFile("s.txt", "12345");
  CFileStatus status;
  ASSERT_TRUE(CFile::GetStatus(tree.Win("S.TXT").c_str(), status));
  EXPECT_EQ(status.m_size, 5u);
  // No attribute was set on this file; a plain new file reads as archived.
  EXPECT_EQ(status.m_attribute, CFile::archive);
  // The full name takes the spelling on disk, although S.TXT was asked for.
  EXPECT_STREQ(status.m_szFullName, tree.Win("s.txt").c_str());
  EXPECT_NE(status.m_ctime.GetTime(), 0);
  // Reading a status by name reports failure by returning false, with the reason in the last
  // error; SetStatus throws instead, as the end of this test shows.
  EXPECT_FALSE(CFile::GetStatus(tree.Win("none").c_str(), status));
  EXPECT_EQ(GetLastError(), 2u);
  EXPECT_FALSE(CFile::GetStatus(tree.Win("nodir\\none").c_str(), status));
  EXPECT_EQ(GetLastError(), 3u);

  // The failed calls above were given the same object, so it is filled again before single fields
  // are changed and written back.
  ASSERT_TRUE(CFile::GetStatus(tree.Win("s.txt").c_str(), status));
  status.m_mtime = CTime(1000000000);
  status.m_atime = CTime(1000000100);
  status.m_attribute = CFile::readOnly | CFile::hidden;
  CFile::SetStatus(tree.Win("s.txt").c_str(), status);
  CFileStatus after;
  ASSERT_TRUE(CFile::GetStatus(tree.Win("s.txt").c_str(), after));
  EXPECT_EQ(after.m_mtime.GetTime(), 1000000000);
  EXPECT_EQ(after.m_atime.GetTime(), 1000000100);
  if (RunningUnderWine()) {
    EXPECT_EQ(after.m_attribute, CFile::readOnly | CFile::archive)
        << "Wine keeps no archive bit (every file reads as archived), and drops a hidden bit it "
           "is given together with read-only for a file that was not hidden";
  } else {
    EXPECT_EQ(after.m_attribute, CFile::readOnly | CFile::hidden);
  }
  // Read-only shows in the file's mode as the loss of all three write bits (0222).
  EXPECT_EQ(tree.Mode("s.txt") & 0222, 0u);
  // Back to writable and plain: the attributes of a read-only file change before its times.
  status.m_attribute = CFile::archive;
  // The file is read-only at this point, so setting the new time before clearing that attribute
  // would be refused.
  status.m_mtime = CTime(1100000000);
  CFile::SetStatus(tree.Win("s.txt").c_str(), status);
  ASSERT_TRUE(CFile::GetStatus(tree.Win("s.txt").c_str(), after));
  EXPECT_EQ(after.m_attribute, CFile::archive);
  EXPECT_EQ(after.m_mtime.GetTime(), 1100000000);
  EXPECT_EQ(ThrownError([&] { CFile::SetStatus(tree.Win("none").c_str(), status); }), 2);
}

}  // namespace

namespace {

TEST(CopyFileDataTest, CopiesTheRestAsReadAndWriteWould) {
  TempTree tree;
  tree.WriteFile("src.dat", "0123456789");
  tree.WriteFile("dst.dat", "xx");
  // The stored attributes start at zero, so the archive bit checked at the end can only come from
  // the copy's writing.
  tree.SetDosAttributes("dst.dat", 0x0);
  CFile source, target;
  ASSERT_TRUE(source.Open(tree.Win("src.dat").c_str(), CFile::modeRead));
  ASSERT_TRUE(target.Open(tree.Win("dst.dat").c_str(), CFile::modeWrite));
  // Copying starts at both files' current positions: bytes 4 to 9 of the source, six in all, land
  // after the "xx" of the target.
  source.Seek(4, CFile::begin);
  target.SeekToEnd();
  EXPECT_EQ(dtesk::platform::CopyFileData(source, target), 6u);
  EXPECT_EQ(dtesk::platform::CopyFileData(source, target), 0u);  // at the end: nothing
  target.Close();
  EXPECT_EQ(tree.ReadFile("dst.dat"), "xx456789");
  EXPECT_EQ(tree.DosAttributeValue("dst.dat"), "0x20");  // written: archived
  CFile reader;
  ASSERT_TRUE(reader.Open(tree.Win("dst.dat").c_str(), CFile::modeRead | CFile::shareDenyNone));
  // The source is already at its end, so the refusal of a target open only for reading does not
  // depend on there being bytes to write.
  EXPECT_EQ(ThrownError([&] { dtesk::platform::CopyFileData(source, reader); }), 5);
}

// The status comes from after the copy's reading (the read may move the access time on), whether
// the copy starts at the beginning, part-way, at the end or in an empty file.
TEST(CopyFileDataTest, GivesTheSourcesStatusAsItIsOnceCopied) {
  struct Case {
    const char* content;
    LONGLONG start;
  };
  // Starts of 0, 4 and 10 in ten bytes copy all, six and none; the empty file has nothing to read
  // at all.
  for (const Case& c :
       {Case{"0123456789", 0}, Case{"0123456789", 4}, Case{"0123456789", 10}, Case{"", 0}}) {
    SCOPED_TRACE(std::string(c.content) + " from " + std::to_string(c.start));
    TempTree tree;
    tree.WriteFile("src.dat", c.content);
    tree.SetDosAttributes("src.dat", CFile::hidden | CFile::archive);
    // Many Linux mounts move the access time on a read only when it is not later than the
    // modification time. These times allow that, so a status taken before the read could differ
    // from one taken after it.
    tree.SetTimes("src.dat", 1000000000, 1100000000);  // accessed before modified
    CFile source, target;
    ASSERT_TRUE(source.Open(tree.Win("src.dat").c_str(), CFile::modeRead));
    ASSERT_TRUE(target.Open(tree.Win("dst.dat").c_str(),
                            CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive));
    source.Seek(c.start, CFile::begin);
    CFileStatus status;
    ASSERT_TRUE(dtesk::platform::CopyFileDataAndStatus(source, target, status));
    CFileStatus expected;
    // Read from the source once the copy is done, this is the state the returned status must
    // match, access time included.
    ASSERT_TRUE(source.GetStatus(expected));
    EXPECT_EQ(status.m_size, expected.m_size);
    EXPECT_EQ(status.m_attribute, expected.m_attribute);
    EXPECT_EQ(status.m_mtime.GetTime(), expected.m_mtime.GetTime());
    EXPECT_EQ(status.m_atime.GetTime(), expected.m_atime.GetTime());
    EXPECT_EQ(status.m_ctime.GetTime(), expected.m_ctime.GetTime());
    EXPECT_STREQ(status.m_szFullName, expected.m_szFullName);
    // The target was opened with modeCreate and without modeNoTruncate, so its new content takes
    // the name only at Close; the tree can read it only after that.
    target.Close();
    // For a start of 10 the expected text is empty: substr accepts a position equal to the length.
    EXPECT_EQ(tree.ReadFile("dst.dat"), std::string(c.content).substr(c.start));
  }
}

}  // namespace
