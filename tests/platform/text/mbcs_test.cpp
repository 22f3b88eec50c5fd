#include "platform/text/mbcs.h"

#include <gtest/gtest.h>

#include "dtesk/codepage.h"

namespace {

using namespace crt;

class MbcsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dtesk::platform::SetCodePage(932)); }
  void TearDown() override { dtesk::platform::SetCodePage(932); }
};

TEST_F(MbcsTest, SearchesWalkWholeCharacters) {
  const char* path = "C:\\\x95\x5C\\\x83\x5C";  // C:\表\ソ
  EXPECT_EQ(_mbschr(path, '\\') - path, 2);
  EXPECT_EQ(_mbsrchr(path, '\\') - path, 5);
  EXPECT_EQ(_mbschr("\x95\x5C\x83\x5C", '\\'), nullptr);
  EXPECT_EQ(_mbsrchr("\x95\x5C", '\\'), nullptr);
  // 国 (8D 91) before 表: the boundary comes from walking, not from the byte before 5C.
  EXPECT_EQ(_mbschr("\x8D\x91\x95\x5C", '\\'), nullptr);
  // A double-byte character can be searched for whole.
  EXPECT_EQ(_mbschr("a\x95\x5C", 0x955Cu) - "a\x95\x5C", 1);
  const char* s = "ab";
  EXPECT_EQ(_mbschr(s, 0), s + 2);
  EXPECT_EQ(_mbsrchr(s, 0), s + 2);
  // A lead byte followed by the terminating zero ends the string.
  const char* cut = "a\x95";
  EXPECT_EQ(_mbschr(cut, 0x95), nullptr);
  EXPECT_EQ(_mbschr(cut, 0), cut + 1);
  EXPECT_EQ(_mbsinc(cut + 1), cut + 2);
  EXPECT_EQ(_mbsinc("\x95\x5Cx") - "\x95\x5Cx", 2);
}

TEST_F(MbcsTest, SubstringMatchesStartAtBoundaries) {
  const char* s =
      "\x83\x5C"
      "a\\a";  // ソ a \ a
  EXPECT_EQ(_mbsstr(s, "\\a") - s, 3);
  EXPECT_EQ(_mbsstr("\x83\x5C"
                    "a",
                    "\\a"),
            nullptr);
  EXPECT_EQ(_mbsstr(s, ""), s);
  EXPECT_EQ(_mbsstr(s, "zz"), nullptr);
  // A lead byte that ends the searched-for string ends it as the zero would.
  const char* ab = "ab";
  EXPECT_EQ(_mbsstr(ab, "b\x95"), ab + 1);
  const char* empty = "";
  EXPECT_EQ(_mbsstr(empty, "\x95"), empty);
}

TEST_F(MbcsTest, ByteTypes) {
  struct Case {
    unsigned char byte;
    int type;
    int expected;
  };
  const Case cases[] = {
      {'A', 0, _MBC_SINGLE},   {0xB1, 0, _MBC_SINGLE},  {0x81, 0, _MBC_LEAD},
      {0x9F, 0, _MBC_LEAD},    {0xE0, 0, _MBC_LEAD},    {0xFC, 0, _MBC_LEAD},
      {0x80, 0, _MBC_ILLEGAL}, {0xA0, 0, _MBC_ILLEGAL}, {0xFD, 0, _MBC_ILLEGAL},
      {0x5C, 1, _MBC_TRAIL},   {0x40, 1, _MBC_TRAIL},   {0xFC, 1, _MBC_TRAIL},
      {0x7F, 1, _MBC_ILLEGAL}, {0x3F, 1, _MBC_ILLEGAL}, {0xFD, 1, _MBC_ILLEGAL},
  };
  for (const Case& c : cases)
    EXPECT_EQ(_mbbtype(c.byte, c.type), c.expected) << int{c.byte} << " type " << c.type;
  EXPECT_TRUE(_ismbblead(0x95));
  EXPECT_FALSE(_ismbblead(0x5C));
  EXPECT_FALSE(_ismbblead(0xA1));
}

TEST(CrtStrings, CaseInsensitiveCompareAndAtol) {
  EXPECT_EQ(crt::_strnicmp("ZAQR.dat", "zaqr.DAT", 8), 0);
  EXPECT_EQ(crt::_strnicmp("abcX", "ABCy", 3), 0);
  EXPECT_LT(crt::_strnicmp("a", "B", 1), 0);
  EXPECT_LT(crt::_strnicmp("_", "A", 1), 0);  // folded to lower case: 0x5F before 0x61
  EXPECT_LT(crt::_stricmp("ab", "abc"), 0);
  struct Case {
    const char* text;
    LONG value;
  };
  const Case cases[] = {{"  42x", 42},
                        {"-17", -17},
                        {"+5", 5},
                        {"abc", 0},
                        {"", 0},
                        {"2147483647", 2147483647},
                        {"99999999999", INT32_MAX},
                        {"-99999999999", INT32_MIN}};
  for (const Case& c : cases) EXPECT_EQ(crt::atol(c.text), c.value) << c.text;
}

}  // namespace
