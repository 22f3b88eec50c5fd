#include "dtesk/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/os.h"

namespace {

using namespace dtesk::platform;

class CodePageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SetCodePage(932)); }
  void TearDown() override { SetCodePage(932); }
};

TEST_F(CodePageTest, ConvertsWithTheWindowsTable) {
  EXPECT_EQ(ToUtf8("C:\\\x95\x5C\\\xB1"), "C:\\表\\ｱ");  // 0x5C stays a backslash, not a yen sign
  EXPECT_EQ(ToUtf8("~"), "~");
  EXPECT_EQ(FromUtf8("表\\ｱ"), "\x95\x5C\\\xB1");
  // Many to one: the wave dash and the full-width tilde are both 0x8160.
  EXPECT_EQ(FromUtf8("\uFF5E"), "\x81\x60");
  if (dtesk::test::RunningUnderWine()) {
    // Wine's table of 932 has no best fit for the wave dash: it stays UTF-8.
    EXPECT_EQ(FromUtf8("\u301C"), "\u301C");
  } else {
    EXPECT_EQ(FromUtf8("\u301C"), "\x81\x60");
  }
}

TEST_F(CodePageTest, InvalidSequencesRoundTripAsRawBytes) {
  struct Case {
    const char* bytes;
    const char* what;
  };
  const Case cases[] = {
      {"a\x81 b", "lead byte followed by a byte that is no trail byte"},
      {"\x80", "byte that is no character"},
      {"\xFD\xFE\xFF", "bytes above the lead range"},
      {"ab\x95", "lead byte at the end"},
      {"\x85\x40", "lead byte of an unassigned row"},
      {"\x95\x5C\x81\x7F\x88\x9F", "valid text around an invalid pair"},
  };
  for (const Case& c : cases) {
    const std::string utf8 = ToUtf8(c.bytes);
    EXPECT_EQ(FromUtf8(utf8), c.bytes) << c.what;
    EXPECT_FALSE(TryToUtf8(c.bytes).has_value()) << c.what;
  }
  // And the other way: bytes that are not UTF-8 are kept as they are (x E8 A1 is a name written
  // in code page 932 by a Windows machine: it reads as x陦).
  for (const std::string& utf8 :
       {std::string("\xFF"
                    "a"),
        std::string("x\xE8\xA1"), std::string("\xC0\xAF"), std::string("\xED\xA0\x80")}) {
    EXPECT_EQ(FromUtf8(utf8), utf8);
    EXPECT_FALSE(TryFromUtf8(utf8).has_value());
  }
  // A character the code page lacks passes through as its UTF-8 bytes.
  EXPECT_EQ(FromUtf8("\u00E9"), "\xC3\xA9");
  EXPECT_FALSE(TryFromUtf8("\u00E9").has_value());
  EXPECT_EQ(TryFromUtf8("表"), std::optional<std::string>("\x95\x5C"));
}

TEST_F(CodePageTest, SubstitutionNeverLeavesALeadByte) {
  bool substituted = false;
  // é is not in 932; C3 A9 as raw bytes would be a katakana and a lead byte.
  EXPECT_EQ(FromUtf8Substituting("a\u00E9\\b", '?', &substituted), "a?\\b");
  EXPECT_TRUE(substituted);
  EXPECT_EQ(FromUtf8Substituting("\xE8\xA1\\", '?', &substituted), "??\\");
  EXPECT_EQ(FromUtf8Substituting("表\\", '?', &substituted), "\x95\x5C\\");
  EXPECT_FALSE(substituted);
  // The converter's one-way mappings into ASCII (yen sign to 0x5C, overline to 0x7E) do not count:
  // a Linux name holding them must not gain a backslash.
  EXPECT_EQ(FromUtf8Substituting("..\u00A5..\u00A5x\u203E", '?', &substituted), "..?..?x?");
  EXPECT_TRUE(substituted);
  EXPECT_FALSE(TryFromUtf8("\u00A5").has_value());
  EXPECT_EQ(FromUtf8("a\u00A5"), "a\xC2\xA5");
  for (const char* name : {"\xC3\xA9", "\xE9\x80", "\xF0\x9F\x98\x80x", "a\xFF"})
    EXPECT_TRUE(IsWellFormed(FromUtf8Substituting(name))) << name;
}

TEST_F(CodePageTest, WellFormedMeansWholeCharacters) {
  struct Case {
    const char* bytes;
    bool wellFormed;
  };
  const Case cases[] = {
      {"plain", true}, {"\x95\x5C\\\xB1", true}, {"\x8D\x91", true},
      {"\x95", false}, {"\x81 ", false},         {"\x81\x7F", false},
      {"\x80", false}, {"\xA0", false},          {"\xFD", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWellFormed(c.bytes), c.wellFormed) << c.bytes;
  EXPECT_FALSE(IsWellFormed(std::string_view("a\0b", 3)));
  EXPECT_TRUE(IsWellFormed("\xE9\x20", *FindCodePage(1252)));
  EXPECT_FALSE(IsWellFormed("\x81", *FindCodePage(1252)));  // one of the five undefined bytes
}

// The converters are not taken at their word: glibc's CP949 consumes a code it cannot convert up
// to the end of the text while still reporting it, and its CP950 turns U+0080 into the lone byte
// 0x80, which the page's tables do not take for a character.
TEST_F(CodePageTest, ConverterQuirksKeepTheTablesRule) {
  ASSERT_TRUE(SetCodePage(949));
  const std::string cut = "\xA1\xA8\xA2\xE8";  // a valid pair, then a pair of no character
  EXPECT_EQ(ToUtf8(cut), "\u3003\xA2\xE8");
  EXPECT_EQ(FromUtf8(ToUtf8(cut)), cut);
  EXPECT_FALSE(TryToUtf8(cut).has_value());

  ASSERT_TRUE(SetCodePage(950));
  bool substituted = false;
  EXPECT_EQ(FromUtf8Substituting("a\u0080\\", '?', &substituted), "a?\\");
  EXPECT_TRUE(substituted);
  EXPECT_FALSE(TryFromUtf8("\u0080").has_value());
  EXPECT_EQ(FromUtf8("a\u0080"), "a\xC2\x80");
}

TEST_F(CodePageTest, TheSettingSelectsConverterAndTables) {
  EXPECT_EQ(GetCodePage(), 932u);
  EXPECT_FALSE(SetCodePage(65001));
  EXPECT_EQ(GetCodePage(), 932u);
  struct Case {
    UINT page;
    const char* bytes;
    const char* utf8;
  };
  const Case cases[] = {
      {936, "\xD6\xD0", "中"},
      {949, "\xC7\xD1", "한"},
      {950, "\xA4\xA4", "中"},
      {1252, "\xE9\x80", "é€"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetCodePage(c.page));
    EXPECT_EQ(ToUtf8(c.bytes), c.utf8) << c.page;
    EXPECT_EQ(FromUtf8(c.utf8), c.bytes) << c.page;
  }
}

TEST_F(CodePageTest, ThreadsConvertIndependently) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&failures, t] {
      for (int i = 0; i < 2000; ++i)
        if (FromUtf8(ToUtf8("\x95\x5C"
                            "abc\x8D\x91")) !=
            "\x95\x5C"
            "abc\x8D\x91")
          ++failures[t];
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
