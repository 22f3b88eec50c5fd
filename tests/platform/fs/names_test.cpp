#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "platform/fs/crt.h"
#include "platform/fs/file_find.h"
#include "platform/fs/names.h"
#include "platform/fs/search_helpers.h"
#include "support/temp_tree.h"

namespace {

using dtesk::test::TempTree;

// U+8868 in code page 932 is 95 5C: its trail byte is the backslash.
const std::string kHyo = "\x95\x5C";
const std::string kHyoUtf8 = "\xE8\xA1\xA8";

// Folding and the ASCII test work a word at a time: every ASCII byte, at every place of names
// shorter than, as long as and longer than a word, folds as it would one byte at a time.
TEST(NamesTest, FoldingAndTheAsciiTestAgreeWithByteAtATimeAtEveryLength) {
  using dtesk::platform::IsAscii;
  using dtesk::platform::detail::FoldName;
  for (std::size_t length : {1u, 3u, 4u, 7u, 8u, 9u, 15u, 16u, 17u, 23u}) {
    for (int first = 1; first < 0x80; ++first) {
      std::string name, expected;
      for (std::size_t i = 0; i < length; ++i) {
        const char c = static_cast<char>(1 + (first + static_cast<int>(i) * 37) % 0x7F);
        name += c;
        expected += static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
      }
      ASSERT_EQ(FoldName(name), expected) << name;
      ASSERT_TRUE(IsAscii(name)) << name;
      for (std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
        std::string marked = name;
        marked[at] = static_cast<char>(0x81);
        ASSERT_FALSE(IsAscii(marked)) << length << " " << at;
      }
    }
  }
}

TEST(NamesTest, DoubleByteNamesWhoseTrailByteIsABackslash) {
  TempTree tree;
  ASSERT_EQ(crt::_mkdir(tree.Win(kHyo).c_str()), 0);
  CFile file;
  ASSERT_TRUE(file.Open(tree.Win(kHyo + "\\" + kHyo + ".txt").c_str(),
                        CFile::modeCreate | CFile::modeWrite));
  file.Write("x", 1);
  file.Close();
  // One directory and one file, each named U+8868 (the 0x5C did not split the name).
  EXPECT_EQ(tree.ReadFile(kHyoUtf8 + "/" + kHyoUtf8 + ".txt"), "x");
  EXPECT_EQ(Listed(tree.Win(kHyo + "\\*.txt")), std::vector<std::string>{kHyo + ".txt"});
  EXPECT_EQ(Listed(tree.Win("*")), std::vector<std::string>{kHyo});
  EXPECT_EQ(crt::rename(tree.Win(kHyo).c_str(), tree.Win(kHyo + "2").c_str()), 0);
  EXPECT_TRUE(tree.Exists(kHyoUtf8 + "2/" + kHyoUtf8 + ".txt"));
}

// A path of 259 bytes is the longest one: with its terminator it fills MAX_PATH.
TEST(NamesTest, PathsOfMaxPathBytesAreRefused) {
  TempTree tree;
  const std::size_t rest = 259 - tree.Win().size();  // for "directory\\name"
  const std::string directory(rest / 2, 'd');
  ASSERT_EQ(crt::_mkdir(tree.Win(directory).c_str()), 0);
  const std::string longest = tree.Win(directory + "\\" + std::string(rest - rest / 2 - 1, 'n'));
  ASSERT_EQ(longest.size(), 259u);
  EXPECT_EQ(OpenError(longest, CFile::modeCreate | CFile::modeWrite), 0u);
  EXPECT_EQ(OpenError(longest + "n", CFile::modeCreate | CFile::modeWrite), 206u);
}

TEST(NamesTest, ManyCreatesInOneDirectoryStayDistinct) {
  TempTree tree;
  for (int i = 0; i < 500; ++i) {
    CFile file;
    ASSERT_TRUE(file.Open(tree.Win(std::string("F").append(std::to_string(i))).c_str(),
                          CFile::modeCreate | CFile::modeWrite));
  }
  // Creating again in another case finds each one instead of adding a twin.
  for (int i = 0; i < 500; i += 7) {
    CFile file;
    ASSERT_TRUE(file.Open(tree.Win(std::string("f").append(std::to_string(i))).c_str(),
                          CFile::modeCreate | CFile::modeWrite));
  }
  EXPECT_EQ(tree.List().size(), 500u);
}

}  // namespace
