#include "dtesk/cstring_array.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Joined(const CStringArray& a) {
  std::string out;
  for (const CString& s : a) out += std::string(s) + ",";
  return out;
}

TEST(CStringArrayTest, InsertGrowsAndRemoveClamps) {
  CStringArray a;
  EXPECT_EQ(a.Add("b"), 0);
  EXPECT_EQ(a.Add(CString("d")), 1);
  a.InsertAt(0, "a");
  a.InsertAt(2, CString("c"), 2);
  EXPECT_EQ(Joined(a), "a,b,c,c,d,");
  a.InsertAt(7, "z");  // past the end: the gap is filled with empty strings
  EXPECT_EQ(Joined(a), "a,b,c,c,d,,,z,");
  a.RemoveAt(5, 99);
  EXPECT_EQ(Joined(a), "a,b,c,c,d,");
  a.RemoveAt(2);
  a.ElementAt(0) += "!";
  a.SetAt(1, "B");
  EXPECT_EQ(Joined(a), "a!,B,c,d,");
  // Inserting an element of the array itself.
  a.InsertAt(0, a[3]);
  EXPECT_EQ(Joined(a), "d,a!,B,c,d,");
  CStringArray b;
  b.Add("x");
  EXPECT_EQ(a.Append(b), 5);
  EXPECT_EQ(a.GetCount(), 6);
  a.RemoveAll();
  EXPECT_TRUE(a.IsEmpty());
}

}  // namespace
