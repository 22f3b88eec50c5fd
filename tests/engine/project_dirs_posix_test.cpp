// Project directories on Linux: directory links met by the walks, a failure injected into the
// copy's close, and drive roots of the drive map.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dtesk/drive_map.h"
#include "engine/project_dirs_fixture.h"
#include "platform/fs/fault_injection.h"

namespace dtesk::test {
namespace {

// A suite of its own: the fixture of project_dirs_fixture.h is a type of each file that includes
// it.
class ProjectDirsOnLinux : public ProjectDirs {};

TEST_F(ProjectDirsOnLinux, ClearsNeverFollowADirectoryLink) {
  tree.WriteFile("OUTSIDE/keep.vuf", "keep");
  tree.WriteFile("OUTSIDE/ro.txt", "ro", 0444);
  tree.MakeDir("D");
  ASSERT_EQ(::symlink(tree.Posix("OUTSIDE").c_str(), tree.Posix("D/link").c_str()), 0);
  ASSERT_EQ(::symlink(tree.Posix("OUTSIDE/ro.txt").c_str(), tree.Posix("D/ro.txt").c_str()), 0);
  CString dir(tree.Win("D"));
  EXPECT_TRUE(handler.ClearDir_File(&dir, 1, "", 5));
  EXPECT_TRUE(tree.List("D").empty()) << "both links are removed as entries";
  EXPECT_EQ(tree.List("OUTSIDE"), (Names{"keep.vuf", "ro.txt"}));
  EXPECT_EQ(tree.Mode("OUTSIDE/ro.txt") & 0222, 0u) << "the link's target stays read-only";

  // A level of the table that is a link is not entered.
  tree.WriteFile("PRJ/ProjectDB.mdb");
  ASSERT_EQ(::symlink(tree.Posix("OUTSIDE").c_str(), tree.Posix("PRJ/Res").c_str()), 0);
  EXPECT_TRUE(Clear("PRJ", 3, 5));
  EXPECT_EQ(tree.List("OUTSIDE"), (Names{"keep.vuf", "ro.txt"}));
  EXPECT_FALSE(tree.Exists("PRJ/ProjectDB.mdb"));

  // A project directory that is a link is deleted as the link alone.
  ASSERT_EQ(::symlink(tree.Posix("OUTSIDE").c_str(), tree.Posix("LINKED").c_str()), 0);
  EXPECT_TRUE(DeleteDir("LINKED", 1, 5));
  EXPECT_FALSE(tree.Exists("LINKED"));
  EXPECT_EQ(tree.List("OUTSIDE"), (Names{"keep.vuf", "ro.txt"}));
}

TEST_F(ProjectDirsOnLinux, CopyReplacesALinkInTheTargetInsteadOfWritingThroughIt) {
  tree.WriteFile("SRC/a.txt", "new content");
  tree.WriteFile("SRC/b.txt", "other");
  tree.WriteFile("OUT/victim.txt", "victim", 0444);
  tree.MakeDir("OUT/dir");
  tree.MakeDir("DST");
  ASSERT_EQ(::symlink(tree.Posix("OUT/victim.txt").c_str(), tree.Posix("DST/a.txt").c_str()), 0);
  ASSERT_EQ(::symlink(tree.Posix("OUT/dir").c_str(), tree.Posix("DST/b.txt").c_str()), 0);
  for (const char* name : {"SRC/a.txt", "SRC/b.txt"}) {
    CString source(tree.Win(name));
    CString target(tree.Win("DST"));
    EXPECT_TRUE(handler.CopyFileA(&source, &target)) << name;
  }
  EXPECT_EQ(tree.ReadFile("DST/a.txt"), "new content");
  EXPECT_EQ(tree.ReadFile("DST/b.txt"), "other");
  EXPECT_EQ(tree.ReadFile("OUT/victim.txt"), "victim");
  EXPECT_EQ(tree.Mode("OUT/victim.txt") & 0222, 0u);
  EXPECT_TRUE(tree.List("OUT/dir").empty());

  // Nor through a link that stands where a copied level or subdirectory goes.
  MakeProject("WORK/OLD");
  tree.MakeDir("WORK/NEW");
  ASSERT_EQ(::symlink(tree.Posix("OUT/dir").c_str(), tree.Posix("WORK/NEW/Res").c_str()), 0);
  EXPECT_TRUE(Copy("WORK/OLD", "WORK/NEW", 3, 5));
  EXPECT_EQ(tree.ReadFile("WORK/NEW/Res/param.vuf"), "vuf");
  tree.MakeDir("WORK/TREE");
  ASSERT_EQ(::symlink(tree.Posix("OUT/dir").c_str(), tree.Posix("WORK/TREE/Kuz").c_str()), 0);
  EXPECT_TRUE(Copy("WORK/OLD", "WORK/TREE", 1, 5));
  EXPECT_EQ(tree.ReadFile("WORK/TREE/Kuz/a.kuz"), "kuz");
  EXPECT_TRUE(tree.List("OUT/dir").empty());
}

TEST_F(ProjectDirsOnLinux, AFailedCloseOfTheCopyIsAFailure) {
  tree.WriteFile("A/f.txt", "data");
  tree.MakeDir("B");
  CString source(tree.Win("A/f.txt"));
  CString target(tree.Win("B"));
  const CString copyPath(tree.Win("B/f.txt"));
  // Fail each close of a copy in turn: the one that closes the copy must fail the operation.
  bool copyCloseFailed = false;
  for (int nth = 1;; ++nth) {
    ::unlink(tree.Posix("B/f.txt").c_str());
    handler.ResetError();
    dtesk::platform::ScopedFault fault(dtesk::platform::FaultKind::close, nth, EIO);
    const int result = handler.CopyFileA(&source, &target);
    if (!fault.Fired()) break;
    const VEZTeskFailure& failure = handler.LastFailure();
    if (!result && failure.fileName == copyPath && failure.osError == 1117) {
      copyCloseFailed = true;
      EXPECT_EQ(failure.kind, 0);
    }
  }
  EXPECT_TRUE(copyCloseFailed);
}

// Every spelling of the scratch drive's root, as the project of each directory operation: refused
// with OS error 5 and the path as file name, and the drive's content is left as it was.
TEST_F(ProjectDirsOnLinux, ADriveRootIsRefusedByEveryDirectoryOperation) {
  MakeProject("WORK/PRJ");
  tree.WriteFile("loose.txt", "no project's file", 0444);
  tree.MakeDir("EMPTY");
  const Names top{"EMPTY", "WORK", "loose.txt"};
  const S_PrjFileWild* const table = kWildcards;
  const auto refused = [&](const char* what, const CString& root, int result) {
    const VEZTeskFailure& failure = handler.LastFailure();
    EXPECT_FALSE(result) << what << " " << root.GetString();
    EXPECT_EQ(failure.type, VEZTeskErrorHandler::fileError) << what << " " << root.GetString();
    EXPECT_EQ(failure.osError, 5) << what << " " << root.GetString();
    EXPECT_EQ(failure.cause, CFileException::accessDenied) << what;
    EXPECT_EQ(failure.kind, 0) << what;
    EXPECT_EQ(failure.fileName, root) << what;
    EXPECT_EQ(tree.List(), top) << what << " " << root.GetString();
    EXPECT_EQ(tree.List("WORK/PRJ/Res"), (Names{"Deep", "param.vuf"})) << what;
    EXPECT_EQ(tree.Mode("loose.txt") & 0222, 0u) << what;
    handler.ResetError();
  };
  for (const char* spelling :
       {"T:\\", "T:", "T:\\.", "T:\\..\\", "t:/", "T:\\WORK\\..", "T:\\EMPTY\\..\\."}) {
    for (LONG scope : {1, 2, 3}) {
      CString path(spelling);
      const S_PrjFileWild* walk = table;
      refused("clear", path, handler.ClearProjectDir(&path, scope, 16, &walk));
      walk = table;
      refused("delete", path, handler.DeleteProjectDir(&path, scope, 16, &walk));
      CString source(tree.Win("WORK/PRJ"));
      walk = table;
      refused("copy", path, handler.CopyProjectDir(&source, &path, scope, 16, &walk));
    }
    CString path(spelling);
    CString newName("NEW");
    refused("rename", path, handler.RenameProjectDir(&path, &newName, 0));
  }
}

// A drive mapped to the file system root is a root as well. Only calls that would touch nothing
// even without the guard are made here: a clear along an empty table, and a copy of an empty
// directory.
TEST_F(ProjectDirsOnLinux, ADriveMappedToTheFileSystemRootIsRefused) {
  tree.MakeDir("EMPTY");
  ASSERT_TRUE(dtesk::platform::MapDrive('U', "/"));
  const S_PrjFileWild noRecords[] = {{nullptr, nullptr, 0, 0, 0}};
  for (const char* spelling : {"U:\\", "U:", "U:\\tmp\\.."}) {
    CString path(spelling);
    const S_PrjFileWild* walk = noRecords;
    EXPECT_FALSE(handler.ClearProjectDir(&path, 3, 16, &walk)) << spelling;
    EXPECT_EQ(handler.LastFailure().osError, 5) << spelling;
    EXPECT_EQ(handler.LastFailure().fileName, path) << spelling;
    handler.ResetError();
    CString source(tree.Win("EMPTY"));
    walk = noRecords;
    EXPECT_FALSE(handler.CopyProjectDir(&source, &path, 2, 16, &walk)) << spelling;
    EXPECT_EQ(handler.LastFailure().osError, 5) << spelling;
    handler.ResetError();
  }
  dtesk::platform::UnmapDrive('U');
  // A directory inside a drive is worked on as before.
  CString inside(tree.Win("EMPTY"));
  const S_PrjFileWild* walk = noRecords;
  EXPECT_TRUE(handler.ClearProjectDir(&inside, 1, 16, &walk));
}

}  // namespace
}  // namespace dtesk::test
