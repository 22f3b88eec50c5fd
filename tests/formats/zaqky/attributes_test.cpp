#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dtesk/zaqky_file_handler.h"
#include "platform/platform.h"
#include "support/double_byte_path.h"
#include "support/os.h"
#include "support/temp_tree.h"

namespace {

using dtesk::test::TempTree;

enum class Layout { zaqkyn, zaqkym };

// What the paths of a case are relative to: the tree, or the root of its drive (on Linux the same).
enum class Base { tree, driveRoot };

std::unique_ptr<VEZTeskRawFileHandler> MakeHandler(Layout layout) {
  if (layout == Layout::zaqkyn) return std::make_unique<VEZTeskZAQKYNFileHandler>();
  return std::make_unique<VEZTeskZAQKYMFileHandler>();
}

// What the caller passes in and what comes back.
struct Inputs {
  std::string path;
  const char* projectName = "";
  const char* subProjectName = "";
  const char* folderTag = "";  // projectTitle on entry
};

struct Outputs {
  BOOL result = FALSE;
  LONG pathKind = -1;
  std::string path;
  std::string projectName, subProjectName, projectTitle, subProjectTitle, cpuName, leafName;
  USHORT cpuType = 0xFFFF;
};

Outputs Classify(VEZTeskRawFileHandler& handler, const Inputs& in, bool exact) {
  CString path(in.path.c_str());
  LONG pathKind = -1;
  CTime modifiedTime;
  CString leafName("left"), cpuName("cpu"), projectName(in.projectName);
  CString subProjectName(in.subProjectName), projectTitle(in.folderTag), subProjectTitle("sub");
  USHORT cpuType = 7;
  Outputs out;
  out.result =
      exact ? handler.GetProjectAttr(&path, &pathKind, &modifiedTime, &leafName, &cpuType, &cpuName,
                                     &projectName, &subProjectName, &projectTitle, &subProjectTitle,
                                     nullptr)
            : handler.GetProjectAttrRoughly(&path, &pathKind, &modifiedTime, &leafName, &cpuType,
                                            &cpuName, &projectName, &subProjectName, &projectTitle,
                                            &subProjectTitle, 0, nullptr);
  out.pathKind = pathKind;
  out.path = path.GetString();
  out.projectName = projectName.GetString();
  out.subProjectName = subProjectName.GetString();
  out.projectTitle = projectTitle.GetString();
  out.subProjectTitle = subProjectTitle.GetString();
  out.cpuName = cpuName.GetString();
  out.leafName = leafName.GetString();
  out.cpuType = cpuType;
  return out;
}

// A tree of ZAQKY projects; the current directory is EMPTY during a test.
//   WORK           BASE.RZT, its archive bit cleared
//   WORK\DIR       ABC.RZT and ABC.RZM (archived), the directories SUB and SYS
//   WORK\CLEARED   ABC.RZT, its archive bit cleared
//   WORK\表         ABC.RZT (archived); 表 is 95 5C in code page 932, a trail byte equal to '\'
class ZaqkyAttributesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.WriteFile("WORK/DIR/ABC.RZT");
    tree_.WriteFile("WORK/DIR/ABC.RZM");
    tree_.MakeDir("WORK/DIR/SUB");
    tree_.MakeDir("WORK/DIR/SYS");
    tree_.WriteFile("WORK/CLEARED/ABC.RZT");
    tree_.SetDosAttributes("WORK/CLEARED/ABC.RZT", 0);
    tree_.WriteFile("WORK/BASE.RZT");
    tree_.SetDosAttributes("WORK/BASE.RZT", 0);
    tree_.WriteFile("WORK/\xE8\xA1\xA8/ABC.RZT");
    tree_.MakeDir("EMPTY");
    ASSERT_EQ(chdir(tree_.Posix("EMPTY").c_str()), 0);
  }

  std::string Win(const std::string& relative) const { return tree_.Win(relative); }

  TempTree tree_;
  dtesk::platform::SavedCurrentDirectory processDirectory_;  // put back after each test
};

// Every case through both operations. The lenient form hands back the path the classification
// found; the exact form gives the caller's path back, empties subProjectTitle and restores the
// current directory. Neither writes leafName; cpuType and cpuName are always 0 and "".
TEST_F(ZaqkyAttributesTest, ClassifiesByTheProjectFilesAround) {
  const std::string kanji = "\x95\x5C";  // 表
  struct Case {
    const char* what;
    Layout layout;
    Inputs in;
    LONG pathKind;
    const char* path;  // lenient form, relative to `base`
    const char* projectName;
    const char* subProjectName;
    bool titlesKept;         // case D: projectTitle and subProjectTitle as given
    Base base = Base::tree;  // what `path` is relative to
    // Where Wine departs from Windows: how, and the outputs a run under Wine expects instead.
    const char* wineDeparture = nullptr;
    const Case* underWine = nullptr;
  };
  const Case clearedUnderWine = {"B2 under Wine", Layout::zaqkyn, {}, 3,
                                 "WORK",          "CLEARED",      "", false};
  const Case cases[] = {
      {"B1: a project file",
       Layout::zaqkyn,
       {Win("WORK/DIR/ABC.RZT")},
       2,
       "WORK",
       "DIR",
       "ABC.RZT",
       false},
      {"B1: a project file that does not exist",
       Layout::zaqkyn,
       {Win("WORK/DIR/NEW.VAS")},
       2,
       "WORK",
       "DIR",
       "NEW.VAS",
       false},
      {"B1 in ZAQKYM",
       Layout::zaqkym,
       {Win("WORK/DIR/ABC.RZM")},
       2,
       "WORK",
       "DIR",
       "ABC.RZM",
       false},
      {"B2: a directory with archived project files",
       Layout::zaqkyn,
       {Win("WORK/DIR")},
       3,
       "WORK",
       "DIR",
       "",
       false},
      {"B2 through a name whose trail byte is '\\'",
       Layout::zaqkyn,
       {Win("WORK/") + kanji},
       3,
       "WORK",
       kanji.c_str(),
       "",
       false},
      {"B1 below that name",
       Layout::zaqkyn,
       {Win("WORK/") + kanji + "\\ABC.RZT"},
       2,
       "WORK",
       kanji.c_str(),
       "ABC.RZT",
       false},
      {"D: archive bits cleared, no projects above",
       Layout::zaqkyn,
       {Win("WORK/CLEARED")},
       3,
       "WORK/CLEARED",
       "",
       "",
       true,
       Base::tree,
       "Wine reports the archive bit on every file: the directory counts as one of projects (B2)",
       &clearedUnderWine},
      {"D: ZAQKYM does not know .RZT files",
       Layout::zaqkym,
       {Win("WORK/DIR/ABC.RZT")},
       3,
       "WORK/DIR/ABC.RZT",
       "",
       "",
       true},
      {"A: base path with a sub-project name",
       Layout::zaqkyn,
       {Win("WORK/BASE"), "", "X"},
       2,
       "WORK/",
       "BASE",
       "X",
       false},
      {"A: the caller's project name is kept",
       Layout::zaqkyn,
       {Win("WORK/BASE"), "P", "X"},
       2,
       "WORK/",
       "P",
       "X",
       false},
      {"A is not tried without a sub-project name",
       Layout::zaqkyn,
       {Win("WORK/BASE")},
       3,
       "WORK/BASE",
       "",
       "",
       true},
      {"C1: folder tag KIK",
       Layout::zaqkyn,
       {Win("WORK/DIR/SUB"), "", "", "kik"},
       2,
       "WORK/DIR/",
       "DIR",
       "SUB",
       false},
      {"C2: folder tag SYS below a directory of projects",
       Layout::zaqkyn,
       {Win("WORK/DIR/SYS"), "", "", "SYS"},
       3,
       "WORK/DIR",
       "DIR",
       "",
       false},
      {"D: the same directory without a tag",
       Layout::zaqkyn,
       {Win("WORK/DIR/SYS")},
       3,
       "WORK/DIR/SYS",
       "",
       "",
       true},
      {"D: the drive root",
       Layout::zaqkym,
       {tree_.DriveRoot()},
       3,
       "",
       "",
       "",
       true,
       Base::driveRoot},
      {"D: a blank path is the current drive's root",
       Layout::zaqkym,
       {"  "},
       3,
       "",
       "",
       "",
       true,
       Base::driveRoot},
  };
  for (const Case& row : cases) {
    const bool wineDeparts = row.underWine != nullptr && dtesk::test::RunningUnderWine();
    SCOPED_TRACE(wineDeparts ? std::string(row.what) + " (Wine: " + row.wineDeparture + ")"
                             : std::string(row.what));
    const Case& c = wineDeparts ? *row.underWine : row;
    const std::string expectedPath = row.base == Base::tree ? Win(c.path) : tree_.DriveRoot(c.path);
    auto handler = MakeHandler(row.layout);
    for (bool exact : {false, true}) {
      SCOPED_TRACE(exact ? "GetProjectAttr" : "GetProjectAttrRoughly");
      const std::string directoryBefore = dtesk::test::CurrentDirectory();
      const Outputs out = Classify(*handler, row.in, exact);
      EXPECT_TRUE(out.result);
      EXPECT_EQ(out.pathKind, c.pathKind);
      EXPECT_EQ(out.path, exact ? row.in.path : expectedPath);
      EXPECT_EQ(out.projectName, c.projectName);
      EXPECT_EQ(out.subProjectName, c.subProjectName);
      EXPECT_EQ(out.projectTitle, c.titlesKept ? row.in.folderTag : "");
      EXPECT_EQ(out.subProjectTitle, c.titlesKept && !exact ? "sub" : "");
      EXPECT_EQ(out.cpuType, 0);
      EXPECT_EQ(out.cpuName, "");
      EXPECT_EQ(out.leafName, "left");
      EXPECT_EQ(dtesk::test::CurrentDirectory(), directoryBefore);
      // (The exact form records that it could not enter a path that is not a directory.)
      if (!exact) {
        EXPECT_EQ(handler->GetErrorType(), VEZTeskErrorHandler::noError);
      }
    }
  }
}

// A full path of 150 characters is classified; one of 151 fails with error 518 in both forms, and
// the lenient form clears the names and titles.
TEST_F(ZaqkyAttributesTest, RefusesAPathLongerThan150Characters) {
  const std::string fits = Win("") + std::string(150 - Win("").size(), 'A');
  ASSERT_EQ(fits.size(), 150u);
  VEZTeskZAQKYNFileHandler handler;
  EXPECT_TRUE(Classify(handler, {fits}, false).result);
  EXPECT_TRUE(Classify(handler, {fits}, true).result);
  for (bool exact : {false, true}) {
    handler.ResetError();
    const Outputs out = Classify(handler, {fits + "A", "P", "S", "KIK"}, exact);
    EXPECT_FALSE(out.result);
    EXPECT_EQ(handler.GetLastDTeskErrorCode(), 518u);
    if (!exact) {
      EXPECT_EQ(out.projectName, "");
      EXPECT_EQ(out.subProjectName, "");
      EXPECT_EQ(out.projectTitle, "");
      EXPECT_EQ(out.subProjectTitle, "");
    }
  }
}

// A directory that cannot be entered is recorded, and the classification still answers.
TEST_F(ZaqkyAttributesTest, ExactFormGoesOnAfterAFailedChangeOfDirectory) {
  VEZTeskZAQKYNFileHandler handler;
  const std::string missing = Win("WORK/CLEARED/MISSING");
  const std::string directoryBefore = dtesk::test::CurrentDirectory();
  const Outputs out = Classify(handler, {missing}, true);
  EXPECT_TRUE(out.result);
  EXPECT_EQ(out.pathKind, 3);
  EXPECT_EQ(out.projectName, "");
  EXPECT_EQ(out.path, missing);
  EXPECT_EQ(handler.LastFailure().type, VEZTeskErrorHandler::fileError);
  EXPECT_EQ(handler.LastFailure().osError, 2);
  EXPECT_EQ(handler.LastFailure().fileName, missing.c_str());
  EXPECT_EQ(handler.LastFailure().kind, 0);
  EXPECT_EQ(dtesk::test::CurrentDirectory(), directoryBefore);
}

// The directory the caller was in comes back exactly, also one whose path is longer than 260 bytes
// in the code page (its names are double-byte, so that Windows lets it be current).
TEST_F(ZaqkyAttributesTest, ExactFormRestoresALongCurrentDirectory) {
  const dtesk::test::DoubleBytePath deep = dtesk::test::DoubleByteDirectories("DEEP");
  tree_.MakeDir(deep.onDisk);
  ASSERT_GT(Win(deep.inCodePage).size(), 260u);
  dtesk::test::ChangeDirectory(tree_.Posix(deep.onDisk));
  const std::string directoryBefore = dtesk::test::CurrentDirectory();
  VEZTeskZAQKYNFileHandler handler;
  for (const std::string& path : {Win("WORK/DIR"), Win("WORK/MISSING"), std::string("  ")}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(Classify(handler, {path}, true).result);
    EXPECT_EQ(dtesk::test::CurrentDirectory(), directoryBefore);
  }
}

// A relative path is classified once, against the caller's current directory, not again against
// the directory the exact form has entered.
TEST_F(ZaqkyAttributesTest, ExactFormResolvesARelativePathOnce) {
  ASSERT_EQ(chdir(tree_.Posix("WORK").c_str()), 0);
  const std::string directoryBefore = dtesk::test::CurrentDirectory();
  VEZTeskZAQKYNFileHandler handler;
  const Outputs out = Classify(handler, {"DIR"}, true);
  EXPECT_TRUE(out.result);
  EXPECT_EQ(out.pathKind, 3);
  EXPECT_EQ(out.projectName, "DIR");
  EXPECT_EQ(out.path, "DIR");
  EXPECT_EQ(dtesk::test::CurrentDirectory(), directoryBefore);
}

}  // namespace
