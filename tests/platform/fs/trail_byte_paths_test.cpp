#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dtesk/codepage.h"
#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "platform/fs/crt.h"
#include "platform/fs/file_find.h"
#include "platform/fs/names.h"
#include "support/os.h"
#include "support/temp_tree.h"
#include "support/trail_byte_characters.h"

namespace {

using dtesk::test::TempTree;

std::string Describe(const std::string& ch) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char c : ch) text += {kHex[c >> 4], kHex[c & 15]};
  return text;
}

// A name is refused (123) for a forbidden character, never for a trail byte that equals one.
TEST(TrailBytePaths, NamesHoldingATrailByteAreValidAnywhere) {
  using dtesk::platform::detail::CheckComponent;
  for (const std::string& ch : dtesk::test::TrailByteCharacters()) {
    SCOPED_TRACE(Describe(ch));
    for (const std::string& name : {ch, "A" + ch, ch + "A", "A" + ch + "B.cuv", ch + ch}) {
      EXPECT_EQ(CheckComponent(name), 0u);
      EXPECT_EQ(CheckComponent(name + "*", true), 0u);
      EXPECT_EQ(CheckComponent(name + "|"), 123u);
    }
  }
}

std::vector<std::string> FoundPaths(const std::string& pattern) {
  std::vector<std::string> paths;
  CFileFind find;
  BOOL more = find.FindFile(pattern.c_str());
  while (more) {
    more = find.FindNextFile();
    if (!find.IsDots()) paths.emplace_back(find.GetFilePath().GetString());
  }
  return paths;
}

// Inside a directory whose name ends in such a character, creating, listing, opening and removing
// a file, and removing the directory, all act there and nowhere else: a path joined as directory +
// name that lost its separator would name a sibling of the directory instead.
TEST(TrailBytePaths, ALayerRoundTripInsideTheDirectoryTouchesNothingOutsideIt) {
  TempTree tree;
  for (const std::string& ch : dtesk::test::TrailByteCharacters()) {
    SCOPED_TRACE(Describe(ch));
    const std::string directory = tree.Win("A" + ch);
    if (!dtesk::platform::TryToUtf8(ch)) {
      // No Linux name expresses the character: nothing is made at all.
      EXPECT_NE(crt::_mkdir(directory.c_str()), 0);
      EXPECT_TRUE(tree.List().empty());
      continue;
    }
    ASSERT_EQ(crt::_mkdir(directory.c_str()), 0);
    const std::string file = directory + "\\N" + ch + ".cuv";
    {
      CFile out;
      ASSERT_TRUE(out.Open(file.c_str(), CFile::modeCreate | CFile::modeWrite));
      out.Write("x", 1);
      out.Close();
    }
    ASSERT_EQ(tree.List().size(), 1u) << "only the directory lies at the top";
    // A listing spells a name as the disk gives it back: a character with a duplicate code (NEC and
    // IBM extensions) comes back as the code the conversion prefers. Its directory is the full
    // path of the one searched, as the layer makes it (Windows makes it through UTF-16, so the
    // directory's name comes back in the preferred code too).
    const std::string onDisk = *dtesk::platform::TryToUtf8(ch);
    const std::string canonical = dtesk::platform::FromUtf8(onDisk);
    char searched[crt::_MAX_PATH];
    ASSERT_NE(crt::_fullpath(searched, directory.c_str(), sizeof searched), nullptr);
    const std::string listed = searched + ("\\N" + canonical) + ".cuv";
    EXPECT_EQ(FoundPaths(directory + "\\*.*"), std::vector<std::string>{listed});
    EXPECT_EQ(FoundPaths(directory + "\\*"), std::vector<std::string>{listed});
    // A pattern without a directory searches the current directory, here the one named by ch.
    const std::string previous = dtesk::test::CurrentDirectory();
    dtesk::test::ChangeDirectory(tree.Posix("A" + onDisk));
    const std::string fromHere = tree.Win("A" + canonical) + "\\N" + canonical + ".cuv";
    EXPECT_EQ(FoundPaths("*.cuv"), std::vector<std::string>{fromHere});
    dtesk::test::ChangeDirectory(previous);
    {
      CFile in;
      char byte = 0;
      ASSERT_TRUE(in.Open(listed.c_str(), CFile::modeRead));
      EXPECT_EQ(in.Read(&byte, 1), 1u);
      EXPECT_EQ(byte, 'x');
    }
    CFile::Remove(file.c_str());
    EXPECT_EQ(crt::_rmdir(directory.c_str()), 0);
    EXPECT_TRUE(tree.List().empty());
  }
}

}  // namespace
