// The ZAQE tables carry the file format: "ZAQE.CNF" stores the PC name, PC flag and extended name
// in fixed-width fields and reads the controller back by the first row that matches, so the widths
// and the sets of rows sharing a value decide every round trip. These tests check the tables
// themselves.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dtesk/tables.h"
#include "dtesk/zaqe_file_handler.h"

namespace {

using Handler = VEZTeskZAQEFileHandler;
constexpr int kCpuRows = 30;

// Null becomes "", so a missing text and an empty one compare alike below, and no std::string is
// built from a null pointer, which would be undefined.
std::string Str(const char* text) { return text != nullptr ? text : ""; }

// Kind 0 ends a chain, so the walk from each valid kind follows wNextKind until it reads 0. Rows
// that are not valid must be blank and unlinked, except that kind 72 still carries an extension.
TEST(ZaqeKindTable, HasItsSizeValidRowsAndAcyclicChainsInsideTheTable) {
  EXPECT_EQ(dtesk::engine::KindTableSize(Handler::m_lpbExpName), 119u);
  int valid = 0;
  for (int kind = 0; kind < 119; ++kind) {
    const S_RawFileInf& row = Handler::m_lpbExpName[kind];
    EXPECT_STREQ(row.lpszDir, "") << kind;
    EXPECT_EQ(row.wConverter, 0) << kind;
    if (!row.bValid) {
      EXPECT_EQ(row.lpszName, nullptr) << kind;
      EXPECT_EQ(row.wNextKind, 0) << kind;
      EXPECT_STREQ(row.lpszExt, kind == 72 ? ".str" : "") << kind;
      continue;
    }
    ++valid;
    // The set starts empty for each starting kind, because chains may share a tail. Meeting a kind
    // twice within one walk makes insert return false, and the ASSERT ends the test instead of
    // looping forever.
    std::set<int> seen;
    for (int k = kind; k != 0; k = Handler::m_lpbExpName[k].wNextKind) {
      // The bound is checked before the loop step uses k as an index, so a bad link fails here
      // rather than reading past the table.
      ASSERT_LT(k, 119) << kind;
      ASSERT_TRUE(seen.insert(k).second) << "cycle from kind " << kind;
    }
  }
  EXPECT_EQ(valid, 35);
}

TEST(ZaqeCpuTable, HasThirtyRowsAndTheCodesAndLanguageFlagsInOrder) {
  const int codes[kCpuRows] = {1,  3,  4, 5,  17, 6,  18, 8,  9,  10, 11, 19, 20, 12, 13,
                               15, 16, 2, 17, 14, 18, 23, 24, 22, 21, 23, 23, 24, 22, 21};
  for (int row = 0; row < kCpuRows; ++row) {
    const S_ZaqeCpuTypeInfo& info = Handler::m_ZaqeCpuTypeInfo[row];
    EXPECT_EQ(info.wCpuType, codes[row]) << row;
    // Rows 17/18 and 19/20 are pairs with the same PC name and extended name; J and O tell them
    // apart. Code 17 therefore occurs twice, at row 4 with a blank flag and at row 18 with O.
    const char expectedFlag = (row == 17 || row == 19) ? 'J' : (row == 18 || row == 20) ? 'O' : ' ';
    EXPECT_EQ(info.cLangFlag, expectedFlag) << row;
  }
  // Index 30 is one past the last counted row and must exist: its code 0 marks the end of the
  // table.
  EXPECT_EQ(Handler::m_ZaqeCpuTypeInfo[kCpuRows].wCpuType, 0);
}

// Rows 0 to 24 have three-character names and two-character flags. A two-character name keeps a
// trailing space as padding, so trimming the table text would change the field width. Later rows
// have no PC name and are left out.
TEST(ZaqeCpuTable, KeepsTheWidthsOfTheConfigurationFields) {
  const std::set<int> twoCharacterNames = {1, 3, 4, 5, 6, 23, 24};
  for (int row = 0; row <= 24; ++row) {
    const S_ZaqeCpuTypeInfo& info = Handler::m_ZaqeCpuTypeInfo[row];
    for (const std::string& name : {Str(info.lpszPcName), Str(info.lpszExName)}) {
      // ASSERT rather than EXPECT, since the checks below index up to name[2].
      ASSERT_EQ(name.size(), 3u) << row;
      EXPECT_EQ(name[2] == ' ', twoCharacterNames.count(row) == 1) << row << " '" << name << "'";
      EXPECT_NE(name[0], ' ') << row;
      EXPECT_NE(name[1], ' ') << row;
    }
    EXPECT_EQ(Str(info.lpszPcFlag).size(), 2u) << row;
  }
}

// Rows with equal values form the given groups exactly: rows of one group share the value, rows of
// different groups (and rows in no group) differ, empty values aside.
void ExpectGroups(const char* column, const char* S_ZaqeCpuTypeInfo::*field, int lastRow,
                  const std::vector<std::set<int>>& groups) {
  // Listed rows yield their group index, 0 or more. An unlisted row yields a negative number
  // unique to it, such as -14 for row 13, so it equals neither a group nor another unlisted row.
  auto groupOf = [&](int row) {
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (groups[g].count(row) != 0) return static_cast<int>(g);
    }
    return -1 - row;  // a group of its own
  };
  for (int a = 0; a <= lastRow; ++a) {
    for (int b = a + 1; b <= lastRow; ++b) {
      const std::string va = Str(Handler::m_ZaqeCpuTypeInfo[a].*field);
      const std::string vb = Str(Handler::m_ZaqeCpuTypeInfo[b].*field);
      if (va.empty() || vb.empty()) continue;
      // Comparing the two truth values catches both errors: rows of one group whose texts differ,
      // and rows of different groups whose texts agree.
      EXPECT_EQ(va == vb, groupOf(a) == groupOf(b))
          << column << ": rows " << a << " '" << va << "' and " << b << " '" << vb << "'";
    }
  }
}

// Rows 7 and 9 agree in PC name and flag, so just the extended name separates them. Rows 10, 11,
// 12, 21 and 22 agree in all three fields, so the first match is row 10, code 11, whichever of
// them was written.
TEST(ZaqeCpuTable, SharesValuesExactlyWithinTheRowSetsThatReadBackAsOne) {
  ExpectGroups("PC name", &S_ZaqeCpuTypeInfo::lpszPcName, kCpuRows - 1,
               {{3, 4}, {5, 6, 23, 24}, {7, 9}, {8, 10, 11, 12, 14, 21, 22}, {17, 18}, {19, 20}});
  ExpectGroups("extended name", &S_ZaqeCpuTypeInfo::lpszExName, kCpuRows - 1,
               {{3, 4}, {5, 6, 23, 24}, {10, 11, 12, 21, 22}, {17, 18}, {19, 20}});
  ExpectGroups("PC flag", &S_ZaqeCpuTypeInfo::lpszPcFlag, kCpuRows - 1,
               {{0, 2, 3, 4, 16, 17, 18},
                {5, 6, 15, 19, 20, 23, 24},
                {7, 8, 9, 10, 11, 12, 13, 14, 21, 22},
                {1}});
  ExpectGroups("model name", &S_ZaqeCpuTypeInfo::lpszNameM, kCpuRows - 1, {{10, 11, 12}});
}

TEST(ZaqeCpuTable, NamesPresentRowByRow) {
  for (int row = 0; row < kCpuRows; ++row) {
    const S_ZaqeCpuTypeInfo& info = Handler::m_ZaqeCpuTypeInfo[row];
    // Rows from 25 on are described by their extended name alone; the other three texts are empty
    // there.
    const bool motion = row >= 25;
    EXPECT_EQ(Str(info.lpszPcName).empty(), motion) << row;
    EXPECT_EQ(Str(info.lpszPcFlag).empty(), motion) << row;
    EXPECT_FALSE(Str(info.lpszExName).empty()) << row;
    EXPECT_EQ(Str(info.lpszNameM).empty(), motion || row == 18 || row == 20) << row;
  }
}

TEST(ZaqeMotionTable, TextsNameTheMotionRowsAndTheirAxesAndBlocks) {
  struct Expected {
    int code;
    int cpuRow;
    const char* axes;
    const char* blocks;
  };
  const Expected expected[] = {
      {23, 25, "32", "64"}, {24, 27, "32", "64"}, {22, 28, "8", "16"}, {21, 29, "4", "16"}};
  // Collects the OS text of the four rows; a final size of 1 shows they all name the same one.
  std::set<std::string> osNames;
  for (int i = 0; i < 4; ++i) {
    const S_ZaqeMotionTypeInfo& motion = Handler::m_ZaqeMotionDataInfo[i];
    const Expected& e = expected[i];
    ASSERT_EQ(motion.wCpuType, e.code);
    const std::string model = Str(Handler::m_ZaqeCpuTypeInfo[e.cpuRow].lpszExName);
    EXPECT_GE(model.size(), 6u);
    EXPECT_LE(model.size(), 9u);
    const std::string text = motion.lpszConfigText;
    const std::string head = "CPU=" + model + "\nOS=";
    // The offsets below count from the end of this head, so a mismatch has to stop the test here.
    ASSERT_EQ(text.substr(0, head.size()), head) << text;
    // Without a newline osEnd is npos, and osEnd + 1 wraps to 0. The next comparison then sees the
    // whole text and fails normally instead of throwing.
    const std::size_t osEnd = text.find('\n', head.size());
    osNames.insert(text.substr(head.size(), osEnd - head.size()));
    EXPECT_EQ(text.substr(osEnd + 1), std::string("AXIS=") + e.axes + "\nBLOCK=" + e.blocks + "\n");
    EXPECT_EQ(text.find('\r'), std::string::npos);
  }
  EXPECT_EQ(osNames.size(), 1u);
  EXPECT_EQ(Handler::m_ZaqeMotionDataInfo[4].wCpuType, 0);
  // Row 26 is a second model name of code 23, unlike every other model.
  const std::string second = Str(Handler::m_ZaqeCpuTypeInfo[26].lpszExName);
  EXPECT_GE(second.size(), 6u);
  EXPECT_LE(second.size(), 9u);
}

}  // namespace
