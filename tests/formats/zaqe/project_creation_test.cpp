/*
 * Checks where Create places a project or sub-project, which files it writes and what it refuses.
 * The path argument goes in as the parent and comes out as the directory created, so the tests set
 * it afresh before a new creation. The description chooses between project and sub-project and
 * supplies titles and CPU code, and the type argument decides whether configuration files are
 * written at all. Results are checked on disk, partly by classifying the new directory again.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/os.h"
#include "zaqe_fixture.h"

namespace dtesk::test {
namespace {

class ZaqeCreation : public ZaqeTest {
 protected:
  void SetUp() override {
    // P1 has no ZAQE.CNF. Its place directly below zaq/usr is enough for sub-projects to be
    // created in it.
    tree.MakeDir("tools/zaq/usr/P1");
    tree.MakeDir("work");
    tree.MakeDir("other/zaq");
  }
  // The first member is the level: 1 describes a project and 2 a sub-project.
  ZaqePrjInf project{1, "Plant one", "", "", 0};
};

TEST_F(ZaqeCreation, PlacesAProjectInTheUserDirectoryOfItsTree) {
  struct Case {
    const char* comment;
    const char* parent;
    const char* created;
  };
  // The levels missing between the parent and the new project are added: a tool root lacks USR,
  // and any place outside a tree lacks both ZAQ and USR.
  const Case cases[] = {
      {"user directory", "tools/zaq/usr", "tools/zaq/usr/NEW"},
      {"tool root", "other/zaq", "other/zaq/USR/NEW"},
      {"outside any tree: a new tree", "work", "work/ZAQ/USR/NEW"},
      {"drive root", "", "ZAQ/USR/NEW"},
      {"inside a project: a tree of its own", "tools/zaq/usr/P1", "tools/zaq/usr/P1/ZAQ/USR/NEW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    CString path = tree.Win(c.parent).c_str();
    ASSERT_TRUE(Create(&path, "NEW", 2, &project));
    EXPECT_EQ(std::string(path), tree.Win(c.created));
    EXPECT_EQ(tree.ReadFile(std::string(c.created) + "/ZAQE.CNF"),
              zaqe::ComposeProjectCnf("Plant one"));
  }
}

TEST_F(ZaqeCreation, ASubProjectOfAMotionControllerGetsBothFiles) {
  ZaqePrjInf sub{2, "Axis line", "Second", "", 21};
  CString path = tree.Win("tools/zaq/usr/P1").c_str();
  ASSERT_TRUE(Create(&path, "S1", 2, &sub));
  EXPECT_EQ(std::string(path), tree.Win("tools/zaq/usr/P1/S1"));
  const std::string cnf = tree.ReadFile("tools/zaq/usr/P1/S1/ZAQE.CNF");
  EXPECT_EQ(cnf, SubProjectCnf("E2 ", "20", "XE ", "Axis line", "Second"));
  // The motion file is the stored text of the controller's row, copied unchanged. Row 3 is the one
  // that belongs to code 21.
  EXPECT_EQ(tree.ReadFile("tools/zaq/usr/P1/S1/HOBT.CNF"),
            VEZTeskZAQEFileHandler::m_ZaqeMotionDataInfo[3].lpszConfigText);

  // Reading the directory back in strict mode shows that the two files agree, since a motion file
  // naming another controller would override the code.
  const Attributes a = Roughly(tree.Win("tools/zaq/usr/P1/S1"), 1);
  EXPECT_EQ(a.pathKind, 2);
  EXPECT_EQ(a.cpuType, 21);
  EXPECT_STREQ(a.subProjectTitle, "Axis line");
  EXPECT_STREQ(a.extraText, "Second");
}

TEST_F(ZaqeCreation, OnlyMotionCodesGetAMotionFile) {
  struct Case {
    USHORT code;
    bool motion;
  };
  // Code 20 lies just below the motion codes, and 99 is in no table; both must do without
  // HOBT.CNF, and neither makes the creation fail.
  for (const Case c : {Case{1, false}, Case{20, false}, Case{22, true}, Case{23, true},
                       Case{24, true}, Case{99, false}}) {
    SCOPED_TRACE(c.code);
    ZaqePrjInf sub{2, "S", "", "", c.code};
    CString path = tree.Win("tools/zaq/usr/P1").c_str();
    const std::string name = std::string("C").append(std::to_string(c.code));
    ASSERT_TRUE(Create(&path, name.c_str(), 2, &sub));
    EXPECT_EQ(tree.Exists("tools/zaq/usr/P1/" + name + "/HOBT.CNF"), c.motion);
  }
  // An unknown code leaves the CPU fields blank.
  EXPECT_EQ(tree.ReadFile("tools/zaq/usr/P1/C99/ZAQE.CNF"), SubProjectCnf("", "", "", "S"));
}

TEST_F(ZaqeCreation, AFailedConfigurationFileLeavesTheMotionFileUnwritten) {
  if (!dtesk::test::HasFaultSeam())
    GTEST_SKIP() << "the Windows file layer has no fault-injection seam";
  ZaqePrjInf sub{2, "S", "", "", 23};
  CString path = tree.Win("tools/zaq/usr/P1").c_str();
  {
    // The first write belongs to ZAQE.CNF, which comes before HOBT.CNF. Its failure stops the
    // creation there, but the directory already made is not removed.
    platform::ScopedFault full(platform::FaultKind::write, 1, ENOSPC);
    EXPECT_FALSE(Create(&path, "S1", 2, &sub));
    ASSERT_TRUE(full.Fired());
  }
  EXPECT_TRUE(handler.IsFileError());
  EXPECT_TRUE(tree.Exists("tools/zaq/usr/P1/S1"));
  EXPECT_FALSE(tree.Exists("tools/zaq/usr/P1/S1/HOBT.CNF"));
}

TEST_F(ZaqeCreation, RefusalsCreateNothing) {
  struct Case {
    const char* comment;
    const char* parent;
    const char* name;
    WORD level;
    ULONG code;
  };
  const Case cases[] = {
      {"sub-project outside a project", "tools/zaq/usr", "S1", 2, 259},
      {"sub-project outside any tree", "work", "S1", 2, 259},
      {"thirteen characters", "tools/zaq/usr", "ABCDEFGHIJKLM", 1, 515},
      {"nine characters with a dot", "tools/zaq/usr", "ABCDEFG.HI", 1, 515},
      {"a character no name may hold", "tools/zaq/usr", "A<B", 1, 517},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    ZaqePrjInf info{c.level, "T", "", "", 1};
    CString path = tree.Win(c.parent).c_str();
    // The listing taken beforehand shows that a refusal leaves the parent untouched, so the checks
    // must come before any missing ZAQ or USR level is created.
    const auto before = tree.List(c.parent);
    EXPECT_FALSE(Create(&path, c.name, 2, &info));
    EXPECT_EQ(LastCode(), c.code);
    EXPECT_EQ(tree.List(c.parent), before);
    EXPECT_FALSE(tree.Exists("tools/zaq/usr/USR"));
    EXPECT_FALSE(tree.Exists("work/ZAQ"));
  }
}

TEST_F(ZaqeCreation, OtherTypesCreateTheDirectoriesOnly) {
  CString path = tree.Win("work").c_str();
  // Type 3 still places the project by the rules of the tree, adding ZAQ and USR, but writes no
  // ZAQE.CNF into it.
  ASSERT_TRUE(Create(&path, "NEW", 3, &project));
  EXPECT_EQ(std::string(path), tree.Win("work/ZAQ/USR/NEW"));
  EXPECT_TRUE(tree.List("work/ZAQ/USR/NEW").empty());
}

// The engine creates the levels of a copied tree without a description: exactly path\name.
TEST_F(ZaqeCreation, WithoutADescriptionCreatesExactlyTheNamedDirectory) {
  CString path = tree.Win("work").c_str();
  // With a null description no tree levels are added: a project created in "work" would land in
  // ZAQ/USR, while this one lands in "work" itself.
  ASSERT_TRUE(Create(&path, "LEVEL", 3, nullptr));
  EXPECT_EQ(std::string(path), tree.Win("work/LEVEL"));
  EXPECT_TRUE(tree.List("work/LEVEL").empty());
  EXPECT_EQ(tree.List("work"), std::vector<std::string>{"LEVEL"});

  path = tree.Win("tools/zaq/usr/P1/T").c_str();
  // An empty name creates the path itself. Type 2 writes configuration files when there is a
  // description; without one the directory stays empty.
  ASSERT_TRUE(Create(&path, "", 2, nullptr));
  EXPECT_EQ(std::string(path), tree.Win("tools/zaq/usr/P1/T"));
  EXPECT_TRUE(tree.List("tools/zaq/usr/P1/T").empty());
}

}  // namespace
}  // namespace dtesk::test
