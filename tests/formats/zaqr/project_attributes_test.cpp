#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <unistd.h>

#include "dtesk/zaqr_file_handler.h"
#include "formats/zaqr/zaqr_tree.h"
#include "platform/platform.h"
#include "support/double_byte_path.h"
#include "support/os.h"
#include "support/temp_tree.h"

namespace dtesk::zaqr::test {
namespace {

// T:\TOOLS\Zaqr\usr holds the projects; names on disk differ in case from the paths asked for.
class ProjectAttributes : public ::testing::Test {
 protected:
  ProjectAttributes() {
    tree.WriteFile("TOOLS/Zaqr/usr/PLANT1/ZAQR.DAT", ProjectFile("Line one"));
    tree.WriteFile("TOOLS/Zaqr/usr/PLANT1/CPU1/ZAQ.DAT", SubProjectFile("Cell A", 0x0012, "ZQ-12"));
    tree.MakeDir("TOOLS/Zaqr/usr/PLANT1/CPU1/DEEP");
    tree.WriteFile("TOOLS/Zaqr/usr/PLANT1/NOCPU/ZAQ.DAT", ProjectFile("No CPU"));
    tree.WriteFile("TOOLS/Zaqr/usr/LONGPROJ10/ZAQR.DAT", ProjectFile("Long"));
    tree.WriteFile("TOOLS/Zaqr/usr/LONGPROJ10/CPU1/ZAQ.DAT", SubProjectFile("", 0x0011));
    tree.MakeDir("TOOLS/Zaqr/usr/NODAT");
  }

  std::string Win(const char* relative) const { return tree.Win(relative); }

  // Paths of a case are relative to the tree or to the root of its drive (on Linux the same).
  enum class Base { tree, driveRoot };
  std::string At(Base base, const char* relative) const {
    return base == Base::tree ? tree.Win(relative) : tree.DriveRoot(relative);
  }

  dtesk::test::TempTree tree;
  VEZTeskZAQRFileHandler handler;
};

TEST_F(ProjectAttributes, ClassifiesEveryLevel) {
  struct Case {
    const char* path;      // relative to `base`
    const char* proposal;  // projectName on entry (lenient form)
    LONG exactKind;
    LONG lenientKind;
    const char* lenientPath;  // relative to `base`
    const char* projectName;
    const char* subProjectName;
    USHORT cpuType;
    Base base = Base::tree;
  };
  const Case cases[] = {
      {"", "", 7, 7, "", "", "", 0, Base::driveRoot},
      {"", "x", 7, 7, "ZAQR/USR", "", "", 0, Base::driveRoot},
      {"TOOLS", "", 6, 6, "TOOLS", "", "", 0},
      {"TOOLS", "x", 6, 6, "TOOLS/ZAQR/USR", "", "", 0},
      {"TOOLS/ZAQR", "", 5, 5, "TOOLS/ZAQR", "", "", 0},
      {"TOOLS/ZAQR", "x", 5, 5, "TOOLS/ZAQR/USR", "", "", 0},
      {"TOOLS/ZAQR/USR", "", 4, 4, "TOOLS/ZAQR/USR", "", "", 0},
      {"TOOLS/ZAQR/USR/PLANT1", "", 3, 3, "TOOLS/ZAQR/USR", "PLANT1", "", 0},
      {"TOOLS/ZAQR/USR/PLANT1/CPU1", "", 2, 2, "TOOLS/ZAQR/USR", "PLANT1", "CPU1", 0x0021},
      // Three levels below the user directory: outside again, everything cleared.
      {"TOOLS/ZAQR/USR/PLANT1/CPU1/DEEP", "", 6, 6, "TOOLS/ZAQR/USR/PLANT1/CPU1/DEEP", "", "", 0},
      {"TOOLS/ZAQR/USR/PLANT1/NOCPU", "", 6, 8, "TOOLS/ZAQR/USR", "PLANT1", "NOCPU", 0},
      {"TOOLS/ZAQR/USR/NODAT", "", 6, 9, "TOOLS/ZAQR/USR", "NODAT", "", 0},
      // A 10-character project name: not a project in the exact form, cut to 8 in the lenient.
      {"TOOLS/ZAQR/USR/LONGPROJ10", "", 6, 9, "TOOLS/ZAQR/USR", "LONGPROJ", "", 0},
      {"TOOLS/ZAQR/USR/LONGPROJ10/CPU1", "", 6, 8, "TOOLS/ZAQR/USR", "LONGPROJ", "CPU1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = At(c.base, c.path);
    const Attributes exact = Exact(handler, path);
    EXPECT_TRUE(exact.result);
    EXPECT_EQ(exact.pathKind, c.exactKind);
    EXPECT_STREQ(exact.path, path.c_str());

    const Attributes lenient = Lenient(handler, path, c.proposal);
    EXPECT_TRUE(lenient.result);
    EXPECT_EQ(lenient.pathKind, c.lenientKind);
    EXPECT_STREQ(lenient.path, At(c.base, c.lenientPath).c_str());
    EXPECT_STREQ(lenient.projectName, c.projectName);
    EXPECT_STREQ(lenient.subProjectName, c.subProjectName);
    EXPECT_EQ(lenient.cpuType, c.cpuType);
  }
}

// A long name is cut to 8 bytes, but never inside a double-byte character (code page 932).
TEST_F(ProjectAttributes, LongNameIsCutAtACharacterBoundary) {
  tree.WriteFile("TOOLS/Zaqr/usr/ABCDEFG\xE8\xA1\xA8X/ZAQR.DAT", ProjectFile("Wide"));
  const Attributes a = Lenient(handler, Win("TOOLS/ZAQR/USR/ABCDEFG\x95\x5CX"));
  EXPECT_EQ(a.pathKind, 9);
  EXPECT_STREQ(a.projectName, "ABCDEFG");

  tree.WriteFile("TOOLS/Zaqr/usr/ABCDE\xE8\xA1\xA8/ZAQR.DAT", ProjectFile("Wide"));
  const Attributes shortName = Exact(handler, Win("TOOLS/ZAQR/USR/ABCDE\x95\x5C"));
  EXPECT_EQ(shortName.pathKind, 3);
  EXPECT_STREQ(shortName.projectTitle, "Wide");
}

TEST_F(ProjectAttributes, ProjectAndSubProjectCarryTheirAttributes) {
  const Attributes project = Exact(handler, Win("tools/zaqr/usr/plant1"));
  EXPECT_EQ(project.pathKind, 3);
  EXPECT_STREQ(project.leafName, "plant1");
  EXPECT_STREQ(project.projectTitle, "Line one");
  EXPECT_STREQ(project.subProjectTitle, "");
  EXPECT_NE(project.modifiedTime.GetTime(), 0);

  const Attributes sub = Exact(handler, Win("TOOLS/ZAQR/USR/PLANT1/CPU1"));
  EXPECT_EQ(sub.pathKind, 2);
  EXPECT_STREQ(sub.projectTitle, "Line one");
  EXPECT_STREQ(sub.subProjectTitle, "Cell A");
  EXPECT_EQ(sub.cpuType, 0x0021);
  EXPECT_STREQ(sub.cpuName, "ZQ-12");

  const Attributes deep = Exact(handler, Win("TOOLS/ZAQR/USR/PLANT1/CPU1/DEEP"));
  EXPECT_STREQ(deep.projectTitle, "");
  EXPECT_STREQ(deep.subProjectTitle, "");
  EXPECT_STREQ(deep.cpuName, "");
}

// Everything a classification answers but the time, in one text.
std::string Answer(const Attributes& a) {
  return std::to_string(a.result) + " " + std::to_string(a.pathKind) + " " + a.path.GetString() +
         "|" + a.leafName.GetString() + "|" + std::to_string(a.cpuType) + " " +
         a.cpuName.GetString() + "|" + a.projectName.GetString() + "|" +
         a.subProjectName.GetString() + "|" + a.projectTitle.GetString() + "|" +
         a.subProjectTitle.GetString();
}

// A caller that asks for no time gets the same answer at every level, and its time is not written.
TEST_F(ProjectAttributes, ClassifiesAlikeWithoutATime) {
  for (const char* relative :
       {"", "TOOLS/ZAQR", "TOOLS/ZAQR/USR/PLANT1", "TOOLS/ZAQR/USR/PLANT1/CPU1",
        "TOOLS/ZAQR/USR/PLANT1/CPU1/DEEP", "TOOLS/ZAQR/USR/NODAT", "TOOLS/ZAQR/USR/MISSING"}) {
    SCOPED_TRACE(relative);
    const std::string path = Win(relative);
    const Attributes exact = Exact(handler, path, false);
    EXPECT_EQ(Answer(exact), Answer(Exact(handler, path)));
    EXPECT_EQ(exact.modifiedTime.GetTime(), 0);
    const Attributes lenient = Lenient(handler, path, "", false);
    EXPECT_EQ(Answer(lenient), Answer(Lenient(handler, path)));
    EXPECT_EQ(lenient.modifiedTime.GetTime(), 0);
  }
}

TEST_F(ProjectAttributes, ExactFormLeavesThePathAsGiven) {
  const std::string path = Win("TOOLS/ZAQR/USR/PLANT1/") + "   ";
  const Attributes a = Exact(handler, path);
  EXPECT_EQ(a.pathKind, 3);
  EXPECT_STREQ(a.path, path.c_str());
}

TEST_F(ProjectAttributes, RelativePathIsTakenFromTheCurrentDirectory) {
  char original[4096];
  ASSERT_NE(::getcwd(original, sizeof original), nullptr);
  ASSERT_EQ(::chdir(tree.Posix("TOOLS/Zaqr").c_str()), 0);
  const Attributes a = Exact(handler, "usr\\PLANT1");
  EXPECT_EQ(a.pathKind, 3);
  EXPECT_STREQ(a.projectName, "PLANT1");
  EXPECT_STREQ(a.path, "usr\\PLANT1");
  ASSERT_EQ(::chdir(original), 0);
}

// An information file shorter than the 128 bytes read gives what its bytes hold, nothing more.
TEST_F(ProjectAttributes, ShortInformationFileIsReadWithinItsBytes) {
  tree.WriteFile("TOOLS/Zaqr/usr/SHORT/ZAQR.DAT", std::string("\x40\x00\x22\x01", 4) + "Brief ");
  tree.WriteFile("TOOLS/Zaqr/usr/SHORT/CPU/ZAQ.DAT", std::string("\x40\x00\x04\x02\x13", 5));
  const Attributes project = Exact(handler, Win("TOOLS/ZAQR/USR/SHORT"));
  EXPECT_EQ(project.pathKind, 3);
  EXPECT_STREQ(project.projectTitle, "Brief");
  // No title record and a CPU record cut short: not a sub-project.
  EXPECT_EQ(Exact(handler, Win("TOOLS/ZAQR/USR/SHORT/CPU")).pathKind, 6);
}

TEST_F(ProjectAttributes, UnreadableInformationFile) {
  tree.MakeDir("TOOLS/Zaqr/usr/BROKEN/ZAQR.DAT");  // a directory cannot be read as a file
  const Attributes exact = Exact(handler, Win("TOOLS/ZAQR/USR/BROKEN"));
  EXPECT_FALSE(exact.result);
  EXPECT_EQ(exact.pathKind, 10);
  EXPECT_STREQ(exact.projectName, "");
  EXPECT_STREQ(exact.projectTitle, "");
  EXPECT_EQ(exact.cpuType, 0);
  EXPECT_EQ(handler.GetErrorType(), VEZTeskErrorHandler::fileError);

  handler.ResetError();
  const Attributes lenient = Lenient(handler, Win("TOOLS/ZAQR/USR/BROKEN"));
  EXPECT_TRUE(lenient.result);
  EXPECT_EQ(lenient.pathKind, 9);
  EXPECT_EQ(handler.GetErrorType(), VEZTeskErrorHandler::fileError);  // the report stays
}

TEST_F(ProjectAttributes, UnusablePaths) {
  const std::string tooLong = Win("TOOLS/") + std::string(150, 'A');
  const Attributes lenient = Lenient(handler, tooLong);
  EXPECT_FALSE(lenient.result);
  EXPECT_EQ(lenient.pathKind, -1);  // left as it was
  EXPECT_STREQ(lenient.path, "");
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 518u);

  const Attributes exact = Exact(handler, tooLong);
  EXPECT_FALSE(exact.result);
  EXPECT_STREQ(exact.path, tooLong.c_str());
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 518u);

  const Attributes missing = Exact(handler, Win("TOOLS/ZAQR/USR/MISSING"));
  EXPECT_FALSE(missing.result);
  int cause = 0;
  ASSERT_TRUE(handler.GetCorrFileErrorInfo(&cause, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_NE(cause, CFileException::none);
}

// The exact form enters the path while it runs and puts the process back into exactly the
// directory it came from, also when that directory's path is longer than 260 bytes in the code
// page (its names are double-byte, so that Windows lets it be current).
TEST_F(ProjectAttributes, CurrentDirectoryIsRestoredExactly) {
  const dtesk::test::DoubleBytePath deep = dtesk::test::DoubleByteDirectories("d");
  tree.MakeDir(deep.onDisk);
  ASSERT_GT(tree.Win(deep.inCodePage).size(), 260u);
  const std::string original = dtesk::test::CurrentDirectory();
  dtesk::test::ChangeDirectory(tree.Posix(deep.onDisk));
  const std::string before = dtesk::test::CurrentDirectory();

  EXPECT_TRUE(Exact(handler, Win("TOOLS/ZAQR/USR/PLANT1")).result);
  EXPECT_EQ(dtesk::test::CurrentDirectory(), before);

  EXPECT_FALSE(Exact(handler, Win("TOOLS/ZAQR/USR/BROKEN_MISSING")).result);
  EXPECT_EQ(dtesk::test::CurrentDirectory(), before);
  dtesk::test::ChangeDirectory(original);
}

// Without a handle on the current directory nothing is entered: the operation fails first.
TEST_F(ProjectAttributes, NoHandleOnTheCurrentDirectoryFailsFirst) {
  if (!dtesk::test::HasFaultSeam())
    GTEST_SKIP() << "the Windows file layer has no fault-injection seam";
  Attributes a;
  {
    const dtesk::platform::ScopedFault fault(dtesk::platform::FaultKind::open, 1, EMFILE);
    a = Exact(handler, Win("TOOLS/ZAQR/USR/PLANT1"));
    EXPECT_TRUE(fault.Fired());
  }
  EXPECT_FALSE(a.result);
  EXPECT_STREQ(a.projectName, "");
  int cause = 0;
  ASSERT_TRUE(handler.GetCorrFileErrorInfo(&cause, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(cause, CFileException::tooManyOpenFiles);
}

}  // namespace
}  // namespace dtesk::zaqr::test
