#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "dtesk/last_error.h"
#include "platform/fs/file_find.h"
#include "platform/fs/search_helpers.h"
#include "support/temp_tree.h"

namespace {

using dtesk::test::TempTree;

// Names with a trailing '/' for directories, as a search reports them.
std::vector<std::string> FoundWithTypes(const std::string& pattern) {
  std::vector<std::string> names;
  CFileFind find;
  BOOL more = find.FindFile(pattern.c_str());
  while (more) {
    more = find.FindNextFile();
    names.emplace_back(std::string(find.GetFileName().GetString()) +
                       (find.IsDirectory() ? "/" : ""));
  }
  return names;
}

// A mapped directory is a drive root: its search lists no "." and "..", a subdirectory's does.
TEST(FileFindTest, NoDotsAtADriveRoot) {
  TempTree tree;
  tree.WriteFile("b.txt");
  tree.WriteFile("C/z");
  EXPECT_EQ(FoundWithTypes(tree.Win("*.*")), Split("b.txt C/"));
  EXPECT_EQ(FoundWithTypes(tree.Win("c\\*")), Split("./ ../ z"));
}

// Names of one folded form, which only a Linux directory can hold side by side, come by spelling,
// also after the kept listing took them in.
TEST(FileFindTest, NamesOfOneFoldedFormComeBySpelling) {
  TempTree tree;
  tree.WriteFile("d/b.txt");
  EXPECT_EQ(FoundWithTypes(tree.Win("d\\*")), Split("./ ../ b.txt"));
  for (const char* name : {"d/a.txt", "d/A.TXT", "d/B.txt"}) tree.WriteFile(name);
  EXPECT_EQ(FoundWithTypes(tree.Win("d\\?.TXT")), Split("A.TXT a.txt B.txt b.txt"));
}

// A name beginning with a dot is hidden without a stored attribute, as on a Linux file server.
TEST(FileFindTest, DotNamesAreHidden) {
  TempTree tree;
  tree.WriteFile(".hidden");
  tree.WriteFile("plain");
  CFileFind find;
  ASSERT_TRUE(find.FindFile(tree.Win(".hidden").c_str()));
  find.FindNextFile();
  EXPECT_TRUE(find.IsHidden());
  ASSERT_TRUE(find.FindFile(tree.Win("plain").c_str()));
  find.FindNextFile();
  EXPECT_FALSE(find.IsHidden());
}

// The search reads an entry's status when asked, after the listing: one removed meanwhile reads
// as the defaults.
TEST(FileFindTest, SnapshotSurvivesRemovalAndReadsVanishedEntriesAsDefaults) {
  TempTree tree;
  tree.WriteFile("a", "aaaa");
  tree.WriteFile("b", "bbbb");
  CFileFind find;
  ASSERT_TRUE(find.FindFile(tree.Win("*").c_str()));
  ASSERT_TRUE(find.FindNextFile());
  tree.Remove("b");
  EXPECT_FALSE(find.FindNextFile());
  EXPECT_EQ(find.GetFileName(), CString("b"));
  EXPECT_EQ(find.GetLength(), 0u);
  EXPECT_TRUE(find.IsArchived());
}

// A directory searched once is listed from then on out of the cache: every change made since by
// plain POSIX calls, in the directory, above it or behind a link on the way, must show in the next
// search.
TEST(FileFindTest, SearchesShowEveryChangeMadeBeforeThem) {
  TempTree tree;
  tree.WriteFile("d/a");
  tree.WriteFile("d/x");
  tree.MakeDir("d/s");
  ASSERT_EQ(FoundWithTypes(tree.Win("d/*")), Split("./ ../ a s/ x"));
  tree.WriteFile("d/B");
  ASSERT_EQ(::unlink(tree.Posix("d/a").c_str()), 0);
  ASSERT_EQ(::rename(tree.Posix("d/s").c_str(), tree.Posix("d/u").c_str()), 0);
  ASSERT_EQ(::unlink(tree.Posix("d/x").c_str()), 0);
  tree.MakeDir("d/x");  // a file replaced by a directory of the same name
  EXPECT_EQ(FoundWithTypes(tree.Win("d/*")), Split("./ ../ B u/ x/"));
  EXPECT_EQ(FoundWithTypes(tree.Win("D/?")), Split("./ ../ B u/ x/"));

  // The directory's parent renamed and a new one made in its place.
  ASSERT_EQ(::rename(tree.Posix("d").c_str(), tree.Posix("old").c_str()), 0);
  tree.WriteFile("d/fresh");
  EXPECT_EQ(FoundWithTypes(tree.Win("d/*")), Split("./ ../ fresh"));

  // A link on the way pointed elsewhere.
  tree.WriteFile("one/in-one");
  tree.WriteFile("two/in-two");
  ASSERT_EQ(::symlink("one", tree.Posix("via").c_str()), 0);
  EXPECT_EQ(FoundWithTypes(tree.Win("via/*")), Split("./ ../ in-one"));
  ASSERT_EQ(::unlink(tree.Posix("via").c_str()), 0);
  ASSERT_EQ(::symlink("two", tree.Posix("via").c_str()), 0);
  EXPECT_EQ(FoundWithTypes(tree.Win("via/*")), Split("./ ../ in-two"));

  // The drive root, searched without a lookup on the way.
  EXPECT_EQ(FoundWithTypes(tree.Win("*")), Split("d/ old/ one/ two/ via/"));
  tree.WriteFile("top");
  ASSERT_EQ(::rename(tree.Posix("old").c_str(), tree.Posix("older").c_str()), 0);
  EXPECT_EQ(FoundWithTypes(tree.Win("*")), Split("d/ older/ one/ top two/ via/"));
}

// Opens and searches in directories below ones resolved just before start their walk in the
// deepest of those this thread went through: each must still answer as the disk stands once a
// directory on the way was renamed, replaced by another of the same name or by a file.
TEST(FileFindTest, PathsBelowDirectoriesJustResolvedAnswerAsTheDiskStands) {
  TempTree tree;
  tree.WriteFile("a/b/g.txt");
  tree.WriteFile("a/b/c/f.txt");
  tree.WriteFile("a/b/c/d/e.txt");
  const auto open = [&](const char* path) { return OpenError(tree.Win(path), CFile::modeRead); };
  ASSERT_EQ(open("A/B/G.TXT"), 0u);
  EXPECT_EQ(open("A/B/C/F.TXT"), 0u);
  EXPECT_EQ(open("A/B/C/D/E.TXT"), 0u);
  EXPECT_EQ(Listed(tree.Win("A/B/C/*.TXT")), Split("f.txt"));
  EXPECT_EQ(Listed(tree.Win("A/B/C/D/*")), Split("e.txt"));

  // The directory two above renamed, and a new one made in its place.
  ASSERT_EQ(::rename(tree.Posix("a/b").c_str(), tree.Posix("a/old").c_str()), 0);
  tree.WriteFile("a/b/c/new.txt");
  EXPECT_EQ(open("A/B/C/F.TXT"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(open("A/B/C/D/E.TXT"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(Listed(tree.Win("A/B/C/*.TXT")), Split("new.txt"));
  EXPECT_EQ(open("A/OLD/C/D/E.TXT"), 0u);

  // The searched directory itself replaced by another of its name, then by a file.
  ASSERT_EQ(::rename(tree.Posix("a/old/c/d").c_str(), tree.Posix("a/old/c/d2").c_str()), 0);
  tree.WriteFile("a/old/c/d/other.txt");
  EXPECT_EQ(Listed(tree.Win("A/OLD/C/D/*")), Split("other.txt"));
  EXPECT_EQ(open("A/OLD/C/D/E.TXT"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(::unlink(tree.Posix("a/old/c/d/other.txt").c_str()), 0);
  ASSERT_EQ(::rmdir(tree.Posix("a/old/c/d").c_str()), 0);
  tree.WriteFile("a/old/c/d");
  EXPECT_EQ(Listed(tree.Win("A/OLD/C/D/*")), Split(""));
  EXPECT_EQ(open("A/OLD/C/D/E.TXT"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(open("A/OLD/C/D2/E.TXT"), 0u);

  // The exact spelling of the first directory made: the paths now go through it.
  tree.WriteFile("A/OLD/C/D2/z.txt");
  EXPECT_EQ(Listed(tree.Win("A/OLD/C/D2/*")), Split("z.txt"));
  EXPECT_EQ(open("A/OLD/C/D2/E.TXT"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(open("a/OLD/C/D2/E.TXT"), 0u);
}

}  // namespace
