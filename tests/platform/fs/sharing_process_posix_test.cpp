/*
 * Checks that share modes hold between processes, with this test on one side and a spawned
 * fs_share_probe on the other. Probe passes the program the tree's drive letter and directory,
 * then a command with its path and, for an open, the flags. Two pipes serve as its standard input
 * and output, and its exit code, read through Release, is compared with the expected Windows error
 * or 0. A "hold" probe must have answered "ready" before this side tries the file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dtesk/file.h"
#include "support/temp_tree.h"

extern char** environ;

namespace {

using dtesk::test::TempTree;

// The environment variable, when set and not empty, names the directory above bin. Otherwise the
// path starts from the running executable: /b/tests/t gives /b/tests/../bin/fs_share_probe.
std::string ProbeProgram() {
  const char* bin = std::getenv("DTESK_TEST_BIN_DIR");
  if (bin && *bin) return std::string(bin) + "/bin/fs_share_probe";
  char self[4096];
  // readlink writes no terminator, so the string is built from the length it returns.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir(self, n > 0 ? static_cast<std::size_t>(n) : 0);
  return dir.substr(0, dir.rfind('/')) + "/../bin/fs_share_probe";
}

// A probe process; for "hold", it keeps the file open until Release().
class Probe {
 public:
  Probe(const TempTree& tree, const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {ProbeProgram(), std::string(1, tree.Drive()), tree.Posix()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of `all`, which must stay unchanged until posix_spawn
    // has returned.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int toChild[2], fromChild[2];
    // Close-on-exec leaves the child only the copies made as descriptors 0 and 1. If it inherited
    // the write end of its own input, closing that pipe here would never reach it as end of input.
    EXPECT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    EXPECT_EQ(posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ), 0) << argv[0];
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_input = toChild[1];
    m_output = fromChild[0];
  }
  ~Probe() { Release(); }

  // The parent keeps no write end of this pipe, so a probe that exits without a newline ends the
  // loop instead of blocking it.
  std::string Line() {
    std::string line;
    char c;
    while (::read(m_output, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  // The pipes are closed before the wait, since a holding probe keeps running until its input
  // ends. Setting m_pid to 0 lets a second call, such as the destructor's, return the stored
  // status; a probe ended by a signal gives -1.
  int Release() {
    if (m_input >= 0) ::close(m_input);
    if (m_output >= 0) ::close(m_output);
    m_input = m_output = -1;
    if (m_pid <= 0) return m_status;
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = 0;
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m_status;
  }

 private:
  pid_t m_pid = 0;
  int m_input = -1, m_output = -1;
  int m_status = -1;
};

std::string Flags(UINT flags) { return std::to_string(flags); }

TEST(SharingProcessTest, ExclusiveOpenHereRefusesAnotherProcess) {
  ASSERT_EQ(::access(ProbeProgram().c_str(), X_OK), 0) << ProbeProgram() << " is not built";
  TempTree tree;
  tree.WriteFile("s.dat", "x");
  CFile file;
  ASSERT_TRUE(file.Open(tree.Win("s.dat").c_str(), CFile::modeRead | CFile::shareExclusive));
  // Release waits for the probe to exit, so its attempt falls entirely within the time the file is
  // open here. The other spelling, S.DAT, must meet the same share mode.
  EXPECT_EQ(Probe(tree, {"open", tree.Win("S.DAT"), Flags(CFile::modeRead | CFile::shareDenyNone)})
                .Release(),
            32);
  EXPECT_EQ(Probe(tree, {"remove", tree.Win("s.dat")}).Release(), 32);
  file.Close();
  EXPECT_EQ(Probe(tree, {"open", tree.Win("s.dat"), Flags(CFile::modeRead | CFile::shareDenyNone)})
                .Release(),
            0);
}

TEST(SharingProcessTest, AnotherProcessHoldingTheFileRefusesOpensAndRemoveHere) {
  ASSERT_EQ(::access(ProbeProgram().c_str(), X_OK), 0) << ProbeProgram() << " is not built";
  TempTree tree;
  tree.WriteFile("s.dat", "x");
  Probe holder(tree,
               {"hold", tree.Win("s.dat"), Flags(CFile::modeReadWrite | CFile::shareDenyWrite)});
  ASSERT_EQ(holder.Line(), "ready");
  CFile file;
  CFileException error;
  EXPECT_FALSE(
      file.Open(tree.Win("s.dat").c_str(), CFile::modeWrite | CFile::shareDenyNone, &error));
  EXPECT_EQ(error.m_lOsError, 32);
  EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
  // Reading is allowed by the holder, but shareExclusive would deny the access it already has, so
  // the conflict runs the other way. Reading with shareDenyNone, below, conflicts in neither
  // direction.
  EXPECT_FALSE(
      file.Open(tree.Win("s.dat").c_str(), CFile::modeRead | CFile::shareExclusive, &error));
  EXPECT_TRUE(file.Open(tree.Win("s.dat").c_str(), CFile::modeRead | CFile::shareDenyNone));
  file.Close();
  try {
    CFile::Remove(tree.Win("s.dat").c_str());
    ADD_FAILURE() << "removed while open elsewhere";
  } catch (CFileException* e) {
    // The exception is caught by pointer, so the handler has to free it with Delete.
    EXPECT_EQ(e->m_lOsError, 32);
    e->Delete();
  }
  // The probe has exited once this returns, so its hold on the file is gone before the second
  // Remove.
  EXPECT_EQ(holder.Release(), 0);
  CFile::Remove(tree.Win("s.dat").c_str());
  EXPECT_FALSE(tree.Exists("s.dat"));
}

}  // namespace
