/*
 * Checks drive mapping between Windows and POSIX paths, and the saving of a current directory that
 * no usable path leads back to. The tests work on state of the whole process: the drive map, the
 * current directory and the limit on open files. InDirectory and SavedCurrentDirectory undo moves
 * when they are destroyed, so the order of declarations and the inner blocks decide when the
 * process goes back.
 */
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

using dtesk::test::TempTree;

// Puts the process back into its directory after a test that moves it.
class InDirectory {
 public:
  explicit InDirectory(const std::string& posix) {
    EXPECT_NE(::getcwd(m_previous, sizeof m_previous), nullptr);
    EXPECT_EQ(::chdir(posix.c_str()), 0);
  }
  // Declared after a TempTree, this object is destroyed first, so the process has left the tree
  // before the tree's own destructor runs.
  ~InDirectory() { EXPECT_EQ(::chdir(m_previous), 0); }

 private:
  char m_previous[4096];
};

TEST(DriveMapTest, MappingAndConversionBothWays) {
  TempTree tree('T');
  tree.MakeDir("Inner/Deep");
  tree.MakeDir("InnerX");
  // The map takes a drive letter in either case. Inner lies inside the tree, so a path below it
  // falls under two mappings at once.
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
  // WindowsToPosixPath above converts the text alone and keeps "deep"; this call gives the
  // spelling on disk, Deep, and leaves x, which does not exist, as written.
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
    // The end of this block destroys `saved`, and that alone must bring the process back from
    // "elsewhere" to the long directory.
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
    // The order matters: save inside the directory, leave it, then remove it, so that no path can
    // lead Restore back.
    ASSERT_EQ(::chdir(tree.Posix("gone").c_str()), 0);
    dtesk::platform::SavedCurrentDirectory saved;
    ASSERT_EQ(::chdir(tree.Posix().c_str()), 0);
    ASSERT_EQ(::rmdir(tree.Posix("gone").c_str()), 0);
    EXPECT_TRUE(saved.Restore());  // back into the removed directory all the same
    struct stat st {};
    EXPECT_EQ(::stat(".", &st), 0);
    // A link count of 0 shows that "." is the removed directory itself and not a new one of the
    // same name.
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
  // The soft limit of 16 makes open fail long before 64, which leaves no descriptor free for the
  // save.
  while (count < 64) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    fds[count++] = fd;
  }
  dtesk::platform::SavedCurrentDirectory saved;
  // Both results are taken here but checked only after the descriptors are closed and the old
  // limit is back, so a failing check cannot leave the process short of them.
  const bool isSaved = saved.IsSaved();
  const DWORD error = saved.Error();
  for (int i = 0; i < count; ++i) ::close(fds[i]);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_FALSE(isSaved);
  EXPECT_EQ(error, 4u);
}

}  // namespace
