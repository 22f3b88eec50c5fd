/*
 * These tests run the handler's directory operations (create, copy, clear, delete and rename) on a
 * scratch tree and check both the result on disk and the error the handler keeps. Setup and checks
 * use on-disk names, while the handler gets the same places through tree.Win. In the project
 * calls, the first number picks the walk, 3 along the table and 1 over the whole tree, and the
 * second is how many levels it may go down. The project directory itself counts as level one.
 * Success and the error code are separate results, so several tests check both.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/project_dirs_fixture.h"

namespace dtesk::test {
namespace {

TEST_F(ProjectDirs, DeleteAlongTheTableKeepsWhatItDoesNotList) {
  MakeProject("WORK/PRJ");
  tree.WriteFile("WORK/PRJ/Res/mine.txt", "not listed");
  // The call returns TRUE although something stays behind: mine.txt survives, and with it Res,
  // which is not empty. Everything else in the project goes.
  EXPECT_TRUE(DeleteDir("WORK/PRJ", 3, 5));
  EXPECT_EQ(tree.List("WORK/PRJ"), Names{"Res"});
  EXPECT_EQ(tree.List("WORK/PRJ/Res"), Names{"mine.txt"});
}

TEST_F(ProjectDirs, DeleteAlongTheTableRemovesAFullyListedProject) {
  MakeProject("WORK/PRJ");
  // The read-only mode makes sure the delete does not stop at a write-protected file.
  tree.Chmod("WORK/PRJ/Res/param.vuf", 0444);
  EXPECT_TRUE(DeleteDir("WORK/PRJ", 3, 5));
  EXPECT_FALSE(tree.Exists("WORK/PRJ"));
}

TEST_F(ProjectDirs, ClearWithTooSmallADepthStopsInsideTheLevel) {
  MakeProject("WORK/PRJ");
  // PRJ is level 1, Res level 2 and Deep level 3, so depth 2 clears the files in Res but never
  // enters Deep. The return value stays TRUE, and only code 262 tells that the walk was cut short.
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
  // Scope 3 takes only names matching the pattern, and only in D itself: sub/c.txt matches too but
  // is still there below.
  EXPECT_TRUE(handler.ClearDir_File(&dir, 3, "*.txt", 1));
  EXPECT_EQ(tree.List("D"), (Names{"b.dat", "sub"}));
  // Scope 2 takes the files of D whatever their names, the read-only b.dat included, and leaves
  // subdirectories alone.
  EXPECT_TRUE(handler.ClearDir_File(&dir, 2, "", 1));
  EXPECT_EQ(tree.List("D"), Names{"sub"});
  EXPECT_TRUE(tree.Exists("D/sub/c.txt"));
  EXPECT_FALSE(handler.ClearDir_File(&dir, 1, "", 1)) << "the subdirectory needs a second level";
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 262u);
  // Scope 1 also goes into subdirectories. D and sub make two levels, so depth 2 is the smallest
  // that succeeds.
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
  // A separator lost on the target side would put COPY表a.cuv or COPY表deep directly into T, so T
  // must hold a single entry.
  EXPECT_EQ(tree.List("T"), Names{"COPY\xE8\xA1\xA8"});

  CString cleared(windows.c_str());
  EXPECT_TRUE(handler.ClearProjectDir(&cleared, 1, 3, &walk));
  EXPECT_TRUE(tree.List(onDisk).empty());
  siblingsUntouched();

  // The clear has emptied the directory, so a nested file is put back to give the delete a level
  // to go down.
  tree.WriteFile(onDisk + "/deep/b.cuv", "b");
  CString deleted(windows.c_str());
  EXPECT_TRUE(handler.DeleteProjectDir(&deleted, 1, 3, &walk));
  EXPECT_FALSE(tree.Exists(onDisk));
  siblingsUntouched();
}

TEST_F(ProjectDirs, CopyAlongTheTableRenamesTheProjectFileAndDropsAMissingOptionalLevel) {
  MakeProject("WORK/OLD", false);
  tree.MakeDir("WORK/NEW");
  EXPECT_TRUE(Copy("WORK/OLD", "WORK/NEW", 3, 5));
  // The configuration file takes the name of the target directory, and its content is copied
  // unchanged. Kuz is absent from the result, yet the copy succeeds.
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
  // Depth 2 cannot reach Res/Deep. Unlike the clear along the table, which returns TRUE with the
  // same code 262, this copy fails.
  EXPECT_FALSE(Copy("WORK/OLD", "WORK/SHALLOW", 1, 2));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 262u);
}

TEST_F(ProjectDirs, CopyFileKeepsStatusAndOverwritesReadOnlyTargets) {
  tree.WriteFile("A/f.txt", "new", 0444);
  tree.WriteFile("B/f.txt", "old", 0444);
  CString source(tree.Win("A/f.txt"));
  // The target is a directory, and the file name comes from the source, so the copy lands on the
  // read-only B/f.txt.
  CString target(tree.Win("B"));
  EXPECT_TRUE(handler.CopyFileA(&source, &target));
  EXPECT_EQ(tree.ReadFile("B/f.txt"), "new");
  // The mask 0222 covers the write bits of owner, group and others, so 0 means that nobody may
  // write.
  EXPECT_EQ(tree.Mode("B/f.txt") & 0222, 0u) << "the source's read-only attribute is copied";

  // A fixed time in the past cannot be mistaken for the time of the copy. The target is read-only
  // again after the first copy, so this one overwrites it once more.
  tree.SetTimes("A/f.txt", 1000000000, 1000000000);
  EXPECT_TRUE(handler.CopyFileA(&source, &target));
  struct stat copied {};
  ASSERT_EQ(::stat(tree.Posix("B/f.txt").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mtime, 1000000000) << "the source's modification time is copied";
}

TEST_F(ProjectDirs, CopyOntoItselfIsRefusedAndChangesNothing) {
  tree.WriteFile("A/f.txt", "data", 0444);
  CString source(tree.Win("A/f.txt"));
  // The lower-case spelling names the same directory A, so comparing the two path strings exactly
  // would miss that source and target are one file.
  CString sameDirectory(tree.Win("a"));
  EXPECT_FALSE(handler.CopyFileA(&source, &sameDirectory));
  // 32 is the Windows sharing violation. Content and mode are checked afterwards because opening
  // the target for writing would truncate the source, and lifting its read-only state first would
  // leave the mode changed.
  EXPECT_EQ(handler.LastFailure().osError, 32);
  EXPECT_EQ(handler.LastFailure().cause, CFileException::sharingViolation);
  EXPECT_EQ(tree.ReadFile("A/f.txt"), "data");
  EXPECT_EQ(tree.Mode("A/f.txt") & 0222, 0u);
  CString dir(tree.Win("A"));
  EXPECT_FALSE(handler.CopyDir_File(&dir, &dir, 2, "", 1, 0));
  EXPECT_EQ(tree.ReadFile("A/f.txt"), "data");
}

TEST_F(ProjectDirs, CreateMakesEveryMissingLevelAndHandsTheFullPathBack) {
  tree.MakeDir("WORK");
  CString path(tree.Win("WORK/A/B"));
  CString name("PRJ");
  // Only WORK exists, so A, B and PRJ are all made here. The path argument is also an output: it
  // comes back with the name joined on.
  EXPECT_TRUE(handler.CreateProjectDir(&path, &name, 2, nullptr));
  EXPECT_EQ(path, CString(tree.Win("WORK/A/B/PRJ")));
  EXPECT_TRUE(tree.Exists("WORK/A/B/PRJ"));
  CString again(tree.Win("WORK/A/B/PRJ"));
  CString noName;
  // An existing directory with an empty name is no error, and the path comes back without an added
  // separator.
  EXPECT_TRUE(handler.CreateProjectDir(&again, &noName, 2, nullptr));
  EXPECT_EQ(again, CString(tree.Win("WORK/A/B/PRJ")));
}

TEST_F(ProjectDirs, CreateFailsWith1039WhenALevelCannotBeMade) {
  // A regular file stands where a directory level is needed, so PRJ cannot be made below it.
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
  // In the first case the separator follows 91, so looking one byte back would mistake it for a
  // trail byte. In the second the last 5C belongs to the name, and splitting there would leave an
  // empty component. The third splits at a forward slash.
  const Case cases[] = {
      {"WORK/国", "WORK/\x8D\x91", "OLD", "OLD", "\\"},
      {"WORK", "WORK", "ABC表", "ABC\x95\x5C", "\\"},
      {"WORK", "WORK", "OLD", "OLD", "/"},
  };
  // The last two cases share WORK, so NEW is removed after each pass to free the name for the next
  // rename.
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
  // The names hold a separator or a drive, are dot entries, or are empty. Each must fail with 123,
  // the Windows code for an invalid name, and be reported back as given.
  for (const char* bad : {"..\\NEW", "a/b", "T:NEW", ".", "..", ""}) {
    CString newName(bad);
    EXPECT_FALSE(handler.RenameProjectDir(&path, &newName, 0)) << bad;
    EXPECT_EQ(handler.LastFailure().osError, 123) << bad;
    EXPECT_EQ(handler.LastFailure().fileName, bad);
  }
  EXPECT_EQ(tree.List("WORK"), Names{"OLD"});
}

}  // namespace
}  // namespace dtesk::test
