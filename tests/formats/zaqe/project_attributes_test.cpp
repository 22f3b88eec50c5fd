/*
 * Checks how a path is classified as drive root, tool root, user directory, project, sub-project
 * or none of these. The fixture builds one tree with a directory for each situation, and the tests
 * run it through Roughly, which may rewrite the path and takes a strict argument, or through
 * Exact, which leaves the path alone. Results come back in Attributes, while errors stay in the
 * handler and are read from there afterwards. Some tests change the process's current directory,
 * because Exact must restore it and also resolves relative paths against it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/platform.h"
#include "support/os.h"
#include "zaqe_fixture.h"

namespace dtesk::test {
namespace {

constexpr const char* kUser = "tools/zaq/usr";

// PLANT1 holds the sub-project variants, sound and faulty, side by side, so that a case differs
// from its neighbours in one respect. PROJECT09 and SUBFORM sit one level higher and test the
// project level itself.
class ZaqeClassification : public ZaqeTest {
 protected:
  void SetUp() override {
    tree.MakeDir("work/x");
    tree.WriteFile("tools/zaq/usr/PLANT1/ZAQE.CNF", zaqe::ComposeProjectCnf("Plant"));
    tree.WriteFile("tools/zaq/usr/PLANT1/LINE2/ZAQE.CNF",
                   SubProjectCnf("A10", "10", "XA1", "Line", "Second"));
    tree.MakeDir("tools/zaq/usr/PLANT1/LINE2/deeper");
    // ZAQE.CNF says code 23; its HOBT.CNF names the controller of code 21.
    tree.WriteFile("tools/zaq/usr/PLANT1/MOTION/ZAQE.CNF", SubProjectCnf("G10", "30", "XG2"));
    tree.WriteFile("tools/zaq/usr/PLANT1/MOTION/HOBT.CNF", "CPU=MCU0416\nOS=MCOS3\n");
    tree.WriteFile("tools/zaq/usr/PLANT1/UNKMOT/ZAQE.CNF", SubProjectCnf("A10", "10", "XA1"));
    tree.WriteFile("tools/zaq/usr/PLANT1/UNKMOT/HOBT.CNF", "CPU=NOPE\n");
    tree.MakeDir("tools/zaq/usr/PLANT1/NOCNF");
    tree.WriteFile("tools/zaq/usr/PLANT1/PROJFORM/ZAQE.CNF", zaqe::ComposeProjectCnf("P"));
    tree.WriteFile("tools/zaq/usr/PLANT1/LONGNAME9/ZAQE.CNF",
                   SubProjectCnf("A10", "10", "XA1", "Long"));
    // A second zaq/usr inside a project shows whether the walk notices a new tool root below one
    // it has already passed.
    tree.MakeDir("tools/zaq/usr/PLANT1/zaq/usr");
    tree.WriteFile("tools/zaq/usr/PROJECT09/ZAQE.CNF", SubProjectCnf("A10", "10", "XA1", "Nine"));
    tree.WriteFile("tools/zaq/usr/SUBFORM/ZAQE.CNF", SubProjectCnf("A10", "10", "XA1", "Form"));
  }
};

std::string Rel(const std::string& tail) { return std::string(kUser) + "/" + tail; }

// What the paths of a case are relative to: the tree, or the root of its drive (on Linux the same).
enum class Base { tree, driveRoot };

struct WalkCase {
  const char* comment;
  std::string path;  // relative to `base`
  SHORT strict;
  // A non-empty name on entry asks for a proposal: the path comes back extended by the levels
  // still missing down to the user directory. From "work/x" that is ZAQ/USR, from "tools/zaq" it
  // is USR.
  const char* propose;  // projectName on entry
  LONG pathKind;
  // For a project or sub-project the path comes back shortened to the user directory, and the
  // names removed from it are returned separately. For kind 6 it comes back as given.
  std::string outPath;  // relative to `base`
  const char* projectName;
  const char* subProjectName;
  USHORT cpuType;
  const char* cpuName;
  Base base = Base::tree;
};

TEST_F(ZaqeClassification, WalksTheTreeFromTheDriveRoot) {
  // The kinds count down along the tree: 7 for the drive root, 5 for the tool root, 4 for the user
  // directory, 3 for a project and 2 for a sub-project. Kind 6 is a place outside that order.
  // Where strict gives 6 for a faulty sub-project, lenient gives 8 and still reports its names.
  const WalkCase cases[] = {
      {"drive root", "", 1, "", 7, "", "", "", 0, "", Base::driveRoot},
      {"drive root, user directory proposed", "", 1, "P", 7, "ZAQ/USR", "", "", 0, "",
       Base::driveRoot},
      {"outside any tree", "work/x", 1, "", 6, "work/x", "", "", 0, ""},
      {"outside, proposed", "work/x", 1, "P", 6, "work/x/ZAQ/USR", "", "", 0, ""},
      {"tool root", "tools/zaq", 1, "", 5, "tools/zaq", "", "", 0, ""},
      {"tool root, proposed", "tools/zaq", 1, "P", 5, "tools/zaq/USR", "", "", 0, ""},
      {"user directory", kUser, 1, "", 4, kUser, "", "", 0, ""},
      {"names compare without case", "tools/ZAQ/Usr", 1, "", 4, "tools/ZAQ/Usr", "", "", 0, ""},
      {"project", Rel("PLANT1"), 1, "", 3, kUser, "PLANT1", "", 0, ""},
      {"sub-project form at project level", Rel("SUBFORM"), 1, "", 3, kUser, "SUBFORM", "", 0, ""},
      {"sub-project", Rel("PLANT1/LINE2"), 1, "", 2, kUser, "PLANT1", "LINE2", 1, "ZC-100"},
      {"motion file overrides the code", Rel("PLANT1/MOTION"), 1, "", 2, kUser, "PLANT1", "MOTION",
       21, "ZC-2100"},
      {"no ZAQE.CNF, exact", Rel("PLANT1/NOCNF"), 1, "", 6, Rel("PLANT1/NOCNF"), "", "", 0, ""},
      {"no ZAQE.CNF, lenient", Rel("PLANT1/NOCNF"), 0, "", 8, kUser, "PLANT1", "NOCNF", 0, ""},
      {"project form, exact", Rel("PLANT1/PROJFORM"), 1, "", 6, Rel("PLANT1/PROJFORM"), "", "", 0,
       ""},
      {"project form, lenient", Rel("PLANT1/PROJFORM"), 0, "", 8, kUser, "PLANT1", "PROJFORM", 0,
       ""},
      {"nine characters, exact", Rel("PLANT1/LONGNAME9"), 1, "", 6, Rel("PLANT1/LONGNAME9"), "", "",
       0, ""},
      {"nine characters, lenient, cut to eight", Rel("PLANT1/LONGNAME9"), 0, "", 8, kUser, "PLANT1",
       "LONGNAME", 0, ""},
      {"unknown motion model, exact", Rel("PLANT1/UNKMOT"), 1, "", 6, Rel("PLANT1/UNKMOT"), "", "",
       0, ""},
      {"unknown motion model, lenient", Rel("PLANT1/UNKMOT"), 0, "", 8, kUser, "PLANT1", "UNKMOT",
       0, "(NOPE)"},
      {"below a sub-project", Rel("PLANT1/LINE2/deeper"), 0, "", 6, Rel("PLANT1/LINE2/deeper"), "",
       "", 0, ""},
      {"below a sub-project, exact", Rel("PLANT1/LINE2/deeper"), 1, "", 6,
       Rel("PLANT1/LINE2/deeper"), "", "", 0, ""},
      {"second tool root below a project", Rel("PLANT1/zaq"), 0, "", 5, Rel("PLANT1/zaq"), "PLANT1",
       "", 0, ""},
      {"its user directory", Rel("PLANT1/zaq/usr"), 0, "", 4, Rel("PLANT1/zaq/usr"), "PLANT1", "",
       0, ""},
      {"its user directory, exact", Rel("PLANT1/zaq/usr"), 1, "", 4, Rel("PLANT1/zaq/usr"), "", "",
       0, ""},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.comment);
    // Input and expected path go through the same base, so a proposal at the drive root is
    // compared with the root of the drive and not with the tree.
    const auto at = [&](const std::string& relative) {
      return c.base == Base::tree ? tree.Win(relative) : tree.DriveRoot(relative);
    };
    const Attributes a = Roughly(at(c.path), c.strict, c.propose);
    // Kind 6 is an answer, not a failure, so the call succeeds in all of these cases.
    EXPECT_TRUE(a.result);
    EXPECT_EQ(a.pathKind, c.pathKind);
    EXPECT_EQ(std::string(a.path), at(c.outPath));
    EXPECT_STREQ(a.projectName, c.projectName);
    EXPECT_STREQ(a.subProjectName, c.subProjectName);
    EXPECT_EQ(a.cpuType, c.cpuType);
    EXPECT_STREQ(a.cpuName, c.cpuName);
  }
}

// A long sub-project name is cut to 8 bytes, never inside a double-byte character (code page 932:
// 表 is 95 5C, UTF-8 E8 A1 A8 on disk).
TEST_F(ZaqeClassification, LongSubProjectNameIsCutAtACharacterBoundary) {
  tree.WriteFile(Rel("PLANT1/ABCDEFG\xE8\xA1\xA8X/ZAQE.CNF"), SubProjectCnf("A10", "10", "XA1"));
  // ABCDEFG fills 7 bytes and the double-byte character would take bytes 8 and 9, so the cut falls
  // back to 7. The character's trail byte 5C equals a backslash, and the walk must not split the
  // path there.
  const Attributes a = Roughly(tree.Win(Rel("PLANT1/ABCDEFG\x95\x5CX")), 0);
  EXPECT_EQ(a.pathKind, 8);
  EXPECT_STREQ(a.subProjectName, "ABCDEFG");
}

TEST_F(ZaqeClassification, ReportsNamesAndTitlesOfASubProject) {
  const Attributes a = Roughly(tree.Win(Rel("PLANT1/LINE2")), 1);
  EXPECT_EQ(a.pathKind, 2);
  EXPECT_STREQ(a.leafName, "LINE2");
  EXPECT_STREQ(a.projectTitle, "Plant");
  EXPECT_STREQ(a.subProjectTitle, "Line");
  // The extra text is the second title of the sub-project form.
  EXPECT_STREQ(a.extraText, "Second");
  EXPECT_NE(a.modifiedTime, CTime(0));
}

// Everything a classification answers but the time, in one text.
std::string Answer(const Attributes& a) {
  return std::to_string(a.result) + " " + std::to_string(a.pathKind) + " " + a.path.GetString() +
         "|" + a.leafName.GetString() + "|" + std::to_string(a.cpuType) + " " +
         a.cpuName.GetString() + "|" + a.projectName.GetString() + "|" +
         a.subProjectName.GetString() + "|" + a.projectTitle.GetString() + "|" +
         a.subProjectTitle.GetString() + "|" + a.extraText.GetString();
}

// A caller that asks for no time gets the same answer at every level, and its time is not written.
TEST_F(ZaqeClassification, ClassifiesAlikeWithoutATime) {
  for (const std::string& relative :
       {std::string(), Rel(""), Rel("PLANT1"), Rel("PLANT1/LINE2"), Rel("PLANT1/LINE2/deeper"),
        Rel("PLANT1/MOTION"), Rel("PLANT1/NOCNF"), std::string("work/x")}) {
    SCOPED_TRACE(relative);
    const std::string path = tree.Win(relative);
    // The false asks for no time. The default call beside it does ask for one, and the two answers
    // must match.
    const Attributes exact = Exact(path, false);
    EXPECT_EQ(Answer(exact), Answer(Exact(path)));
    EXPECT_EQ(exact.modifiedTime.GetTime(), 0);
    for (const SHORT strict : {SHORT{0}, SHORT{1}}) {
      const Attributes rough = Roughly(path, strict, "", false);
      EXPECT_EQ(Answer(rough), Answer(Roughly(path, strict)));
      EXPECT_EQ(rough.modifiedTime.GetTime(), 0);
    }
  }
}

TEST_F(ZaqeClassification, ANineCharacterProjectKeepsWhatItsFileGave) {
  const Attributes a = Roughly(tree.Win(Rel("PROJECT09")), 1);
  // Nine characters are one too many for a project name, so the directory is not accepted as a
  // project. The name is cleared, but the file has been read by then, and its title and CPU
  // remain.
  EXPECT_EQ(a.pathKind, 6);
  EXPECT_STREQ(a.projectName, "");
  EXPECT_STREQ(a.projectTitle, "Nine");
  EXPECT_EQ(a.cpuType, 1);
  EXPECT_STREQ(a.cpuName, "ZC-100");
}

TEST_F(ZaqeClassification, UnreadableInformationFiles) {
  // A directory in place of ZAQE.CNF cannot be opened as a file.
  tree.MakeDir("tools/zaq/usr/BROKEN/zaqe.cnf");
  tree.MakeDir("tools/zaq/usr/PLANT1/BROKEN/zaqe.cnf");

  const Attributes project = Roughly(tree.Win(Rel("BROKEN")), 1);
  EXPECT_TRUE(project.result);
  // At project level an unreadable file still gives a successful result: kind 9 with the project's
  // name, and the error is left in the handler.
  EXPECT_EQ(project.pathKind, 9);
  EXPECT_STREQ(project.projectName, "BROKEN");
  EXPECT_TRUE(handler.IsFileError());

  const Attributes lenient = Roughly(tree.Win(Rel("PLANT1/BROKEN")), 0);
  EXPECT_TRUE(lenient.result);
  // One level down, the outcome depends on strict. Lenient treats the unreadable file like a
  // missing one, kind 8, while strict fails with kind 10 and hands back no names or titles.
  EXPECT_EQ(lenient.pathKind, 8);

  const Attributes exact = Roughly(tree.Win(Rel("PLANT1/BROKEN")), 1);
  EXPECT_FALSE(exact.result);
  EXPECT_EQ(exact.pathKind, 10);
  EXPECT_STREQ(exact.projectName, "");
  EXPECT_STREQ(exact.projectTitle, "");
  EXPECT_STREQ(exact.subProjectName, "");
  EXPECT_TRUE(handler.IsFileError());
}

TEST_F(ZaqeClassification, RefusesPathsLongerThanOneHundredFiftyCharacters) {
  // The 150 letters are appended to the tree's own path, so the whole is longer than the limit.
  const std::string longPath = tree.Win(std::string(150, 'a'));
  const Attributes a = Roughly(longPath, 1);
  EXPECT_FALSE(a.result);
  // The path is refused before any level is looked at, which leaves the kind at -1.
  EXPECT_EQ(a.pathKind, -1);
  EXPECT_EQ(LastCode(), 518u);
  EXPECT_STREQ(a.subProjectName, "");
  EXPECT_STREQ(a.cpuName, "");
}

CString CurrentDirectory() {
  // The zeroed buffer gives an empty text if the call writes nothing.
  char buffer[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, buffer);
  return buffer;
}

// Exact moves the current directory while it works, so each way out has to bring it back: success,
// a missing directory, a path that is too long and an unreadable file are each followed by a
// comparison with the starting directory.
TEST_F(ZaqeClassification, ExactFormKeepsThePathAndTheCurrentDirectory) {
  if (!dtesk::test::HasFaultSeam())
    GTEST_SKIP() << "the Windows file layer has no fault-injection seam";
  ASSERT_TRUE(SetCurrentDirectoryA(tree.Win("work").c_str()));
  const CString before = CurrentDirectory();

  const Attributes sub = Exact(tree.Win(Rel("PLANT1/LINE2")));
  EXPECT_TRUE(sub.result);
  EXPECT_EQ(sub.pathKind, 2);
  EXPECT_EQ(std::string(sub.path), tree.Win(Rel("PLANT1/LINE2")));
  EXPECT_EQ(sub.cpuType, 1);
  EXPECT_STREQ(sub.subProjectTitle, "Line");
  EXPECT_EQ(CurrentDirectory(), before);

  const Attributes missing = Exact(tree.Win(Rel("PLANT1/ABSENT")));
  // A directory that does not exist is a failure here, reported as a file error, with the caller's
  // path left as it was.
  EXPECT_FALSE(missing.result);
  EXPECT_TRUE(handler.IsFileError());
  EXPECT_EQ(std::string(missing.path), tree.Win(Rel("PLANT1/ABSENT")));
  EXPECT_STREQ(missing.projectTitle, "");
  EXPECT_EQ(CurrentDirectory(), before);

  const Attributes failing = Exact(tree.Win(std::string(150, 'a')));
  EXPECT_FALSE(failing.result);
  EXPECT_EQ(LastCode(), 518u);
  EXPECT_EQ(CurrentDirectory(), before);

  tree.MakeDir("tools/zaq/usr/PLANT1/BROKEN/zaqe.cnf");
  const Attributes unreadable = Exact(tree.Win(Rel("PLANT1/BROKEN")));
  EXPECT_FALSE(unreadable.result);
  EXPECT_EQ(unreadable.pathKind, 10);
  EXPECT_EQ(CurrentDirectory(), before);

  {
    // Without a handle on the current directory nothing is changed at all.
    platform::ScopedFault noHandle(platform::FaultKind::open, 1, EMFILE);
    // The first open is the one that secures the way back. When it fails, Exact gives up before
    // changing directory, and the injected EMFILE arrives as osError 4.
    const Attributes refused = Exact(tree.Win(Rel("PLANT1/LINE2")));
    ASSERT_TRUE(noHandle.Fired());
    EXPECT_FALSE(refused.result);
    EXPECT_EQ(refused.pathKind, -1);
    EXPECT_EQ(handler.LastFailure().osError, 4);
  }
  EXPECT_EQ(CurrentDirectory(), before);

  // The user directory would itself be kind 4, so the 7 below shows that a blank path does not
  // mean the current directory.
  ASSERT_TRUE(SetCurrentDirectoryA(tree.Win(kUser).c_str()));
  EXPECT_EQ(Exact("").pathKind, 7) << "a blank path is the current drive's root";
}

TEST_F(ZaqeClassification, ExactFormResolvesARelativePathOnce) {
  ASSERT_TRUE(SetCurrentDirectoryA(tree.Win(kUser).c_str()));
  // The path is valid from the starting directory alone. Resolving it a second time, after the
  // current directory had moved, would look for PLANT1\LINE2 in the wrong place.
  const Attributes a = Exact("PLANT1\\LINE2");
  EXPECT_TRUE(a.result);
  EXPECT_EQ(a.pathKind, 2);
  EXPECT_STREQ(a.subProjectName, "LINE2");
  // The caller gets its relative path back, not the absolute one used for the walk.
  EXPECT_STREQ(a.path, "PLANT1\\LINE2");
  ASSERT_TRUE(SetCurrentDirectoryA(tree.Win().c_str()));
}

}  // namespace
}  // namespace dtesk::test
