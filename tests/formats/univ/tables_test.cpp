/*
 * Checks that the UNIV kind table has 128 rows, all with directory and extension strings but no
 * name, and that only rows 0 and 121 are valid.
 */
#include <gtest/gtest.h>

#include "dtesk/tables.h"
#include "dtesk/univ_file_handler.h"

namespace {

TEST(UnivTables, OnlyKindsZeroAndCabinetsAreValid) {
  const auto& table = VEZTeskUNIVFileHandler::m_lpbExpName;
  for (std::size_t kind = 0; kind < std::size(table); ++kind) {
    ASSERT_NE(table[kind].lpszDir, nullptr) << kind;
    ASSERT_NE(table[kind].lpszExt, nullptr) << kind;
    EXPECT_EQ(table[kind].lpszName, nullptr) << kind;
    EXPECT_EQ(table[kind].bValid != 0, kind == 0 || kind == 121) << kind;
  }
  EXPECT_STREQ(table[121].lpszExt, ".cab");
  EXPECT_EQ(dtesk::engine::KindTableSize(table), 128u);
}

}  // namespace
