/*
 * Checks how a kind number leads to a table row, how rows are chained for a listing, and how a row
 * becomes a search pattern whose matches are appended as titles. Rows are found only in tables the
 * engine has been told of, so a table made for a test is registered first. Broken links must end a
 * chain, not run out of the table. The last tests cover the rules for directory names, which count
 * bytes and not characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dtesk/tables.h"
#include "engine/test_handler.h"
#include "support/known_kind_table.h"
#include "support/temp_tree.h"

namespace dtesk::test {
namespace {

// The kinds of the rows a listing searches.
std::vector<long> ListedKinds(const S_RawFileInf* table, SHORT kind) {
  // Turns the row pointers back into kinds: a kind is the index of its row, hence the distance
  // from the table's start.
  std::vector<long> kinds;
  for (const S_RawFileInf* row : TestHandler::ListingRows(table, kind))
    kinds.push_back(static_cast<long>(row - table));
  return kinds;
}

// Having a row and being valid are different things: kind 2 lies inside the eight rows and is
// still not valid.
TEST(KindTable, OnlyKindsInsideARegisteredTableHaveRows) {
  EXPECT_EQ(dtesk::engine::KindTableSize(kTestKinds), 8u);
  EXPECT_EQ(dtesk::engine::KindRow(kTestKinds, 7), &kTestKinds[7]);
  EXPECT_EQ(dtesk::engine::KindRow(kTestKinds, 8), nullptr);
  EXPECT_EQ(dtesk::engine::KindRow(kTestKinds, -1), nullptr);
  EXPECT_TRUE(dtesk::engine::IsValidKind(kTestKinds, 1));
  EXPECT_FALSE(dtesk::engine::IsValidKind(kTestKinds, 2));
  // A bare pointer to a table the engine was never told of has no rows.
  static const S_RawFileInf unregistered[] = {{TRUE, "", nullptr, "", 0, 0}};
  const S_RawFileInf* unknown = unregistered;
  EXPECT_EQ(dtesk::engine::KindRow(unknown, 0), nullptr);
}

// Row 4 is a group head that has no files of its own, so its listing is that of its members 5 and
// 6. A chain starts at the kind asked for and only runs forward: 6 does not bring back 5.
TEST(KindTable, ListingChainsPassOverGroupHeads) {
  EXPECT_EQ(ListedKinds(kTestKinds, 4), (std::vector<long>{5, 6}));
  EXPECT_EQ(ListedKinds(kTestKinds, 5), (std::vector<long>{5, 6}));
  EXPECT_EQ(ListedKinds(kTestKinds, 6), (std::vector<long>{6}));
  EXPECT_EQ(ListedKinds(kTestKinds, 0), (std::vector<long>{0}));
  EXPECT_TRUE(ListedKinds(kTestKinds, 8).empty());
}

// The last field links to the next row. Rows 0 and 1 point at each other, so the walk has to stop
// after both were seen once; row 3 is listed and its link to 9, in a table of four rows, is
// dropped.
TEST(KindTable, DamagedChainsEndInsideTheTable) {
  static const S_RawFileInf looping[] = {
      {TRUE, "", "a", "", 0, 1},
      {TRUE, "", "b", "", 0, 0 + 0},
      {TRUE, "", nullptr, "", 0, 2},  // a head that leads to itself
      {TRUE, "", "c", "", 0, 9},      // a link beyond the table
  };
  // Must come before the lookups, since an unregistered table has no rows and the lists would be
  // empty for that reason alone.
  static const KnownKindTable registration(looping);
  EXPECT_EQ(ListedKinds(looping, 0), (std::vector<long>{0, 1}));
  EXPECT_TRUE(ListedKinds(looping, 2).empty());
  EXPECT_EQ(ListedKinds(looping, 3), (std::vector<long>{3}));
}

// Row 1 has a fixed name, row 0 takes any name and extension, and row 5 puts its prefix before the
// star.
TEST(KindTable, PatternsUseTheFixedNameOrAStar) {
  const CString project("T:\\P\\");
  EXPECT_EQ(TestHandler::SearchPattern(kTestKinds[0], project), "T:\\P\\Others\\*");
  EXPECT_EQ(TestHandler::SearchPattern(kTestKinds[1], project), "T:\\P\\param.prm");
  EXPECT_EQ(TestHandler::SearchPattern(kTestKinds[5], project), "T:\\P\\Grp\\a*.dat");
}

// In Shift-JIS the second byte of a character can be 0x5C, the code of the backslash. A search
// byte by byte would split 95 5C and return an empty name; in the second case the backslash after
// 8D 91 is a real separator.
TEST(KindTable, TheLastComponentIsFoundByWholeCharacters) {
  EXPECT_EQ(TestHandler::LastPathComponent("T:\\WORK\\ABC\x95\x5C"), "ABC\x95\x5C");  // 表
  EXPECT_EQ(TestHandler::LastPathComponent("T:\\WORK\\\x8D\x91\\OLD"), "OLD");        // 国
  EXPECT_EQ(TestHandler::LastPathComponent("T:/WORK/OLD"), "OLD");
  EXPECT_EQ(TestHandler::LastPathComponent("NAME"), "NAME");
}

// gamma.dat lies in the group's directory but fits no member's pattern, so the head must not list
// it. Titles come back in capitals and without extension, and "*" also finds a file that has none.
TEST(KindTable, AGroupHeadListsOnlyWhatItsMembersMatch) {
  TempTree tree;
  tree.WriteFile("P/Grp/alpha.dat");
  tree.WriteFile("P/Grp/beta.dat");
  tree.WriteFile("P/Grp/gamma.dat");
  tree.WriteFile("P/Others/x.any");
  tree.WriteFile("P/Others/noext");
  const CString project(tree.Win("P") + "\\");
  TestHandler handler;
  // Searches row by row but passes the kind first asked for, so one list collects the matches of a
  // whole chain.
  const auto list = [&](SHORT kind) {
    CStringArray titles;
    for (const S_RawFileInf* row : TestHandler::ListingRows(kTestKinds, kind)) {
      EXPECT_TRUE(
          handler.AppendSearchTitles(TestHandler::SearchPattern(*row, project), kind, &titles));
    }
    std::vector<std::string> result;
    for (int i = 0; i < titles.GetSize(); ++i) result.push_back(titles[i].Str());
    return result;
  };
  EXPECT_EQ(list(4), (std::vector<std::string>{"ALPHA", "BETA"}));
  EXPECT_EQ(list(0), (std::vector<std::string>{"NOEXT", "X"}));
}

// Titles are appended, so a failed search must leave earlier entries in place. The failure names
// the whole pattern with its star; 3 is the Windows code for a path not found.
TEST(KindTable, ASearchOfAMissingDirectoryFailsAndKeepsTheList) {
  TempTree tree;
  TestHandler handler;
  CStringArray titles;
  titles.Add("EARLIER");
  EXPECT_FALSE(handler.AppendSearchTitles(CString(tree.Win("none") + "\\*.dat"), 5, &titles));
  EXPECT_EQ(titles.GetSize(), 1);
  EXPECT_EQ(handler.LastFailure().osError, 3);
  EXPECT_EQ(handler.LastFailure().kind, 5);
  EXPECT_EQ(handler.LastFailure().fileName, CString(tree.Win("none") + "\\*.dat"));
}

// Up to 12 bytes pass without a dot; with one, the limit is 8 bytes including the dot and three
// after the last dot. Six double-byte characters are exactly 12 bytes, so one more letter is too
// much.
TEST(CheckDirString, LengthRulesCountBytes) {
  struct Case {
    const char* name;
    bool accepted;
  };
  const Case cases[] = {
      {"ABCDEFGHIJKL", true},                                      // 12 without a dot
      {"ABCDEFGHIJKLM", false},                                    // 13
      {"ABCD.EFG", true},                                          // 8 with a dot
      {"ABCDE.FGH", false},                                        // 9 with a dot
      {"AB.CDEF", false},                                          // four after the dot
      {"A.B.C", true},                                             // the last dot counts
      {"\x8D\x91\x8D\x91\x8D\x91\x8D\x91\x8D\x91\x8D\x91", true},  // six double-byte characters
      {"\x8D\x91\x8D\x91\x8D\x91\x8D\x91\x8D\x91\x8D\x91X", false},
  };
  TestHandler handler;
  for (const Case& c : cases) {
    CString name(c.name);
    // Clears the code of the previous case, so that an accepted name is seen to record 0.
    handler.ResetError();
    EXPECT_EQ(handler.CheckDirString(&name, 7) != 0, c.accepted) << c.name;
    EXPECT_EQ(handler.GetLastDTeskErrorCode(), c.accepted ? 0u : 515u) << c.name;
  }
}

// The second argument selects the code. No reset is needed between the calls, because a new
// failure replaces the recorded 517 with 516.
TEST(CheckDirString, RejectedCharactersGive517ForFormat6And516Otherwise) {
  TestHandler handler;
  CString name("A*B");
  EXPECT_FALSE(handler.CheckDirString(&name, 6));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 517u);
  EXPECT_FALSE(handler.CheckDirString(&name, 7));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 516u);
  EXPECT_FALSE(handler.CheckDirString(&name, 8));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 516u);
}

}  // namespace
}  // namespace dtesk::test
