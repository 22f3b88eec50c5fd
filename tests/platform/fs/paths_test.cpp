#include "platform/fs/paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "dtesk/last_error.h"
#include "platform/fs/crt.h"
#include "platform/fs/saved_directory.h"
#include "support/temp_tree.h"

namespace {

using dtesk::platform::detail::FullPathFrom;
using dtesk::test::TempTree;

// Makes a directory of the tree current, and puts the process back into its own afterwards.
class InDirectory {
 public:
  explicit InDirectory(const std::string& windowsPath) {
    EXPECT_TRUE(m_previous.IsSaved());
    EXPECT_TRUE(SetCurrentDirectoryA(windowsPath.c_str()));
  }

 private:
  dtesk::platform::SavedCurrentDirectory m_previous;
};

TEST(FullPathTest, WindowsRules) {
  const char* current = "C:\\Work\\Plant";
  const struct {
    const char* path;
    const char* full;
  } cases[] = {
      {"C:\\a\\b", "C:\\a\\b"},
      {"C:/a/b", "C:\\a\\b"},             // '/' becomes '\'
      {"C:\\\\a//\\b", "C:\\a\\b"},       // separator runs collapse
      {"a\\b", "C:\\Work\\Plant\\a\\b"},  // relative
      {"\\x", "C:\\x"},                   // root-relative, on the current drive
      {"C:x", "C:\\Work\\Plant\\x"},      // drive-relative on the current drive
      {"D:x", "D:\\x"},                   // another drive: relative to its root
      {"D:", "D:\\"},
      {"", "C:\\Work\\Plant"},
      {".", "C:\\Work\\Plant"},
      {"..", "C:\\Work"},
      {"..\\..\\..\\..", "C:\\"},  // ".." at the root stays there
      {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
      {"C:\\test.", "C:\\test"},  // trailing dots and spaces leave the last component
      {"C:\\test   ", "C:\\test"},
      {"C:\\test. . ", "C:\\test"},
      {"C:\\test.\\file", "C:\\test\\file"},  // one trailing dot leaves an inner component
      {"C:\\test..\\file", "C:\\test..\\file"},
      {"C:\\a\\b\\", "C:\\a\\b\\"},  // a trailing separator stays
      {"C:\\a \\", "C:\\a \\"},      // ... and keeps the spaces of the component before it
      {"C:\\a\\...", "C:\\a\\"},     // a last component of dots leaves its separator
      {"C:\\a\\ ", "C:\\a\\"},
      {"\\\\server\\share\\x\\..\\..", "\\\\server\\share"},
      // A trail byte 0x5C (the second byte of U+8868 in code page 932) is not a separator.
      {"C:\\\x95\x5C\\x", "C:\\\x95\x5C\\x"},
      {"C:\\\x95\x5C\\..", "C:\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FullPathFrom(c.path, current), c.full) << c.path;
  }
}

TEST(FullPathTest, CrtFullPathBuffers) {
  TempTree tree;
  InDirectory here(tree.Win());
  char buffer[crt::_MAX_PATH];
  ASSERT_EQ(crt::_fullpath(buffer, "a\\..\\b", sizeof buffer), buffer);
  EXPECT_EQ(std::string(buffer), tree.Win("b"));
  char small[4];
  EXPECT_EQ(crt::_fullpath(small, "b", sizeof small), nullptr);
  EXPECT_EQ(errno, ERANGE);
  char* allocated = crt::_fullpath(nullptr, "x", 0);
  ASSERT_NE(allocated, nullptr);
  EXPECT_EQ(std::string(allocated), tree.Win("x"));
  std::free(allocated);
}

TEST(CurrentDirectoryTest, GetSetAndChdir) {
  TempTree tree;
  tree.MakeDir("Work/Sub");
  InDirectory here(tree.Win());
  ASSERT_TRUE(SetCurrentDirectoryA(tree.Win("Work").c_str()));
  char buffer[crt::_MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  EXPECT_EQ(std::string(buffer), tree.Win("Work"));
  EXPECT_EQ(length, tree.Win("Work").size());
  char tiny[3];
  EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), length + 1);  // the size needed
  EXPECT_EQ(crt::_chdir("Sub"), 0);
  GetCurrentDirectoryA(sizeof buffer, buffer);
  EXPECT_EQ(std::string(buffer), tree.Win("Work\\Sub"));
  EXPECT_EQ(crt::_chdir("missing"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(SetCurrentDirectoryA(tree.Win("none\\x").c_str()));
  EXPECT_EQ(GetLastError(), 3u);
}

}  // namespace
