#include "platform/fs/paths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "dtesk/drive_map.h"
#include "dtesk/last_error.h"
#include "platform/fs/crt.h"
#include "platform/fs/saved_directory.h"
#include "support/temp_tree.h"

namespace {

using dtesk::platform::detail::FullPathFrom;
using dtesk::test::TempTree;

// Puts the process back into its directory after a test that moves it.
class InDirectory {
 public:
  explicit InDirectory(const std::string& posix) {
    EXPECT_NE(::getcwd(m_previous, sizeof m_previous), nullptr);
    EXPECT_EQ(::chdir(posix.c_str()), 0);
  }
  ~InDirectory() { EXPECT_EQ(::chdir(m_previous), 0); }

 private:
  char m_previous[4096];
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
  InDirectory here(tree.Posix());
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

TEST(DriveMapTest, MappingAndConversionBothWays) {
  TempTree tree('T');
  tree.MakeDir("Inner/Deep");
  tree.MakeDir("InnerX");
  ASSERT_TRUE(dtesk::platform::MapDrive('u', tree.Posix("Inner") + "//"));
  EXPECT_EQ(dtesk::platform::MappedDrive('U'),
            tree.Posix("Inner"));  // without its trailing slashes
  // POSIX -> Windows takes the longest mapped prefix.
  EXPECT_EQ(dtesk::platform::PosixToWindowsPath(tree.Posix("Inner/Deep")), "U:\\Deep");
  EXPECT_EQ(dtesk::platform::PosixToWindowsPath(tree.Posix("Inner")), "U:\\");
  EXPECT_EQ(dtesk::platform::PosixToWindowsPath(tree.Posix("Other")), tree.Win("Other"));
  // A prefix counts only up to a whole component.
  EXPECT_EQ(dtesk::platform::PosixToWindowsPath(tree.Posix("InnerX")), tree.Win("InnerX"));
  EXPECT_EQ(dtesk::platform::PosixToWindowsPath("/etc/hosts"), "C:\\etc\\hosts");
  EXPECT_EQ(dtesk::platform::WindowsToPosixPath("U:\\deep\\x"), tree.Posix("Inner/deep/x"));
  EXPECT_EQ(dtesk::platform::ResolvePosixPath("U:\\DEEP\\x"), tree.Posix("Inner/Deep/x"));
  EXPECT_TRUE(dtesk::platform::UnmapDrive('U'));
  EXPECT_FALSE(dtesk::platform::UnmapDrive('U'));
  EXPECT_EQ(dtesk::platform::WindowsToPosixPath("U:\\x"), std::nullopt);
  EXPECT_EQ(crt::_mkdir("U:\\x"), -1);
  EXPECT_EQ(GetLastError(), 3u);  // an unmapped drive is a path that does not exist
  EXPECT_EQ(crt::_mkdir("\\\\server\\share\\x"), -1);
  EXPECT_EQ(GetLastError(), 3u);
  EXPECT_FALSE(dtesk::platform::MapDrive('1', "/tmp"));
  EXPECT_FALSE(dtesk::platform::MapDrive('V', "relative"));
}

TEST(CurrentDirectoryTest, GetSetAndChdir) {
  TempTree tree;
  tree.MakeDir("Work/Sub");
  InDirectory here(tree.Posix());
  ASSERT_TRUE(SetCurrentDirectoryA(tree.Win("WORK").c_str()));
  char buffer[crt::_MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  EXPECT_EQ(std::string(buffer), tree.Win("Work"));
  EXPECT_EQ(length, tree.Win("Work").size());
  char tiny[3];
  EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), length + 1);  // the size needed
  EXPECT_EQ(crt::_chdir("sub"), 0);
  GetCurrentDirectoryA(sizeof buffer, buffer);
  EXPECT_EQ(std::string(buffer), tree.Win("Work\\Sub"));
  EXPECT_EQ(crt::_chdir("missing"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(SetCurrentDirectoryA(tree.Win("none\\x").c_str()));
  EXPECT_EQ(GetLastError(), 3u);
}

TEST(SavedDirectoryTest, RestoresLongRemovedAndUnmappedDirectories) {
  TempTree tree;
  std::string deep = "d";
  while (tree.Posix(deep).size() < 300) deep += "/directory-level";
  tree.MakeDir(deep);
  tree.MakeDir("gone");
  tree.MakeDir("elsewhere");
  InDirectory here(tree.Posix(deep));
  char buffer[crt::_MAX_PATH];
  {
    dtesk::platform::SavedCurrentDirectory saved;
    ASSERT_TRUE(saved.IsSaved());
    // Longer than 260 bytes: GetCurrentDirectoryA cannot give it, the saved handle can.
    EXPECT_GT(GetCurrentDirectoryA(sizeof buffer, buffer), sizeof buffer);
    ASSERT_TRUE(SetCurrentDirectoryA(tree.Win("elsewhere").c_str()));
  }
  char posix[4096];
  ASSERT_NE(::getcwd(posix, sizeof posix), nullptr);
  EXPECT_EQ(std::string(posix), tree.Posix(deep));
  {
    ASSERT_EQ(::chdir(tree.Posix("gone").c_str()), 0);
    dtesk::platform::SavedCurrentDirectory saved;
    ASSERT_EQ(::chdir(tree.Posix().c_str()), 0);
    ASSERT_EQ(::rmdir(tree.Posix("gone").c_str()), 0);
    EXPECT_TRUE(saved.Restore());  // back into the removed directory all the same
    struct stat st {};
    EXPECT_EQ(::stat(".", &st), 0);
    EXPECT_EQ(st.st_nlink, 0u);
  }
}

TEST(SavedDirectoryTest, ReportsTooManyOpenFilesBeforeAnythingChanges) {
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  int fds[64];
  int count = 0;
  struct rlimit tight = old;
  tight.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  while (count < 64) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    fds[count++] = fd;
  }
  dtesk::platform::SavedCurrentDirectory saved;
  const bool isSaved = saved.IsSaved();
  const DWORD error = saved.Error();
  for (int i = 0; i < count; ++i) ::close(fds[i]);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_FALSE(isSaved);
  EXPECT_EQ(error, 4u);
}

}  // namespace
