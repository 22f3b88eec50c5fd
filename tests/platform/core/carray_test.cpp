#include "platform/core/carray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A packed byte record, as the handlers gather them before handing the raw block out.
struct Entry {
  char name[13];
  DWORD size;
};

TEST(CArrayTest, ElementsStayContiguousThroughInsertsAndRemoves) {
  CArray<Entry, Entry&> entries;
  for (DWORD i = 0; i < 4; ++i) {
    Entry e{};
    std::snprintf(e.name, sizeof e.name, "F%u", i);
    e.size = i * 10;
    entries.Add(e);
  }
  Entry first{};
  std::strcpy(first.name, "HEAD");
  entries.InsertAt(0, first);
  entries.RemoveAt(2, 2);
  ASSERT_EQ(entries.GetSize(), 3);
  const Entry* raw = entries.GetData();
  EXPECT_STREQ(raw[0].name, "HEAD");
  EXPECT_STREQ(raw[1].name, "F0");
  EXPECT_STREQ(raw[2].name, "F3");
  entries.ElementAt(2).size = 99;
  EXPECT_EQ(entries[2].size, 99u);
  entries.RemoveAt(1, 50);  // clamped to the end
  EXPECT_EQ(entries.GetSize(), 1);

  CArray<int, int> numbers;
  numbers.InsertAt(3, 7);  // past the end: the gap is value-initialised
  EXPECT_EQ(std::vector<int>(numbers.GetData(), numbers.GetData() + numbers.GetSize()),
            (std::vector<int>{0, 0, 0, 7}));
}

}  // namespace
