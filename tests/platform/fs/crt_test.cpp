/*
 * Runs the C run-time file calls on a fresh temporary tree and checks what their callers see: the
 * result, errno, the Windows last error and the state left on disk. Where an error code matters,
 * the call goes through Call, which clears errno and the last error first, so that a value left by
 * an earlier call cannot pass for the new one. Many paths are spelled in another case than the
 * entry has, which tests the case-insensitive lookup along the way. Where Wine keeps fewer
 * attributes, a test branches on RunningUnderWine and states both outcomes.
 */
#include "platform/fs/crt.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "dtesk/drive_map.h"
#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "platform/fs/crt_outcome.h"
#include "platform/fs/errors.h"
#include "support/os.h"
#include "support/temp_tree.h"

namespace {

using dtesk::test::RunningUnderWine;
using dtesk::test::TempTree;

// The C run-time's errno for a Windows code, at the edges of the ranges it maps as one.
TEST(CrtTest, ErrnoOfWindowsCodes) {
  // Codes 19 and 36 both give EACCES, while their neighbours 18 and 37 give ENOENT and EINVAL, so
  // a range that is off by one at either end fails here.
  const struct {
    DWORD code;
    int error;
  } cases[] = {
      {2, ENOENT},      {3, ENOENT},   {18, ENOENT},  {19, EACCES},   {32, EACCES},
      {36, EACCES},     {37, EINVAL},  {80, EEXIST},  {87, EINVAL},   {112, ENOSPC},
      {145, ENOTEMPTY}, {183, EEXIST}, {206, ENOENT}, {1117, EINVAL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dtesk::platform::detail::CrtErrnoFromWindowsError(c.code), c.error) << c.code;
  }
}

// Missing file against missing directory, for every call that can tell them apart.
TEST(CrtTest, FileNotFoundAgainstPathNotFound) {
  TempTree tree;
  tree.MakeDir("dir");
  // The parent of this path exists and only the last part is missing, which gives code 2; in the
  // next path the parent is missing too, which gives 3.
  const std::string file = tree.Win("dir\\none");
  const std::string path = tree.Win("nodir\\none");
  // The directory of the rename target exists, so a failing rename can only be about its source.
  const std::string target = tree.Win("dir\\target");
  const struct {
    const char* call;
    std::function<int(const std::string&)> run;
    // The last error expected for dir\none. It is 3 for _mkdir, whose lambda appends \x: there
    // dir\none is itself the missing parent, so both rounds are a missing path.
    DWORD missingFile;
  } calls[] = {
      {"remove", [](const std::string& p) { return crt::remove(p.c_str()); }, 2},
      {"_rmdir", [](const std::string& p) { return crt::_rmdir(p.c_str()); }, 2},
      {"_chmod", [](const std::string& p) { return crt::_chmod(p.c_str(), crt::_S_IWRITE); }, 2},
      {"_access", [](const std::string& p) { return crt::_access(p.c_str(), 0); }, 2},
      {"_chdir", [](const std::string& p) { return crt::_chdir(p.c_str()); }, 2},
      {"rename", [&](const std::string& p) { return crt::rename(p.c_str(), target.c_str()); }, 2},
      {"_mkdir", [](const std::string& p) { return crt::_mkdir((p + "\\x").c_str()); }, 3},
  };
  for (const auto& c : calls) {
    const Outcome missingFile = Call([&] { return c.run(file); });
    EXPECT_EQ(missingFile.result, -1) << c.call;
    EXPECT_EQ(missingFile.error, ENOENT) << c.call;
    EXPECT_EQ(missingFile.lastError, c.missingFile) << c.call;
    const Outcome missingPath = Call([&] { return c.run(path); });
    // Outcome sets error to 0 when the call succeeds, so expecting ENOENT also proves that the
    // call failed. Since errno is ENOENT in both rounds, only the last error tells them apart.
    EXPECT_EQ(missingPath.error, ENOENT) << c.call;
    EXPECT_EQ(missingPath.lastError, 3u) << c.call;
  }
}

TEST(CrtTest, DirectoriesAndTheirErrors) {
  TempTree tree;
  tree.WriteFile("Full/file");
  EXPECT_EQ(crt::_mkdir(tree.Win("NewDir").c_str()), 0);
  EXPECT_EQ(tree.List(), (std::vector<std::string>{"Full", "NewDir"}));
  // Each of these calls must be refused and leave the tree as it is, so the cases do not depend on
  // their order. The access mode 1 is an invalid argument because only 0, 2, 4 and 6 are accepted,
  // also for a directory that exists.
  const struct {
    const char* what;
    std::function<int()> call;
    int error;
    DWORD lastError;
  } cases[] = {
      {"mkdir existing, other case", [&] { return crt::_mkdir(tree.Win("newdir").c_str()); },
       EEXIST, 183},
      {"mkdir over a file", [&] { return crt::_mkdir(tree.Win("FULL\\FILE").c_str()); }, EEXIST,
       183},
      {"mkdir bad name", [&] { return crt::_mkdir(tree.Win("a<b").c_str()); }, EINVAL, 123},
      {"rmdir not empty", [&] { return crt::_rmdir(tree.Win("full").c_str()); }, ENOTEMPTY, 145},
      {"rmdir a file", [&] { return crt::_rmdir(tree.Win("full\\file").c_str()); }, EINVAL, 267},
      {"chdir to a file", [&] { return crt::_chdir(tree.Win("full\\file").c_str()); }, EINVAL, 267},
      {"remove a directory", [&] { return crt::remove(tree.Win("NewDir").c_str()); }, EACCES, 5},
      {"access bad mode", [&] { return crt::_access(tree.Win("Full").c_str(), 1); }, EINVAL, 87},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Call(c.call);
    EXPECT_EQ(outcome.result, -1) << c.what;
    EXPECT_EQ(outcome.error, c.error) << c.what;
    EXPECT_EQ(outcome.lastError, c.lastError) << c.what;
  }
  // NewDir is still there because remove refused it above; _rmdir is the call that takes
  // directories.
  EXPECT_EQ(crt::_rmdir(tree.Win("NEWDIR").c_str()), 0);
  EXPECT_FALSE(tree.Exists("NewDir"));
}

// Read-only binds every caller: root, who ignores POSIX permissions on Linux, too (the layer
// enforces it itself there).
TEST(CrtTest, ReadOnlyIsEnforcedForEveryone) {
  TempTree tree;
  tree.WriteFile("ro.txt", "keep");
  tree.MakeDir("rodir");
  // Leaving out _S_IWRITE is what makes the file read-only. The stored value then becomes 0x21:
  // archive (0x20) plus read-only (0x01).
  ASSERT_EQ(crt::_chmod(tree.Win("RO.TXT").c_str(), crt::_S_IREAD), 0);
  EXPECT_EQ(tree.Mode("ro.txt") & 0222, 0u);
  EXPECT_EQ(tree.DosAttributeValue("ro.txt"), "0x21");  // the stored bit goes with the mode

  // The _access modes are 2 for writing, 4 for reading and 6 for both, so a read-only file fails 2
  // and passes 4.
  EXPECT_EQ(Call([&] { return crt::_access(tree.Win("ro.txt").c_str(), 2); }).error, EACCES);
  EXPECT_EQ(crt::_access(tree.Win("ro.txt").c_str(), 4), 0);
  EXPECT_EQ(Call([&] { return crt::remove(tree.Win("ro.txt").c_str()); }).lastError, 5u);
  CFile file;
  EXPECT_FALSE(file.Open(tree.Win("ro.txt").c_str(), CFile::modeWrite));
  EXPECT_EQ(tree.ReadFile("ro.txt"), "keep");

  ASSERT_EQ(crt::_chmod(tree.Win("ro.txt").c_str(), crt::_S_IREAD | crt::_S_IWRITE), 0);
  EXPECT_EQ(tree.Mode("ro.txt") & 0200, 0200u);
  EXPECT_EQ(crt::_access(tree.Win("ro.txt").c_str(), 6), 0);
  EXPECT_EQ(crt::remove(tree.Win("ro.txt").c_str()), 0);
  // A mode without write bits alone also makes a file read-only.
  tree.WriteFile("mode.txt", "", 0444);
  EXPECT_EQ(Call([&] { return crt::remove(tree.Win("mode.txt").c_str()); }).error, EACCES);

  // A read-only directory counts as writable for _access, but is not removed.
  ASSERT_EQ(crt::_chmod(tree.Win("rodir").c_str(), crt::_S_IREAD), 0);
  EXPECT_EQ(crt::_access(tree.Win("rodir").c_str(), 2), 0);
  EXPECT_EQ(crt::_access(tree.Win("rodir").c_str(), 6), 0);
  if (RunningUnderWine()) {
    EXPECT_EQ(FoundAttributes(tree.Win("rodir")), crt::_A_SUBDIR)
        << "Wine keeps no read-only attribute on directories, so _rmdir removes this one at once";
  } else {
    EXPECT_EQ(FoundAttributes(tree.Win("rodir")), crt::_A_SUBDIR | crt::_A_RDONLY);
    EXPECT_EQ(Call([&] { return crt::_rmdir(tree.Win("rodir").c_str()); }).lastError, 5u);
    // The read-only bit has to be cleared before the _rmdir below can succeed.
    ASSERT_EQ(crt::_chmod(tree.Win("rodir").c_str(), crt::_S_IWRITE), 0);
  }
  EXPECT_EQ(crt::_rmdir(tree.Win("rodir").c_str()), 0);
  EXPECT_FALSE(tree.Exists("rodir"));
}

TEST(CrtTest, RenameNeverReplaces) {
  TempTree tree;
  tree.WriteFile("old.txt", "old");
  tree.WriteFile("Existing.txt", "existing");
  tree.MakeDir("Dir");
  tree.MakeDir("Other");
  // A plain POSIX rename would replace the existing file without an error, so the layer has to
  // refuse by itself, also when the target differs from the entry only in case.
  const Outcome onto = Call(
      [&] { return crt::rename(tree.Win("old.txt").c_str(), tree.Win("EXISTING.TXT").c_str()); });
  EXPECT_EQ(onto.error, EEXIST);
  EXPECT_EQ(onto.lastError, 183u);
  EXPECT_EQ(tree.ReadFile("Existing.txt"), "existing");
  // Other is empty, and POSIX rename would replace an empty directory as well.
  const Outcome directory =
      Call([&] { return crt::rename(tree.Win("dir").c_str(), tree.Win("other").c_str()); });
  EXPECT_EQ(directory.lastError, 183u);
  // The existing directory is found in any case and keeps its spelling Dir, while the new name is
  // stored as given, New.Txt.
  EXPECT_EQ(crt::rename(tree.Win("OLD.TXT").c_str(), tree.Win("dir\\New.Txt").c_str()), 0);
  EXPECT_EQ(tree.ReadFile("Dir/New.Txt"), "old");
  EXPECT_EQ(crt::rename(tree.Win("DIR").c_str(), tree.Win("Renamed").c_str()), 0);
  EXPECT_EQ(tree.ReadFile("Renamed/New.Txt"), "old");
  // Here the target name finds the source itself, which must not count as an existing entry and
  // fail with 183.
  EXPECT_EQ(crt::rename(tree.Win("renamed").c_str(), tree.Win("RENAMED").c_str()), 0);  // case only
  EXPECT_EQ(tree.List(), (std::vector<std::string>{"Existing.txt", "Other", "RENAMED"}));
}

TEST(CrtTest, ArchiveBitIsSetAgainByAWrite) {
  TempTree tree;
  tree.WriteFile("a.dat", "x");
  CFileStatus status;
  ASSERT_TRUE(CFile::GetStatus(tree.Win("a.dat").c_str(), status));
  // Setting normal clears the archive bit that a new file starts with, so the later check can see
  // the write set it again.
  status.m_attribute = CFile::normal;
  status.m_mtime = CTime(0);
  CFile::SetStatus(tree.Win("a.dat").c_str(), status);
  if (RunningUnderWine()) {
    EXPECT_EQ(FoundAttributes(tree.Win("a.dat")), crt::_A_ARCH)
        << "Wine keeps no archive bit: every file reads as archived";
  } else {
    EXPECT_EQ(FoundAttributes(tree.Win("a.dat")), crt::_A_NORMAL);
  }
  CFile file;
  // Without modeCreate the file is not created anew, so the archive bit must come from the write.
  ASSERT_TRUE(file.Open(tree.Win("a.dat").c_str(), CFile::modeWrite));
  file.Write("y", 1);
  file.Close();
  EXPECT_EQ(FoundAttributes(tree.Win("a.dat")), crt::_A_ARCH);
  EXPECT_EQ(tree.DosAttributeValue("a.dat"), "0x20");
}

// Each name is new, lies in the temporary directory and is reserved by creating its file.
TEST(CrtTest, TemporaryNamesAreUniqueAndReserved) {
  TempTree tree;
  const char* variable = dtesk::test::TemporaryDirectoryVariable();
  const char* previous = std::getenv(variable);
  // The text is copied because changing the variable may invalidate the pointer from getenv.
  // Afterwards previous only tells whether the variable was set at all.
  const std::string saved = previous ? previous : "";
  dtesk::test::SetEnvironment(variable, tree.Posix().c_str());
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    // With no directory passed, the variable set above decides where the name lies. The returned
    // buffer belongs to the caller, so it is copied and then freed.
    char* name = crt::_tempnam(nullptr, "GCFile");
    ASSERT_NE(name, nullptr);
    const std::string windows = name;
    std::free(name);
    EXPECT_EQ(windows.rfind(tree.Win("GCFile"), 0), 0u) << windows;
    // The second member of the insert result is false for a name already in the set, so a repeated
    // name fails here.
    EXPECT_TRUE(names.insert(windows).second) << windows;
    // The part after the last backslash is the file's name within the tree, where the reserving
    // file must already exist.
    EXPECT_TRUE(tree.Exists(windows.substr(windows.rfind('\\') + 1))) << windows;
  }
  // A null value stands for a variable that was not set before, as opposed to one set to an empty
  // text.
  dtesk::test::SetEnvironment(variable, previous ? saved.c_str() : nullptr);
}

}  // namespace
