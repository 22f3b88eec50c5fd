#include "platform/fs/fault_injection.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cerrno>
#include <functional>
#include <string>

#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "platform/fs/crt.h"
#include "platform/fs/file_find.h"
#include "platform/fs/file_ops.h"
#include "support/temp_tree.h"

namespace {

using dtesk::platform::FaultKind;
using dtesk::platform::ScopedFault;
using dtesk::test::TempTree;

int OpenDescriptors() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (::readdir(dir)) ++count;
  ::closedir(dir);
  return count;
}

// The Windows error a call reports: its CFileException, its FALSE with the last error, or its -1.
DWORD ErrorOf(const std::function<void()>& call) {
  SetLastError(0);
  try {
    call();
  } catch (CFileException* e) {
    const auto error = static_cast<DWORD>(e->m_lOsError);
    e->Delete();
    return error;
  }
  return GetLastError();
}

// Keeps the last error of a failed call; clears it on success.
void ExpectOk(BOOL ok) {
  if (ok) SetLastError(0);
}

TEST(FaultInjectionTest, EveryKindReachesItsCaller) {
  TempTree tree;
  tree.WriteFile("f.txt", "content");
  tree.WriteFile("locked.txt", "content");
  tree.MakeDir("d");
  tree.MakeDir("empty");
  const std::string file = tree.Win("f.txt");
  CFile open;
  const struct {
    FaultKind kind;
    int error;
    DWORD expected;
    std::function<void()> call;
  } cases[] = {
      {FaultKind::open, EMFILE, 4, [&] { ExpectOk(CFile().Open(file.c_str(), CFile::modeRead)); }},
      // A medium mounted read-only refuses the open for writing as write-protected.
      {FaultKind::open, EROFS, 19, [&] { ExpectOk(CFile().Open(file.c_str(), CFile::modeWrite)); }},
      // A link that leads round in a circle cannot be resolved.
      {FaultKind::open, ELOOP, 1921,
       [&] { ExpectOk(CFile().Open(file.c_str(), CFile::modeRead)); }},
      {FaultKind::read, EIO, 1117,
       [&] {
         char b[4];
         open.Read(b, 4);
       }},
      {FaultKind::write, ENOSPC, 112, [&] { open.Write("x", 1); }},
      {FaultKind::write, EDQUOT, 112, [&] { open.Write("x", 1); }},  // the user's quota is the disk
      {FaultKind::flush, EIO, 1117, [&] { open.Flush(); }},
      {FaultKind::stat, EIO, 1117, [&] { open.GetLength(); }},
      {FaultKind::readdir, EIO, 1117,
       [&] { ExpectOk(CFileFind().FindFile(tree.Win("d\\*").c_str())); }},
      {FaultKind::mkdir, ENOSPC, 112, [&] { crt::_mkdir(tree.Win("new").c_str()); }},
      // Made by another process after the name was found free.
      {FaultKind::mkdir, EEXIST, 183, [&] { crt::_mkdir(tree.Win("new").c_str()); }},
      // A file system with a shorter limit on names than the code page's length checks.
      {FaultKind::mkdir, ENAMETOOLONG, 206, [&] { crt::_mkdir(tree.Win("new").c_str()); }},
      {FaultKind::rmdir, EBUSY, 32, [&] { crt::_rmdir(tree.Win("empty").c_str()); }},
      // Removed by another process after it was found: the file, not the path, is missing.
      {FaultKind::rmdir, ENOENT, 2, [&] { crt::_rmdir(tree.Win("empty").c_str()); }},
      {FaultKind::unlink, EIO, 1117, [&] { CFile::Remove(file.c_str()); }},
      {FaultKind::rename, EXDEV, 17,
       [&] { CFile::Rename(file.c_str(), tree.Win("g.txt").c_str()); }},
      {FaultKind::utimes, EPERM, 5,
       [&] {
         CFileStatus status;
         CFile::GetStatus(file.c_str(), status);
         status.m_mtime = CTime(1000000000);
         CFile::SetStatus(file.c_str(), status);
       }},
      {FaultKind::chmod, EPERM, 5, [&] { crt::_chmod(file.c_str(), crt::_S_IREAD); }},
      {FaultKind::xattr, EIO, 1117, [&] { crt::_access(file.c_str(), 2); }},
      {FaultKind::lock, ENOLCK, 1117,
       [&] { ExpectOk(CFile().Open(file.c_str(), CFile::modeRead)); }},
      {FaultKind::close, EIO, 1117, [&] { open.Close(); }},
  };
  // The cache's own descriptors (its change queue, the poll a thread that keeps finding the queue
  // empty arms on it) exist from here on.
  for (int i = 0; i < 2000; ++i) CFileFind().FindFile(tree.Win("d\\*").c_str());
  ASSERT_TRUE(
      open.Open(tree.Win("locked.txt").c_str(), CFile::modeReadWrite | CFile::shareDenyNone));
  const int descriptors = OpenDescriptors();
  for (const auto& c : cases) {
    ScopedFault fault(c.kind, 1, c.error);
    EXPECT_EQ(ErrorOf(c.call), c.expected) << static_cast<int>(c.kind);
    EXPECT_TRUE(fault.Fired()) << static_cast<int>(c.kind);
  }
  EXPECT_FALSE(open.IsOpen());  // a failed close closes all the same
  EXPECT_EQ(OpenDescriptors(), descriptors - 1);
  EXPECT_EQ(tree.ReadFile("f.txt"), "content");
  EXPECT_TRUE(tree.Exists("empty"));
  // The stored read-only bit went before the mode change that failed: the file is read-only.
  EXPECT_EQ(crt::_access(file.c_str(), 2), -1);
}

TEST(FaultInjectionTest, LinkOfTheRenameFallbackReachesItsCaller) {
  TempTree tree;
  tree.WriteFile("a.txt", "a");
  {
    // The file system refuses RENAME_NOREPLACE: the file is linked under the new name instead.
    ScopedFault refused(FaultKind::rename, 1, EINVAL);
    ScopedFault link(FaultKind::link, 1, EMLINK);
    EXPECT_EQ(ErrorOf([&] { CFile::Rename(tree.Win("a.txt").c_str(), tree.Win("b.txt").c_str()); }),
              1117u);
  }
  EXPECT_EQ(tree.List(), std::vector<std::string>{"a.txt"});
  CFile::Rename(tree.Win("a.txt").c_str(), tree.Win("b.txt").c_str());  // the fallback itself works
  EXPECT_EQ(tree.List(), std::vector<std::string>{"b.txt"});
  dtesk::platform::detail::ForgetRenameFallbacks();
}

TEST(FaultInjectionTest, CountsCallsAndFailsOnlyTheNth) {
  TempTree tree;
  tree.WriteFile("f.txt", "abcdef");
  CFile file;
  ASSERT_TRUE(file.Open(tree.Win("f.txt").c_str(), CFile::modeRead));
  ScopedFault fault(FaultKind::read, 3, EIO);
  char b[2];
  EXPECT_EQ(file.Read(b, 2), 2u);
  EXPECT_EQ(file.Read(b, 2), 2u);
  EXPECT_EQ(ErrorOf([&] { file.Read(b, 2); }), 1117u);
  EXPECT_EQ(file.Read(b, 2), 2u);
  EXPECT_EQ(fault.Calls(), 4);
}

}  // namespace
