#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dtesk/codepage.h"
#include "dtesk/separators.h"
#include "support/trail_byte_characters.h"

namespace {

using namespace dtesk::platform;

constexpr std::size_t kNone = kNoSeparator;

// The same character at each place of a path where a byte test of the last byte, or a backward
// search, mistakes its trail byte for a separator.
TEST(Separators, ATrailByteIsNeverASeparatorAnywhereInAPath) {
  ASSERT_EQ(GetCodePage(), 932u);
  struct Case {
    const char* place;
    std::string text;
    bool endsWithBackslash;
    bool endsWithPathSeparator;
    std::size_t lastBackslash;
    std::size_t lastPathSeparator;
    std::size_t nextBackslashAfterDrive;  // the first '\' from index 3 on
  };
  const std::vector<std::string> characters = dtesk::test::TrailByteCharacters();
  ASSERT_EQ(characters.size(), 120u);
  for (const std::string& ch : characters) {
    const Case cases[] = {
        {"last component", "C:\\DIR\\A" + ch, false, false, 6, 6, 6},
        {"inner component", "C:\\A" + ch + "B\\NAME", false, false, 7, 7, 7},
        {"right before a separator", "C:\\A" + ch + "\\", true, true, 6, 6, 6},
        {"right before a slash", "C:/A" + ch + "/", false, true, kNone, 6, kNone},
        {"the whole name", ch, false, false, kNone, kNone, kNone},
        {"the whole name, twice", ch + ch, false, false, kNone, kNone, kNone},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.place) + ", lead byte " +
                   std::to_string(static_cast<unsigned char>(ch[0])) + ", trail byte " +
                   std::to_string(static_cast<unsigned char>(ch[1])));
      EXPECT_EQ(EndsWithBackslash(c.text), c.endsWithBackslash);
      EXPECT_EQ(EndsWithPathSeparator(c.text), c.endsWithPathSeparator);
      EXPECT_EQ(LastBackslash(c.text), c.lastBackslash);
      EXPECT_EQ(LastPathSeparator(c.text), c.lastPathSeparator);
      EXPECT_EQ(NextBackslash(c.text, 3), c.nextBackslashAfterDrive);
      // Joining adds exactly one '\' unless the directory ends with a real one.
      EXPECT_EQ(JoinWithBackslash(c.text, "NAME"),
                c.text + (c.endsWithBackslash ? "" : "\\") + "NAME");
      EXPECT_EQ(JoinWithBackslash("C:\\DIR", c.text), "C:\\DIR\\" + c.text);
    }
  }
}

TEST(Separators, PlainTextAndTheEdgesOfATextGiveTheNaturalAnswers) {
  EXPECT_EQ(LastBackslash(""), kNone);
  EXPECT_FALSE(EndsWithBackslash(""));
  EXPECT_EQ(JoinWithBackslash("", "N"), "\\N");
  EXPECT_EQ(JoinWithBackslash("C:\\", "N"), "C:\\N");
  EXPECT_EQ(LastBackslash("C:\\A/B"), 2u);
  EXPECT_EQ(LastPathSeparator("C:\\A/B"), 4u);
  EXPECT_EQ(NextBackslash("C:\\A\\B", 3), 4u);
  EXPECT_EQ(NextBackslash("C:\\A\\B", 5), kNone);
  // 国 is 8D 91: its trail byte lies in the lead range, so the '\' after it is a separator.
  EXPECT_TRUE(EndsWithBackslash("C:\\\x8D\x91\\"));
  EXPECT_EQ(LastBackslash("C:\\\x8D\x91\\\x95\x5C"), 5u);
  // A lead byte at the very end stands alone: the '\' before it is still a whole character.
  EXPECT_EQ(LastBackslash("C:\\A\\\x95"), 4u);
}

// A cut at a field width keeps whole characters only: the double-byte character that straddles the
// width is left out, every other prefix is the byte prefix.
TEST(Separators, ACutToAWidthNeverSplitsACharacter) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::size_t kept;
  };
  const std::string so = "\x83\x5C";  // ソ
  const Case cases[] = {
      {std::string(31, 'A') + so, 32, 31},  // the character would need bytes 31 and 32
      {std::string(30, 'A') + so, 32, 32},  // it ends exactly at the width
      {std::string(31, 'A') + so, 33, 33},  // everything fits
      {so + so + "B", 3, 2},
      {so + "B", 0, 0},
      {"ABC", 2, 2},
      {"\x8D\x91\x8D\x91", 3,
       2},  // 国国: a trail byte in the lead range does not start a character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeCharPrefixLength(c.text, c.limit), c.kept) << c.text << " / " << c.limit;
  }
}

}  // namespace
