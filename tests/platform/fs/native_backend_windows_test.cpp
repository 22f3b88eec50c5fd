// What the file layer adds on Windows to what the system does itself: its refusals, matching by
// its own wildcard rules, the all-or-nothing write of a share-nothing create.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "platform/fs/crt.h"
#include "platform/fs/file_find.h"
#include "platform/fs/search_helpers.h"
#include "support/temp_tree.h"
#include "support/thrown_error.h"

namespace {

using dtesk::test::TempTree;

std::vector<std::string> Found(const std::string& pattern) {
  std::vector<std::string> names;
  CFileFind find;
  for (BOOL more = find.FindFile(pattern.c_str()); more;) {
    more = find.FindNextFile();
    names.push_back(find.GetFileName().Str());
  }
  return names;
}

// Names Windows would take as alternate data streams, and paths the ANSI calls refuse.
TEST(NativeBackend, RefusesStreamsAndLongPathsItself) {
  TempTree tree;
  tree.WriteFile("a.txt", "a");
  const std::string longName(260, 'x');
  const struct {
    const char* what;
    std::string path;
    DWORD error;
  } cases[] = {
      {"a stream of a file", tree.Win("a.txt:hidden"), 123},
      {"a stream of a new file", tree.Win("b.txt:s"), 123},
      {"260 bytes and more", tree.Win(longName), 206},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenError(c.path, CFile::modeCreate | CFile::modeWrite), c.error) << c.what;
    EXPECT_EQ(crt::_mkdir(c.path.c_str()), -1) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_EQ(tree.List(), std::vector<std::string>{"a.txt"});
}

// The layer matches patterns by Windows' documented rules itself, whatever the volume or an
// emulator would match (8.3 names, "*." matching like "*").
TEST(NativeBackend, MatchesPatternsByTheDocumentedRules) {
  TempTree tree;
  for (const char* name : {"readme", "c.cabinet", "disk1.cab", "b.txt"}) tree.WriteFile(name);
  EXPECT_EQ(Found(tree.Win("*.")), (std::vector<std::string>{".", "..", "readme"}));
  EXPECT_EQ(Found(tree.Win("*.cab")), std::vector<std::string>{"disk1.cab"});
  EXPECT_EQ(Found(tree.Win("?.*")), (std::vector<std::string>{".", "..", "b.txt", "c.cabinet"}));
  CFileFind find;
  EXPECT_FALSE(find.FindFile(tree.Win("b.txt\\*").c_str()));
  EXPECT_EQ(GetLastError(), 267u);  // the directory part is a file
}

// A truncating create that shares nothing keeps the old file, held and listed as it was, until
// Close puts the new content in place; Abort drops it.
TEST(NativeBackend, ShareNothingCreateReplacesTheFileWholeAtClose) {
  TempTree tree;
  tree.WriteFile("Data.bin", "old");
  constexpr UINT kCreate = CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive;
  {
    CFile file;
    ASSERT_TRUE(file.Open(tree.Win("DATA.BIN").c_str(), kCreate));
    file.Write("new content", 11);
    EXPECT_EQ(OpenError(tree.Win("data.bin"), CFile::modeRead | CFile::shareDenyNone), 32u);
    EXPECT_EQ(Found(tree.Win("*")), (std::vector<std::string>{".", "..", "Data.bin"}));
    file.Abort();
  }
  EXPECT_EQ(tree.ReadFile("Data.bin"), "old");
  {
    CFile file;
    ASSERT_TRUE(file.Open(tree.Win("DATA.BIN").c_str(), kCreate));
    file.Write("new content", 11);
    file.Close();
  }
  // The content is in place under the spelling the entry had.
  EXPECT_EQ(tree.List(), std::vector<std::string>{"Data.bin"});
  EXPECT_EQ(tree.ReadFile("Data.bin"), "new content");
  // A hidden file is not truncated, whichever way it is opened.
  tree.SetDosAttributes("Data.bin", FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(OpenError(tree.Win("Data.bin"), kCreate), 5u);
  EXPECT_EQ(
      OpenError(tree.Win("Data.bin"), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone),
      5u);
  EXPECT_EQ(tree.ReadFile("Data.bin"), "new content");
}

}  // namespace
