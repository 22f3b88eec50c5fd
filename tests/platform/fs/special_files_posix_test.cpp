// A FIFO, socket or device where a file is expected is refused with 5, at once, by every call that
// would open it. The FIFO here always has a reader and a writer of the test's own attached, so an
// open that waited for a partner would return at once too: a regression fails these tests rather
// than hanging them. Nothing here ever reads from what it opens.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "platform/fs/crt.h"
#include "platform/fs/replace_file.h"
#include "support/temp_tree.h"
#include "support/thrown_error.h"

namespace {

using dtesk::test::TempTree;
using dtesk::test::ThrownError;

// The special entries of one tree: each name with what it is.
struct SpecialTree {
  TempTree tree;
  int fifoEnds = -1;  // both ends of the FIFO, held by the test
  int socket = -1;
  std::vector<std::string> names;

  SpecialTree() {
    EXPECT_EQ(::mkfifo(tree.Posix("fifo.dat").c_str(), 0644), 0);
    fifoEnds = ::open(tree.Posix("fifo.dat").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fifoEnds, 0);
    names.push_back("fifo.dat");
    EXPECT_EQ(::symlink(tree.Posix("fifo.dat").c_str(), tree.Posix("fifolink.dat").c_str()), 0);
    names.push_back("fifolink.dat");
    EXPECT_EQ(::symlink("/dev/null", tree.Posix("devlink.dat").c_str()), 0);
    names.push_back("devlink.dat");
    // A device node of its own where the file system allows one (root, no nodev mount).
    if (::mknod(tree.Posix("device.dat").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
      names.push_back("device.dat");
    }
    socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = tree.Posix("socket.dat");
    if (path.size() < sizeof address.sun_path) {
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        names.push_back("socket.dat");
      }
    }
  }
  ~SpecialTree() {
    if (fifoEnds >= 0) ::close(fifoEnds);
    if (socket >= 0) ::close(socket);
  }
};

TEST(SpecialFilesTest, EveryOpenModeRefusesThemWithAccessDenied) {
  SpecialTree special;
  const UINT modes[] = {
      CFile::modeRead,
      CFile::modeRead | CFile::shareDenyNone,
      CFile::modeReadWrite | CFile::shareDenyWrite,
      CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive,
      CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite,
  };
  for (const std::string& name : special.names) {
    for (const UINT mode : modes) {
      CFile file;
      CFileException error;
      EXPECT_FALSE(file.Open(special.tree.Win(name).c_str(), mode, &error)) << name << " " << mode;
      EXPECT_EQ(error.m_lOsError, 5) << name << " " << mode;
      EXPECT_EQ(error.m_cause, CFileException::accessDenied) << name << " " << mode;
      EXPECT_FALSE(file.IsOpen());
    }
  }
}

TEST(SpecialFilesTest, ReplacingStatusAndAttributeCallsRefuseThem) {
  SpecialTree special;
  for (const std::string& name : special.names) {
    const std::string path = special.tree.Win(name);
    dtesk::platform::FileReplacement replacement;
    CFileException error;
    EXPECT_FALSE(replacement.Begin(path.c_str(), &error)) << name;
    EXPECT_EQ(error.m_lOsError, 5) << name;
    CFileStatus status;
    status.m_mtime = CTime(1000000000);
    EXPECT_EQ(ThrownError([&] { CFile::SetStatus(path.c_str(), status); }), 5) << name;
    SetLastError(0);
    EXPECT_EQ(crt::_chmod(path.c_str(), crt::_S_IREAD), -1) << name;
    EXPECT_EQ(GetLastError(), 5u) << name;
  }
  // Refused, not replaced: every entry is still what it was.
  struct stat st {};
  ASSERT_EQ(::lstat(special.tree.Posix("fifo.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
