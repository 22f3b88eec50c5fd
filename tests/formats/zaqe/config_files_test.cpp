// The readers and writers of "ZAQE.CNF" and "HOBT.CNF", through the operations that use them: the
// classification reads them, the creation of a project writes them.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "support/os.h"
#include "zaqe_fixture.h"

namespace dtesk::test {
namespace {

// Both paths are relative to the test tree; tree.Win turns them into the form the handler takes.
constexpr const char* kProject = "zaq/usr/P";
constexpr const char* kSub = "zaq/usr/P/S";

// SetUp makes the project directory without a ZAQE.CNF of its own, so a test that is about the
// sub-project alone runs with the project's file absent.
class ZaqeConfigFiles : public ZaqeTest {
 protected:
  void SetUp() override { tree.MakeDir(kProject); }

  Attributes ClassifySub(SHORT strict) { return Roughly(tree.Win(kSub), strict); }

  // A null hobt leaves HOBT.CNF as it is on disk, whether absent or left by an earlier call. An
  // empty string is different: it writes an empty file, which the reader treats as malformed.
  void WriteSub(const std::string& cnf, const char* hobt = nullptr) {
    tree.WriteFile(std::string(kSub) + "/ZAQE.CNF", cnf);
    if (hobt != nullptr) tree.WriteFile(std::string(kSub) + "/HOBT.CNF", hobt);
  }
  bool HobtExists() { return tree.Exists(std::string(kSub) + "/HOBT.CNF"); }
};

TEST_F(ZaqeConfigFiles, ProjectFormGivesTheTitleAndLeavesExtraTextAlone) {
  // Forty letters overfill the 32-byte title field, so the title read back is the first 32 of
  // them.
  tree.WriteFile("zaq/usr/P/ZAQE.CNF", zaqe::ComposeProjectCnf(std::string(40, 'T')));
  tree.WriteFile("zaq/usr/P/S/ZAQE.CNF", zaqe::ComposeProjectCnf("Sub title"));
  const Attributes a = ClassifySub(0);
  // The directory lies at sub-project level but holds the project form, which gives kind 8 when
  // strict is 0.
  EXPECT_EQ(a.pathKind, 8);
  EXPECT_STREQ(a.projectTitle, std::string(32, 'T').c_str());
  EXPECT_STREQ(a.subProjectTitle, "Sub title");
  // The project form has a TITLE1 line and no TITLE2 line, so nothing supplies a second title, and
  // the reader does not blank it either.
  EXPECT_STREQ(a.extraText, "?");
  EXPECT_EQ(a.cpuType, 0);
  EXPECT_STREQ(a.cpuName, "");
}

TEST_F(ZaqeConfigFiles, UnknownFirstKeyIsRecordedButCountsAsRead) {
  tree.WriteFile("zaq/usr/P/ZAQE.CNF", "TITLEX=whatever\r\n");
  Attributes a;
  a.path = tree.Win(kProject).c_str();
  a.projectTitle = "kept";
  // The handler is called directly here so that the title can be preset and then seen to survive.
  // The 1 before the extra text is the strict argument.
  a.result = handler.GetProjectAttrRoughly(
      &a.path, &a.pathKind, &a.modifiedTime, &a.leafName, &a.cpuType, &a.cpuName, &a.projectName,
      &a.subProjectName, &a.projectTitle, &a.subProjectTitle, 1, &a.extraText);
  EXPECT_TRUE(a.result);
  // The unknown key does not fail the classification: the directory still counts as a project,
  // kind 3, and the problem shows up in LastCode alone.
  EXPECT_EQ(a.pathKind, 3);
  EXPECT_STREQ(a.projectTitle, "kept");
  EXPECT_EQ(LastCode(), 513u);
}

TEST_F(ZaqeConfigFiles, UnknownExtendedNameIsShownInParentheses) {
  // A10 is a PC name the reader knows, but it is not consulted when an EXNAME line is present. QQ9
  // therefore decides, and the code becomes 0.
  WriteSub(SubProjectCnf("A10", "10", "QQ9"));
  const Attributes a = ClassifySub(0);
  EXPECT_EQ(a.pathKind, 8);
  EXPECT_EQ(a.cpuType, 0);
  EXPECT_STREQ(a.cpuName, "(QQ9)");
}

TEST_F(ZaqeConfigFiles, MalformedMotionFilesAreDeleted) {
  struct Case {
    const char* comment;
    const char* hobt;
  };
  const Case cases[] = {
      {"no line end", "CPU=MCU0416"},
      {"first line is not the CPU line", "OS=MCOS3\nCPU=MCU0416\n"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    // Both files are written anew for each case, because the classification of the case before has
    // deleted HOBT.CNF.
    WriteSub(SubProjectCnf("A10", "10", "XA1"), c.hobt);
    const Attributes a = ClassifySub(1);
    EXPECT_EQ(a.pathKind, 2);
    // Once the malformed file is dropped, the classification goes on as if there had been none:
    // XA1 gives code 1, and strict mode still accepts the sub-project as kind 2.
    EXPECT_EQ(a.cpuType, 1) << "the code of ZAQE.CNF stands";
    EXPECT_FALSE(HobtExists());
  }
}

TEST_F(ZaqeConfigFiles, AMalformedMotionFileThatCannotBeDeletedIsPassedOverSilently) {
  WriteSub(SubProjectCnf("A10", "10", "XA1"), "CPU=MCU0416");
  // The read-only mode leaves the file readable, so it is still found malformed, but its deletion
  // fails.
  tree.Chmod(std::string(kSub) + "/HOBT.CNF", 0444);
  // Clearing the error first makes the noError check below speak of this classification and of
  // nothing before it.
  handler.ResetError();
  const Attributes a = ClassifySub(1);
  EXPECT_TRUE(a.result);
  EXPECT_EQ(a.pathKind, 2);
  EXPECT_EQ(a.cpuType, 1);
  EXPECT_EQ(handler.GetErrorType(), VEZTeskErrorHandler::noError);
  EXPECT_TRUE(HobtExists());
}

TEST_F(ZaqeConfigFiles, AMotionFileNamingAnUnknownModelStays) {
  // The CPU line is complete, so the file is well formed and is not deleted. Its unknown model
  // still overrides the code 1 that XA1 would give, which leaves code 0 and the model name in
  // parentheses.
  WriteSub(SubProjectCnf("A10", "10", "XA1"), "CPU=MCU9999\nOS=MCOS3\n");
  const Attributes a = ClassifySub(0);
  EXPECT_EQ(a.pathKind, 8);
  EXPECT_EQ(a.cpuType, 0);
  EXPECT_STREQ(a.cpuName, "(MCU9999)");
  EXPECT_TRUE(HobtExists());
}

TEST_F(ZaqeConfigFiles, EveryMotionModelNameGivesItsCode) {
  struct Case {
    const char* model;
    USHORT code;
    const char* name;
  };
  // The ZAQE.CNF of each round says XA1, code 1, so codes 21 to 24 can only come from the motion
  // file. Two models share code 23.
  const Case cases[] = {{"MCU3200", 23, "ZC-2300"},
                        {"MCU3200E", 23, "ZC-2300"},
                        {"MCU3264", 24, "ZC-2400"},
                        {"MCU0816", 22, "ZC-2200"},
                        {"MCU0416", 21, "ZC-2100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    WriteSub(SubProjectCnf("A10", "10", "XA1"), (std::string("CPU=") + c.model + "\n").c_str());
    const Attributes a = ClassifySub(1);
    EXPECT_EQ(a.pathKind, 2);
    EXPECT_EQ(a.cpuType, c.code);
    EXPECT_STREQ(a.cpuName, c.name);
  }
}

// A failed read says nothing about the content of the file: it is reported and the file stays.
TEST_F(ZaqeConfigFiles, AFailedReadOfTheMotionFileKeepsItAndIsReported) {
  if (!dtesk::test::HasFaultSeam())
    GTEST_SKIP() << "the Windows file layer has no fault-injection seam";
  WriteSub(SubProjectCnf("A10", "10", "XA1"));
  int cnfReads = 0;
  {
    // The fault is set for a read number far beyond what one classification makes, so it serves as
    // a plain counter. With no HOBT.CNF present yet, the count covers the reads spent on ZAQE.CNF.
    platform::ScopedFault counter(platform::FaultKind::read, 1000000, EIO);
    ClassifySub(0);
    cnfReads = counter.Calls();
  }
  WriteSub(SubProjectCnf("A10", "10", "XA1"), "CPU=MCU0416\n");
  for (const SHORT strict : {SHORT{0}, SHORT{1}}) {
    SCOPED_TRACE(strict);
    handler.ResetError();
    // Read number cnfReads + 1 is the first one past ZAQE.CNF, which is the read of HOBT.CNF. If
    // ZAQE.CNF took 1 read, the fault would hit read 2.
    platform::ScopedFault fault(platform::FaultKind::read, cnfReads + 1, EIO);
    const Attributes a = ClassifySub(strict);
    // Without this check a fault that missed its read would leave the expectations below testing
    // an ordinary classification.
    ASSERT_TRUE(fault.Fired());
    EXPECT_EQ(a.pathKind, strict == 1 ? 6 : 8);
    // Unlike after a malformed file, the code of ZAQE.CNF does not stand here: a motion file
    // exists, but what it says is not known.
    EXPECT_EQ(a.cpuType, 0);
    EXPECT_STREQ(a.cpuName, "");
    EXPECT_TRUE(handler.IsFileError());
    EXPECT_TRUE(HobtExists());
  }
}

TEST_F(ZaqeConfigFiles, KeepingMalformedMotionFilesReportsThemInstead) {
  EXPECT_FALSE(handler.KeepsMalformedMotionFile());
  // With this setting a malformed file is handled as an error in place of being deleted: the code
  // 513 is recorded, the CPU stays 0, and the kind is 8 when lenient and 6 when strict.
  handler.SetKeepMalformedMotionFile(true);
  WriteSub(SubProjectCnf("A10", "10", "XA1"), "CPU=MCU0416");
  const Attributes lenient = ClassifySub(0);
  EXPECT_EQ(lenient.pathKind, 8);
  EXPECT_EQ(lenient.cpuType, 0);
  EXPECT_STREQ(lenient.cpuName, "");
  EXPECT_EQ(LastCode(), 513u);
  EXPECT_EQ(ClassifySub(1).pathKind, 6);
  // The content is compared as well as the existence, after two classifications have gone over the
  // file.
  EXPECT_EQ(tree.ReadFile(std::string(kSub) + "/HOBT.CNF"), "CPU=MCU0416");
}

// The CPU code written into a sub-project's ZAQE.CNF, read back with and without its EXNAME line
// (a file without it is resolved through the PC name); the HOBT.CNF of the motion codes is removed
// so that only ZAQE.CNF speaks. The first row of a shared name wins.
TEST_F(ZaqeConfigFiles, CpuCodesRoundTripThroughTheSubProjectFile) {
  struct Case {
    USHORT written;
    USHORT withExName;     // under "Japanese"
    USHORT withoutExName;  // under "Japanese"
  };
  // Code 10 shows the difference: its EXNAME leads back to 10, while its PC name is shared with
  // code 8, whose row comes first. Code 17 shares both names with code 5 and so is read back as 5
  // either way.
  const Case cases[] = {
      {1, 1, 1},    {2, 2, 2},    {3, 3, 3},    {4, 4, 4},   {5, 5, 5},    {6, 6, 6},
      {8, 8, 8},    {9, 9, 9},    {10, 10, 8},  {11, 11, 9}, {12, 12, 12}, {13, 13, 9},
      {14, 14, 14}, {15, 15, 15}, {16, 16, 16}, {17, 5, 5},  {18, 6, 6},   {19, 11, 9},
      {20, 11, 9},  {21, 6, 6},   {22, 6, 6},   {23, 11, 9}, {24, 11, 9},
  };
  // Under any other language the names of codes 2 and 14 mean 17 and 18.
  const auto otherLanguage = [](USHORT code) -> USHORT {
    // This maps the code expected under Japanese, not the code written: a row that reads back as 2
    // has to give 17, and one that reads back as 14 has to give 18.
    return code == 2 ? 17 : code == 14 ? 18 : code;
  };
  GCDataTeskerManager manager;
  handler.SetTeskManagerAddr(&manager);
  for (const char* language : {"Japanese", "English"}) {
    manager.SetLanguage(language);
    const bool japanese = std::string(language) == "Japanese";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(language) + " code " + std::to_string(c.written));
      const std::string name = std::string("S").append(std::to_string(c.written));
      CString path = tree.Win(kProject).c_str();
      ZaqePrjInf info{2, "Sub", "", "", c.written};
      // The second language creates the same directories again, so Create must accept an existing
      // one and replace the shortened ZAQE.CNF in it. Otherwise code 10 would read back as 8 in
      // the full check.
      ASSERT_TRUE(Create(&path, name.c_str(), 2, &info));
      const std::string dir = std::string(kProject) + "/" + name;
      if (tree.Exists(dir + "/HOBT.CNF")) std::remove(tree.Posix(dir + "/HOBT.CNF").c_str());

      const Attributes full = Roughly(tree.Win(dir), 1);
      EXPECT_EQ(full.cpuType, japanese ? c.withExName : otherLanguage(c.withExName));

      const std::string cnf = tree.ReadFile(dir + "/ZAQE.CNF");
      // The EXNAME line takes the last 12 of the 118 bytes: 7 for the key, 3 for the name and 2
      // for the line end. Keeping 106 bytes removes exactly that line.
      tree.WriteFile(dir + "/ZAQE.CNF", cnf.substr(0, 106));
      const Attributes shortFile = Roughly(tree.Win(dir), 1);
      EXPECT_EQ(shortFile.cpuType, japanese ? c.withoutExName : otherLanguage(c.withoutExName));
      EXPECT_EQ(shortFile.pathKind, 2);
    }
  }
}

}  // namespace
}  // namespace dtesk::test
