#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dtesk/drive_map.h"
#include "engine/test_handler.h"
#include "platform/fs/fault_injection.h"
#include "support/temp_tree.h"

namespace dtesk::test {
namespace {

using Names = std::vector<std::string>;

// A project: a required database, a file named after the project, a scratch file that is never
// copied, a required level "\Res" with a nested "\Deep", and an optional level "\Kuz".
const S_PrjFileWild kWildcards[] = {
    {nullptr, "ProjectDB.mdb", 0, 0, 1},
    {nullptr, ".cfg", 1, 0, 0},
    {nullptr, "scratch.tmp", 0, 1, 0},
    {"\\Res", "", 0, 0, 1},
    {nullptr, "*.vuf", 0, 0, 0},
    {"\\Deep", "", 0, 0, 0},
    {nullptr, "*.*", 0, 0, 0},
    {"\\Deep", ";", 0, 0, 0},
    {"\\Res", ";", 0, 0, 0},
    {"\\Kuz", "", 0, 0, 0},
    {nullptr, "*.kuz", 0, 0, 1},
    {"\\Kuz", ";", 0, 0, 0},
    {nullptr, nullptr, 0, 0, 0},
};

class ProjectDirs : public ::testing::Test {
 protected:
  void MakeProject(const std::string& dir, bool withKuz = true) {
    tree.WriteFile(dir + "/ProjectDB.mdb", "db");
    tree.WriteFile(dir + "/" + dir.substr(dir.rfind('/') + 1) + ".cfg", "cfg");
    tree.WriteFile(dir + "/scratch.tmp", "tmp");
    tree.WriteFile(dir + "/Res/param.vuf", "vuf");
    tree.WriteFile(dir + "/Res/Deep/any.bin", "bin");
    if (withKuz) tree.WriteFile(dir + "/Kuz/a.kuz", "kuz");
  }

  int Clear(const std::string& dir, LONG scope, LONG depth) {
    CString path(tree.Win(dir));
    const S_PrjFileWild* walk = kWildcards;
    return handler.ClearProjectDir(&path, scope, depth, &walk);
  }
  int DeleteDir(const std::string& dir, LONG scope, LONG depth) {
    CString path(tree.Win(dir));
    const S_PrjFileWild* walk = kWildcards;
    return handler.DeleteProjectDir(&path, scope, depth, &walk);
  }
  int Copy(const std::string& from, const std::string& to, LONG scope, LONG depth) {
    CString source(tree.Win(from));
    CString target(tree.Win(to));
    const S_PrjFileWild* walk = kWildcards;
    return handler.CopyProjectDir(&source, &target, scope, depth, &walk);
  }

  TempTree tree;
  TestHandler handler;
};

TEST_F(ProjectDirs, DeleteAlongTheTableKeepsWhatItDoesNotList) {
  MakeProject("WORK/PRJ");
  tree.WriteFile("WORK/PRJ/Res/mine.txt", "not listed");
  EXPECT_TRUE(DeleteDir("WORK/PRJ", 3, 5));
  EXPECT_EQ(tree.List("WORK/PRJ"), Names{"Res"});
  EXPECT_EQ(tree.List("WORK/PRJ/Res"), Names{"mine.txt"});
}

TEST_F(ProjectDirs, DeleteAlongTheTableRemovesAFullyListedProject) {
  MakeProject("WORK/PRJ");
  tree.Chmod("WORK/PRJ/Res/param.vuf", 0444);
  EXPECT_TRUE(DeleteDir("WORK/PRJ", 3, 5));
  EXPECT_FALSE(tree.Exists("WORK/PRJ"));
}

TEST_F(ProjectDirs, ClearWithTooSmallADepthStopsInsideTheLevel) {
  MakeProject("WORK/PRJ");
  EXPECT_TRUE(Clear("WORK/PRJ", 3, 2));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 262u);
  EXPECT_TRUE(tree.Exists("WORK/PRJ/Res/Deep/any.bin"));
  EXPECT_FALSE(tree.Exists("WORK/PRJ/Res/param.vuf"));
  EXPECT_FALSE(tree.Exists("WORK/PRJ/Kuz"));
  EXPECT_FALSE(tree.Exists("WORK/PRJ/ProjectDB.mdb"));
}

TEST_F(ProjectDirs, ClearScopesOfADirectory) {
  tree.WriteFile("D/a.txt");
  tree.WriteFile("D/b.dat", "", 0444);
  tree.WriteFile("D/sub/c.txt");
  CString dir(tree.Win("D"));
  EXPECT_TRUE(handler.ClearDir_File(&dir, 3, "*.txt", 1));
  EXPECT_EQ(tree.List("D"), (Names{"b.dat", "sub"}));
  EXPECT_TRUE(handler.ClearDir_File(&dir, 2, "", 1));
  EXPECT_EQ(tree.List("D"), Names{"sub"});
  EXPECT_TRUE(tree.Exists("D/sub/c.txt"));
  EXPECT_FALSE(handler.ClearDir_File(&dir, 1, "", 1)) << "the subdirectory needs a second level";
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 262u);
  EXPECT_TRUE(handler.ClearDir_File(&dir, 1, "", 2));
  EXPECT_TRUE(tree.List("D").empty());
}

// 表 is 95 5C in the code page (E8 A1 A8 on disk): a directory whose name ends in it must keep a
// separator before every name joined to it. The siblings "SUB表a.cuv" and "SUB表deep" are what a
// lost separator would name instead.
TEST_F(ProjectDirs, WholeTreeWalksStayInsideADirectoryEndingInATrailBackslash) {
  const std::string onDisk = "S/SUB\xE8\xA1\xA8";
  const std::string windows = tree.Win("S/SUB\x95\x5C");
  tree.WriteFile(onDisk + "/a.cuv", "a");
  tree.WriteFile(onDisk + "/deep/b.cuv", "b");
  tree.WriteFile(onDisk + "a.cuv", "sibling file");
  tree.WriteFile(onDisk + "deep/keep.cuv", "sibling directory");
  const auto siblingsUntouched = [&] {
    EXPECT_EQ(tree.ReadFile(onDisk + "a.cuv"), "sibling file");
    EXPECT_EQ(tree.ReadFile(onDisk + "deep/keep.cuv"), "sibling directory");
  };
  const S_PrjFileWild* walk = kWildcards;

  CString source(windows.c_str());
  CString target(tree.Win("T/COPY\x95\x5C").c_str());
  tree.MakeDir("T/COPY\xE8\xA1\xA8");
  EXPECT_TRUE(handler.CopyProjectDir(&source, &target, 1, 3, &walk));
  EXPECT_EQ(tree.ReadFile("T/COPY\xE8\xA1\xA8/a.cuv"), "a");
  EXPECT_EQ(tree.ReadFile("T/COPY\xE8\xA1\xA8/deep/b.cuv"), "b");
  EXPECT_EQ(tree.List("T"), Names{"COPY\xE8\xA1\xA8"});

  CString cleared(windows.c_str());
  EXPECT_TRUE(handler.ClearProjectDir(&cleared, 1, 3, &walk));
  EXPECT_TRUE(tree.List(onDisk).empty());
  siblingsUntouched();

  tree.WriteFile(onDisk + "/deep/b.cuv", "b");
  CString deleted(windows.c_str());
  EXPECT_TRUE(handler.DeleteProjectDir(&deleted, 1, 3, &walk));
  EXPECT_FALSE(tree.Exists(onDisk));
  siblingsUntouched();
}

TEST_F(ProjectDirs, ClearsNeverFollowADirectoryLink) {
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

TEST_F(ProjectDirs, CopyAlongTheTableRenamesTheProjectFileAndDropsAMissingOptionalLevel) {
  MakeProject("WORK/OLD", false);
  tree.MakeDir("WORK/NEW");
  EXPECT_TRUE(Copy("WORK/OLD", "WORK/NEW", 3, 5));
  EXPECT_EQ(tree.List("WORK/NEW"), (Names{"NEW.cfg", "ProjectDB.mdb", "Res"}));
  EXPECT_EQ(tree.ReadFile("WORK/NEW/NEW.cfg"), "cfg");
  EXPECT_EQ(tree.ReadFile("WORK/NEW/Res/Deep/any.bin"), "bin");
}

TEST_F(ProjectDirs, CopyWithoutARequiredFileFailsWith261) {
  MakeProject("WORK/OLD");
  ::unlink(tree.Posix("WORK/OLD/ProjectDB.mdb").c_str());
  tree.MakeDir("WORK/NEW");
  EXPECT_FALSE(Copy("WORK/OLD", "WORK/NEW", 3, 5));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 261u);
}

TEST_F(ProjectDirs, CopyWholeTreeAndItsDepth) {
  MakeProject("WORK/OLD");
  tree.MakeDir("WORK/NEW");
  EXPECT_TRUE(Copy("WORK/OLD", "WORK/NEW", 1, 3));
  EXPECT_EQ(tree.ReadFile("WORK/NEW/Res/Deep/any.bin"), "bin");
  EXPECT_EQ(tree.ReadFile("WORK/NEW/scratch.tmp"), "tmp");
  tree.MakeDir("WORK/SHALLOW");
  EXPECT_FALSE(Copy("WORK/OLD", "WORK/SHALLOW", 1, 2));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 262u);
}

TEST_F(ProjectDirs, CopyFileKeepsStatusAndOverwritesReadOnlyTargets) {
  tree.WriteFile("A/f.txt", "new", 0444);
  tree.WriteFile("B/f.txt", "old", 0444);
  CString source(tree.Win("A/f.txt"));
  CString target(tree.Win("B"));
  EXPECT_TRUE(handler.CopyFileA(&source, &target));
  EXPECT_EQ(tree.ReadFile("B/f.txt"), "new");
  EXPECT_EQ(tree.Mode("B/f.txt") & 0222, 0u) << "the source's read-only attribute is copied";

  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, tree.Posix("A/f.txt").c_str(), times, 0), 0);
  EXPECT_TRUE(handler.CopyFileA(&source, &target));
  struct stat copied {};
  ASSERT_EQ(::stat(tree.Posix("B/f.txt").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mtime, 1000000000) << "the source's modification time is copied";
}

TEST_F(ProjectDirs, CopyReplacesALinkInTheTargetInsteadOfWritingThroughIt) {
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

TEST_F(ProjectDirs, CopyOntoItselfIsRefusedAndChangesNothing) {
  tree.WriteFile("A/f.txt", "data", 0444);
  CString source(tree.Win("A/f.txt"));
  CString sameDirectory(tree.Win("a"));
  EXPECT_FALSE(handler.CopyFileA(&source, &sameDirectory));
  EXPECT_EQ(handler.LastFailure().osError, 32);
  EXPECT_EQ(handler.LastFailure().cause, CFileException::sharingViolation);
  EXPECT_EQ(tree.ReadFile("A/f.txt"), "data");
  EXPECT_EQ(tree.Mode("A/f.txt") & 0222, 0u);
  CString dir(tree.Win("A"));
  EXPECT_FALSE(handler.CopyDir_File(&dir, &dir, 2, "", 1, 0));
  EXPECT_EQ(tree.ReadFile("A/f.txt"), "data");
}

TEST_F(ProjectDirs, AFailedCloseOfTheCopyIsAFailure) {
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

TEST_F(ProjectDirs, CreateMakesEveryMissingLevelAndHandsTheFullPathBack) {
  tree.MakeDir("WORK");
  CString path(tree.Win("WORK/A/B"));
  CString name("PRJ");
  EXPECT_TRUE(handler.CreateProjectDir(&path, &name, 2, nullptr));
  EXPECT_EQ(path, CString(tree.Win("WORK/A/B/PRJ")));
  EXPECT_TRUE(tree.Exists("WORK/A/B/PRJ"));
  CString again(tree.Win("WORK/A/B/PRJ"));
  CString noName;
  EXPECT_TRUE(handler.CreateProjectDir(&again, &noName, 2, nullptr));
  EXPECT_EQ(again, CString(tree.Win("WORK/A/B/PRJ")));
}

TEST_F(ProjectDirs, CreateFailsWith1039WhenALevelCannotBeMade) {
  tree.WriteFile("WORK/file");
  CString path(tree.Win("WORK/file/PRJ"));
  CString noName;
  EXPECT_FALSE(handler.CreateProjectDir(&path, &noName, 2, nullptr));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 1039u);
}

TEST_F(ProjectDirs, RenameReplacesOnlyTheLastComponent) {
  // 国 (8D 91) ends in a byte of the lead range; 表 (95 5C) ends in a backslash byte.
  struct Case {
    std::string parent;  // on disk (UTF-8) and in the code page
    std::string parentCp;
    std::string old;
    std::string oldCp;
    std::string separator;
  };
  const Case cases[] = {
      {"WORK/国", "WORK/\x8D\x91", "OLD", "OLD", "\\"},
      {"WORK", "WORK", "ABC表", "ABC\x95\x5C", "\\"},
      {"WORK", "WORK", "OLD", "OLD", "/"},
  };
  for (const Case& c : cases) {
    tree.MakeDir(c.parent + "/" + c.old);
    std::string windows = tree.Win(c.parentCp);
    CString path((windows + c.separator + c.oldCp).c_str());
    CString newName("NEW");
    EXPECT_TRUE(handler.RenameProjectDir(&path, &newName, 0)) << c.oldCp;
    EXPECT_TRUE(tree.Exists(c.parent + "/NEW")) << c.oldCp;
    EXPECT_FALSE(tree.Exists(c.parent + "/" + c.old)) << c.oldCp;
    ::rmdir(tree.Posix(c.parent + "/NEW").c_str());
  }
}

TEST_F(ProjectDirs, RenameRefusesANameThatWouldMoveTheProject) {
  tree.MakeDir("WORK/OLD");
  CString path(tree.Win("WORK/OLD"));
  for (const char* bad : {"..\\NEW", "a/b", "T:NEW", ".", "..", ""}) {
    CString newName(bad);
    EXPECT_FALSE(handler.RenameProjectDir(&path, &newName, 0)) << bad;
    EXPECT_EQ(handler.LastFailure().osError, 123) << bad;
    EXPECT_EQ(handler.LastFailure().fileName, bad);
  }
  EXPECT_EQ(tree.List("WORK"), Names{"OLD"});
}

// Every spelling of the scratch drive's root, as the project of each directory operation: refused
// with OS error 5 and the path as file name, and the drive's content is left as it was.
TEST_F(ProjectDirs, ADriveRootIsRefusedByEveryDirectoryOperation) {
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
TEST_F(ProjectDirs, ADriveMappedToTheFileSystemRootIsRefused) {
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
