#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dtesk/drive_map.h"
#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "platform/fs/dir_cache.h"
#include "platform/fs/file_find.h"
#include "platform/fs/search_helpers.h"
#include "support/temp_tree.h"

namespace {

using dtesk::test::TempTree;

// U+8868 in code page 932 is 95 5C: its trail byte is the backslash.
const std::string kHyo = "\x95\x5C";

TEST(NamesTest, NamesThatAreNotUtf8) {
  TempTree tree;
  // Shift_JIS bytes of a katakana word, as a tree copied without conversion holds them.
  const std::string raw = "\x83\x65\x83\x58\x83\x67.dat";
  tree.WriteFile(raw, "raw");
  tree.WriteFile("bad\xFF\xFE.dat", "bad");  // neither UTF-8 nor code page 932
  EXPECT_EQ(Listed(tree.Win("*.dat")), (std::vector<std::string>{"bad??.dat", raw}));
  CFile file;
  ASSERT_TRUE(file.Open(tree.Win(raw).c_str(), CFile::modeRead));  // round-trips as raw bytes
  char buffer[4] = {};
  file.Read(buffer, 3);
  EXPECT_EQ(std::string(buffer), "raw");
  EXPECT_EQ(OpenError(tree.Win("bad??.dat"), CFile::modeRead), 123u);
}

TEST(NamesTest, CharactersWindowsForbidsAreListedAsQuestionMarksAndNeverOpened) {
  TempTree tree;
  tree.MakeDir("sub");
  tree.WriteFile("outside", "secret");
  tree.WriteFile("sub/..\\..\\outside", "decoy");
  tree.WriteFile("sub/a:b", "");
  tree.WriteFile("sub/tab\there", "");
  EXPECT_EQ(Listed(tree.Win("sub\\*")),
            (std::vector<std::string>{"..?..?outside", "a?b", "tab?here"}));
  EXPECT_EQ(OpenError(tree.Win("sub\\..?..?outside"), CFile::modeRead), 123u);
  EXPECT_EQ(OpenError(tree.Win("sub\\a?b"), CFile::modeRead), 123u);
}

// A name on disk is UTF-8 of at most 255 bytes: 100 double-byte characters are 200 bytes in the
// code page but 300 on disk.
TEST(NamesTest, NamesLongerThanADiskNameAreRefused) {
  TempTree tree;
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += kHyo;
  EXPECT_EQ(OpenError(tree.Win(wide), CFile::modeCreate | CFile::modeWrite), 206u);
}

// The cache answers for every change completed before the call, whoever made it.
TEST(NamesTest, ResolutionFollowsChangesMadeBehindItsBack) {
  TempTree tree;
  tree.WriteFile("Sub/x.txt", "first");
  EXPECT_EQ(OpenError(tree.Win("FILE.TXT"), CFile::modeRead), 2u);
  tree.WriteFile("file.txt", "made outside");
  EXPECT_EQ(OpenError(tree.Win("FILE.TXT"), CFile::modeRead), 0u);
  ASSERT_EQ(::rename(tree.Posix("file.txt").c_str(), tree.Posix("other.txt").c_str()), 0);
  EXPECT_EQ(OpenError(tree.Win("FILE.TXT"), CFile::modeRead), 2u);
  EXPECT_EQ(OpenError(tree.Win("OTHER.TXT"), CFile::modeRead), 0u);
  ASSERT_EQ(::unlink(tree.Posix("other.txt").c_str()), 0);
  EXPECT_EQ(OpenError(tree.Win("OTHER.TXT"), CFile::modeRead), 2u);

  // A cached directory moved away and another put in its place under another spelling.
  EXPECT_EQ(OpenError(tree.Win("SUB\\X.TXT"), CFile::modeRead), 0u);
  ASSERT_EQ(::rename(tree.Posix("Sub").c_str(), tree.Posix("Old").c_str()), 0);
  tree.WriteFile("SUB/X.txt", "second");
  CFile file;
  ASSERT_TRUE(file.Open(tree.Win("sub\\x.txt").c_str(), CFile::modeRead));
  char buffer[8] = {};
  file.Read(buffer, 6);
  EXPECT_EQ(std::string(buffer), "second");
  EXPECT_EQ(file.GetFilePath(), CString(tree.Win("sub\\X.txt").c_str()));
  // An entry made with another case while the directory is cached wins only when exact.
  tree.WriteFile("SUB/x.txt", "exact");
  file.Close();
  ASSERT_TRUE(file.Open(tree.Win("sub\\x.txt").c_str(), CFile::modeRead));
  file.Read(buffer, 5);
  EXPECT_EQ(std::string(buffer, 5), "exact");
}

// A path into the directory of the previous one starts from that directory while the cache has
// seen no change: every change to the directories on the way, and a new mapping of the drive, must
// still be seen by the next open of the very same path.
TEST(NamesTest, APathThroughTheSameDirectoryAgainSeesEveryChangeOnTheWay) {
  TempTree tree;
  const auto read = [](const std::string& path) {
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead)) return "error " + std::to_string(GetLastError());
    char buffer[16] = {};
    return std::string(buffer, file.Read(buffer, sizeof buffer));
  };
  const std::string path = tree.Win("DIR\\SUB\\A.TXT");
  tree.WriteFile("dir/sub/a.txt", "one");
  EXPECT_EQ(read(path), "one");
  EXPECT_EQ(read(path), "one");
  dtesk::platform::detail::DropDirectoryCache();  // the listings it went through are gone
  EXPECT_EQ(read(path), "one");
  ASSERT_EQ(::rename(tree.Posix("dir").c_str(), tree.Posix("old").c_str()), 0);
  tree.WriteFile("dir/sub/a.txt", "two");
  EXPECT_EQ(read(path), "two");
  tree.WriteFile("dir/SUB/A.TXT", "three");  // exact spelling, inner directory
  EXPECT_EQ(read(path), "three");
  tree.WriteFile("DIR/SUB/A.TXT", "four");  // exact spelling, outer directory
  EXPECT_EQ(read(path), "four");
  std::filesystem::remove_all(tree.Posix("DIR"));
  EXPECT_EQ(read(path), "three");
  ASSERT_EQ(::rename(tree.Posix("dir/SUB").c_str(), tree.Posix("dir/sub2").c_str()), 0);
  EXPECT_EQ(read(path), "two");
  std::filesystem::remove_all(tree.Posix("dir"));
  EXPECT_EQ(read(path), "error 3");

  TempTree other('U');
  other.WriteFile("dir/sub/a.txt", "five");
  tree.WriteFile("dir/sub/a.txt", "six");
  EXPECT_EQ(read(path), "six");
  ASSERT_TRUE(dtesk::platform::MapDrive(tree.Drive(), other.PosixRoot()));
  EXPECT_EQ(read(path), "five");
  ASSERT_TRUE(dtesk::platform::MapDrive(tree.Drive(), tree.PosixRoot()));
  EXPECT_EQ(read(path), "six");
}

}  // namespace
