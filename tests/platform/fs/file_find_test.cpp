#include "platform/fs/file_find.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dtesk/codepage.h"
#include "dtesk/last_error.h"
#include "platform/fs/crt.h"
#include "platform/fs/saved_directory.h"
#include "platform/fs/search_helpers.h"
#include "support/temp_tree.h"

namespace {

using dtesk::test::TempTree;

std::vector<std::string> Found(const std::string& pattern) {
  std::vector<std::string> names;
  CFileFind find;
  BOOL more = find.FindFile(pattern.c_str());
  while (more) {
    more = find.FindNextFile();
    names.emplace_back(find.GetFileName().GetString());
  }
  return names;
}

TEST(FileFindTest, WindowsWildcards) {
  TempTree tree;
  tree.MakeDir("w");
  for (const std::string& name :
       Split("..a ..a.a .a .a..a .a.a .aaa a a..a a.a a.a.a aa aaa aaaa")) {
    tree.WriteFile("w/" + name);
  }
  const std::string all = ". .. ..a ..a.a .a .a..a .a.a .aaa a a..a a.a a.a.a aa aaa aaaa";
  const struct {
    const char* pattern;
    std::string expected;
  } cases[] = {
      {"*", all},
      {"*.*", all},
      {"**", all},
      {"*.*.*", all},
      {"*.", ". .. a aa aaa aaaa"},  // no extension
      {"*..", ". .. a aa aaa aaaa"},
      {".*", ". .. ..a ..a.a .a .a..a .a.a .aaa"},
      {"*..*", ".. ..a ..a.a .a..a a..a"},
      {"*.a", "..a ..a.a .a .a..a .a.a a..a a.a a.a.a"},
      {"?", ". .. a"},  // one character, or none at the end
      {"??.", ". .. a aa"},
      {"A?A", "aaa"},  // without regard to case; '?' does not match a dot
      {"AA*", "aa aaa aaaa"},
      {"A*A", "a..a a.a a.a.a aa aaa aaaa"},  // literals and stars: the walk without the table
      {"*A*.A", "..a.a .a..a .a.a a..a a.a a.a.a"},
      {"a.a", "a.a"},
      {"a.?", "a a.a"},  // the dot before a wildcard also matches the end of the name
      {"a?.a", "a.a"},   // '?' before a dot matches nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Found(tree.Win("w\\") + c.pattern), Split(c.expected)) << c.pattern;
  }
}

TEST(FileFindTest, ManyStarsAgainstALongNameAnswerAtOnce) {
  TempTree tree;
  tree.WriteFile(std::string(200, 'a'));
  std::string pattern;
  for (int i = 0; i < 20; ++i) pattern += "*a";
  EXPECT_EQ(Found(tree.Win(pattern + "*b")), std::vector<std::string>{});
  EXPECT_EQ(Found(tree.Win(pattern)), std::vector<std::string>{std::string(200, 'a')});
}

TEST(FileFindTest, OrderByUpperCasedName) {
  TempTree tree;
  tree.WriteFile("d/b.txt");
  tree.WriteFile("d/A.txt");
  tree.WriteFile("d/_x.txt");  // '_' sorts after the upper-case letters, before the lower-case ones
  tree.MakeDir("d/C");
  EXPECT_EQ(Found(tree.Win("D\\*.*")),
            (std::vector<std::string>{".", "..", "A.txt", "b.txt", "C", "_x.txt"}));
}

// A directory's listing kept from an earlier search, then changed behind it (an entry removed, its
// place reused by a later name): a search still hands the entries out by upper-cased name, with the
// dots first.
TEST(FileFindTest, OrderHoldsAfterTheKeptListingChanged) {
  TempTree tree;
  for (const char* name : {"d/m.txt", "d/b.txt", "d/y.txt"}) tree.WriteFile(name);
  EXPECT_EQ(Found(tree.Win("d\\*")),
            (std::vector<std::string>{".", "..", "b.txt", "m.txt", "y.txt"}));
  tree.Remove("d/b.txt");
  for (const char* name : {"d/z.txt", "d/a.txt", "d/C.TXT"}) tree.WriteFile(name);
  EXPECT_EQ(Found(tree.Win("d\\*")),
            (std::vector<std::string>{".", "..", "a.txt", "C.TXT", "m.txt", "y.txt", "z.txt"}));
  EXPECT_EQ(Found(tree.Win("d\\?.TXT")),
            (std::vector<std::string>{"a.txt", "C.TXT", "m.txt", "y.txt", "z.txt"}));
}

// NTFS keeps a directory in the order of the names' upper-cased UTF-16 code units, which for names
// outside ASCII is neither the order of their code-page bytes nor that of their UTF-8 bytes.
TEST(FileFindTest, NamesOutsideAsciiComeInNtfsOrder) {
  TempTree tree;
  const std::vector<std::string> ntfsOrder = {"z",  "Α",  "β",  "あ", "ア", "予",
                                              "亜", "能", "表", "Ａ", "ｂ", "ｱ"};
  for (auto it = ntfsOrder.rbegin(); it != ntfsOrder.rend(); ++it) tree.WriteFile("d/" + *it);
  std::vector<std::string> expected = {".", ".."};
  for (const std::string& name : ntfsOrder) expected.push_back(dtesk::platform::FromUtf8(name));
  EXPECT_EQ(Found(tree.Win("d\\*")), expected);
}

TEST(FileFindTest, EntryProperties) {
  TempTree tree;
  tree.WriteFile("Dir/file.name.txt", "12345");
  tree.WriteFile("Dir/hidden");
  tree.SetDosAttributes("Dir/hidden", 0x22);
  tree.WriteFile("Dir/ro", "", 0444);
  tree.MakeDir("Dir/Sub");
  CFileFind find;
  ASSERT_TRUE(find.FindFile(tree.Win("DIR\\*").c_str()));
  EXPECT_EQ(find.GetRoot(), CString(tree.Win("DIR").c_str()));
  struct Seen {
    std::string name;
    bool dots, directory, hidden, readOnly, archived;
  };
  std::vector<Seen> seen;
  BOOL more = TRUE;
  while (more) {
    more = find.FindNextFile();
    seen.push_back({find.GetFileName().GetString(), find.IsDots() != 0, find.IsDirectory() != 0,
                    find.IsHidden() != 0, find.IsReadOnly() != 0, find.IsArchived() != 0});
    if (seen.back().name == "file.name.txt") {
      EXPECT_EQ(find.GetLength(), 5u);
      EXPECT_EQ(find.GetFileTitle(), CString("file.name"));
      EXPECT_EQ(find.GetFilePath(), CString(tree.Win("DIR\\file.name.txt").c_str()));
      FILETIME written{};
      ASSERT_TRUE(find.GetLastWriteTime(&written));
      CTime time;
      ASSERT_TRUE(find.GetLastWriteTime(time));
      EXPECT_NEAR(static_cast<double>(time.GetTime()), static_cast<double>(::time(nullptr)), 60.0);
      // The MS-DOS fields of the local time, as the listings of cabinet files store them.
      FILETIME local{};
      WORD dosDate = 0, dosTime = 0;
      ASSERT_TRUE(FileTimeToLocalFileTime(&written, &local));
      ASSERT_TRUE(FileTimeToDosDateTime(&local, &dosDate, &dosTime));
      EXPECT_EQ(dosDate, ((time.GetYear() - 1980) << 9) | (time.GetMonth() << 5) | time.GetDay());
      EXPECT_EQ(dosTime >> 11, time.GetHour());
    }
  }
  EXPECT_EQ(GetLastError(), 18u);
  ASSERT_EQ(seen.size(), 6u);
  const Seen expected[] = {
      {".", true, true, false, false, false},
      {"..", true, true, false, false, false},
      {"file.name.txt", false, false, false, false, true},
      {"hidden", false, false, true, false, true},
      {"ro", false, false, false, true, true},
      {"Sub", false, true, false, false, false},
  };
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].name, expected[i].name);
    EXPECT_EQ(seen[i].dots, expected[i].dots) << seen[i].name;
    EXPECT_EQ(seen[i].directory, expected[i].directory) << seen[i].name;
    EXPECT_EQ(seen[i].hidden, expected[i].hidden) << seen[i].name;
    EXPECT_EQ(seen[i].readOnly, expected[i].readOnly) << seen[i].name;
    EXPECT_EQ(seen[i].archived, expected[i].archived) << seen[i].name;
  }
}

TEST(FileFindTest, LastErrors) {
  TempTree tree;
  tree.WriteFile("dir/file.txt");
  const struct {
    std::string pattern;
    DWORD error;
  } cases[] = {
      {"dir\\*.none", 2},  {"nodir\\*.*", 3},         {"dir\\", 2},      {"nodir\\", 3},
      {"dir\\nothing", 2}, {"dir\\file.txt\\*", 267}, {"a\\b\\c\\*", 3},
  };
  for (const auto& c : cases) {
    CFileFind find;
    SetLastError(0);
    EXPECT_FALSE(find.FindFile(tree.Win(c.pattern).c_str())) << c.pattern;
    EXPECT_EQ(GetLastError(), c.error) << c.pattern;
  }
  // A pattern without wildcards names one entry, a directory included; FindNextFile then reports
  // that it moved to the last entry.
  CFileFind find;
  ASSERT_TRUE(find.FindFile(tree.Win("DIR").c_str()));
  EXPECT_FALSE(find.FindNextFile());
  EXPECT_EQ(GetLastError(), 18u);
  EXPECT_EQ(find.GetFileName(), CString("dir"));
  EXPECT_TRUE(find.IsDirectory());
  EXPECT_FALSE(find.FindNextFile());
}

// A search hands out what the directory held when it began: an entry removed since is still
// handed out, one made since is not.
TEST(FileFindTest, ASearchHandsOutTheEntriesListedAtItsStart) {
  TempTree tree;
  tree.WriteFile("d/a");
  tree.WriteFile("d/b");
  CFileFind find;
  ASSERT_TRUE(find.FindFile(tree.Win("d\\*").c_str()));
  for (const char* name : {".", "..", "a"}) {
    ASSERT_TRUE(find.FindNextFile());
    EXPECT_EQ(find.GetFileName(), CString(name));
  }
  tree.Remove("d/b");
  tree.WriteFile("d/c");
  EXPECT_FALSE(find.FindNextFile());
  EXPECT_EQ(find.GetFileName(), CString("b"));
}

TEST(FileFindTest, DefaultPatternSearchesTheCurrentDirectory) {
  TempTree tree;
  tree.WriteFile("here/one");
  dtesk::platform::SavedCurrentDirectory previous;
  ASSERT_EQ(crt::_chdir(tree.Win("here").c_str()), 0);
  EXPECT_EQ(Found(""), std::vector<std::string>{});  // "" is not "*.*"
  EXPECT_EQ(GetLastError(), 3u);
  CFileFind find;
  ASSERT_TRUE(find.FindFile());
  std::vector<std::string> names;
  BOOL more = TRUE;
  while (more) {
    more = find.FindNextFile();
    names.emplace_back(find.GetFileName().GetString());
  }
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "one"}));
}

TEST(FindFirstTest, CrtSearch) {
  TempTree tree;
  tree.WriteFile("d/A.TXT", "12");
  tree.WriteFile("d/b.txt", "3");
  tree.SetDosAttributes("d/b.txt", 0x23);
  crt::_finddata_t data{};
  const std::intptr_t handle = crt::_findfirst(tree.Win("D\\*.txt").c_str(), &data);
  ASSERT_NE(handle, -1);
  EXPECT_STREQ(data.name, "A.TXT");
  EXPECT_EQ(data.size, 2u);
  EXPECT_EQ(data.attrib, crt::_A_ARCH);
  ASSERT_EQ(crt::_findnext(handle, &data), 0);
  EXPECT_STREQ(data.name, "b.txt");
  EXPECT_EQ(data.attrib, crt::_A_ARCH | crt::_A_HIDDEN | crt::_A_RDONLY);
  EXPECT_EQ(crt::_findnext(handle, &data), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(GetLastError(), 18u);
  EXPECT_EQ(crt::_findclose(handle), 0);
  EXPECT_EQ(crt::_findclose(handle), -1);

  const struct {
    std::string pattern;
    DWORD error;
    int errnoValue;
  } failures[] = {
      {"d\\*.none", 2, ENOENT}, {"none\\*", 3, ENOENT}, {"d\\A.TXT\\*", 267, EINVAL},
      {"d\\<*", 123, EINVAL},   {"d*\\*", 123, EINVAL},
  };
  for (const auto& f : failures) {
    EXPECT_EQ(crt::_findfirst(tree.Win(f.pattern).c_str(), &data), -1) << f.pattern;
    EXPECT_EQ(GetLastError(), f.error) << f.pattern;
    EXPECT_EQ(errno, f.errnoValue) << f.pattern;
  }
}

}  // namespace
