#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dtesk/tables.h"
#include "dtesk/zaqm_file_handler.h"

namespace {

// Every row is a complete row (a missing initialiser would leave null strings), no kind has a fixed
// name, converter or chain, and 64 kinds are supported.
TEST(ZaqmTables, KindTableRowsAreComplete) {
  int valid = 0;
  for (const S_RawFileInf& row : VEZTeskZAQMFileHandler::m_lpbExpName) {
    ASSERT_NE(row.lpszDir, nullptr);
    ASSERT_NE(row.lpszExt, nullptr);
    EXPECT_EQ(row.lpszName, nullptr);
    EXPECT_EQ(row.wConverter, 0);
    EXPECT_EQ(row.wNextKind, 0);
    if (row.bValid) ++valid;
  }
  EXPECT_EQ(valid, 64);
  EXPECT_EQ(dtesk::engine::KindTableSize(VEZTeskZAQMFileHandler::m_lpbExpName), 129u);
}

// Levels nest: each opening record is closed by a record naming the same level, and only the last
// record ends the table.
TEST(ZaqmTables, WildcardLevelsNestAndTheTableEndsOnce) {
  std::vector<std::string> open;
  const auto& table = VEZTeskZAQMFileHandler::m_lpbPrjFileWild;
  const std::size_t last = std::size(table) - 1;
  for (std::size_t i = 0; i < last; ++i) {
    const S_PrjFileWild& record = table[i];
    ASSERT_NE(record.lpszName, nullptr) << i;
    if (std::strcmp(record.lpszName, "") == 0) {
      open.emplace_back(record.lpszDir);
    } else if (std::strcmp(record.lpszName, ";") == 0) {
      ASSERT_FALSE(open.empty()) << i;
      EXPECT_EQ(open.back(), record.lpszDir) << i;
      open.pop_back();
    } else {
      EXPECT_EQ(record.lpszDir, nullptr) << i;
    }
  }
  EXPECT_TRUE(open.empty());
  EXPECT_EQ(table[last].lpszName, nullptr);
}

}  // namespace
