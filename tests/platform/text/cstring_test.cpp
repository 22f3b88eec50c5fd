#include "dtesk/cstring.h"

#include <gtest/gtest.h>

#include "dtesk/codepage.h"

namespace {

// Code page 932 bytes used below. 表 and ソ end in 0x5C (the backslash); ア ends in 0x41 ('A'),
// ヂ in 0x61 ('a'), ホ in 0x7A ('z'); ャ is 83 83 and 国 8D 91, trail bytes in the lead-byte range.
#define HYO "\x95\x5C"
#define SO "\x83\x5C"
#define A_KATA "\x83\x41"
#define DI_KATA "\x83\x61"
#define HO_KATA "\x83\x7A"
#define KOKU "\x8D\x91"
#define SMALL_YA "\x83\x83"
#define FW_A "\x82\x60"        // Ａ
#define FW_SMALL_A "\x82\x81"  // ａ

class CStringTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dtesk::platform::SetCodePage(932)); }
  void TearDown() override { dtesk::platform::SetCodePage(932); }
};

TEST_F(CStringTest, BackslashSearchesSkipTrailBytes) {
  const CString path("C:\\" HYO "\\" SO);  // C:\表\ソ
  EXPECT_EQ(path.Find('\\'), 2);
  EXPECT_EQ(path.Find('\\', 3), 5);
  EXPECT_EQ(path.Find('\\', 6), -1);  // the 5C of ソ is a trail byte
  EXPECT_EQ(path.ReverseFind('\\'), 5);
  EXPECT_EQ(CString(HYO).ReverseFind('\\'), -1);
  EXPECT_EQ(CString(HYO SO).Find('\\'), -1);
  EXPECT_EQ(path.FindOneOf("/\\"), 2);
  EXPECT_EQ(CString(HYO "x").FindOneOf("\\x"), 2);
}

TEST_F(CStringTest, BoundariesAreFoundFromTheStart) {
  // 国 then 表: the byte 0x91 before 0x95 is a trail byte although it is in the lead range, so the
  // 5C that follows belongs to 表; a backward test would call 91 95 a character and 5C a backslash.
  const CString s(KOKU HYO "\\a");
  EXPECT_EQ(s.Find('\\'), 4);
  EXPECT_EQ(s.ReverseFind('\\'), 4);
  // A start inside a character does not split it.
  EXPECT_EQ(CString(HYO "\\").Find('\\', 1), 2);
  // A substring match must start at a boundary: "\x5C" + "a" inside ソ + a.
  EXPECT_EQ(CString(SO "a").Find("\\a"), -1);
  EXPECT_EQ(CString(SO "\\a").Find("\\a"), 2);
  EXPECT_EQ(CString("ab").Find(""), 0);
  EXPECT_EQ(CString("ab").Find("b", 5), -1);
}

TEST_F(CStringTest, ReplaceAndRemoveLeaveTrailBytesAlone) {
  CString s("a\\" HYO "\\" SO);
  EXPECT_EQ(s.Replace('\\', '/'), 2);
  EXPECT_EQ(s, "a/" HYO "/" SO);

  CString t("\\" SO "\\\\" HYO);
  EXPECT_EQ(t.Replace("\\", "\\\\"), 3);
  EXPECT_EQ(t, "\\\\" SO "\\\\\\\\" HYO);

  CString u(HYO "\\x\\");
  EXPECT_EQ(u.Remove('\\'), 2);
  EXPECT_EQ(u, HYO "x");

  CString v("aaa");
  EXPECT_EQ(v.Replace("aa", "b"), 1);  // left to right, without overlap
  EXPECT_EQ(v, "ba");
  EXPECT_EQ(v.Replace("", "x"), 0);
}

TEST_F(CStringTest, TrimsWalkWholeCharacters) {
  CString s("x\\" HYO "\\\\");
  s.TrimRight('\\');
  EXPECT_EQ(s, "x\\" HYO);
  s.TrimRight("\\");
  EXPECT_EQ(s, "x\\" HYO);

  CString t("  \t" A_KATA " \r\n");
  t.TrimRight();
  EXPECT_EQ(t, "  \t" A_KATA);
  t.TrimLeft();
  EXPECT_EQ(t, A_KATA);

  CString u("..a.b..");
  u.TrimLeft('.');
  EXPECT_EQ(u, "a.b..");
  u.TrimRight(". ");
  EXPECT_EQ(u, "a.b");

  // A double-byte character in the set is trimmed whole.
  CString w(HYO "a" HYO HYO);
  w.TrimRight(HYO);
  EXPECT_EQ(w, HYO "a");
}

TEST_F(CStringTest, AsciiTextFindsAndTrimsAsTheCharacterWalkDoes) {
  const CString path("C:\\a\\b");
  EXPECT_EQ(path.Find('\\'), 2);
  EXPECT_EQ(path.Find('\\', 2), 2);
  EXPECT_EQ(path.Find('\\', 3), 4);
  EXPECT_EQ(path.Find('\\', 5), -1);
  EXPECT_EQ(path.Find('\\', 99), -1);
  EXPECT_EQ(path.Find('\\', -3), 2);
  EXPECT_EQ(path.Find('\x95'), -1);
  EXPECT_EQ(path.Find('\0'), -1);

  CString blank(" \t\r\n ");
  blank.TrimRight();
  EXPECT_EQ(blank, "");
  CString dots("a. .");
  dots.TrimRight(". ");
  EXPECT_EQ(dots, "a");
  dots.TrimRight('a');
  EXPECT_EQ(dots, "");
}

TEST_F(CStringTest, CaseChangesSkipTrailBytes) {
  // Trail bytes in the letter range stay as they are; full-width letters change case.
  CString s("ab" DI_KATA HO_KATA SMALL_YA FW_SMALL_A "z");
  s.MakeUpper();
  EXPECT_EQ(s, "AB" DI_KATA HO_KATA SMALL_YA FW_A "Z");
  CString k("A" A_KATA FW_A);
  k.MakeLower();
  EXPECT_EQ(k, "a" A_KATA FW_SMALL_A);

  // Greek and Cyrillic letters of the double-byte rows, Cyrillic lower case around the gap at 847F.
  CString g("\x83\xBF\x84\x7E\x84\x80");  // α н о
  g.MakeUpper();
  EXPECT_EQ(g, "\x83\x9F\x84\x4E\x84\x4F");
  g.MakeLower();
  EXPECT_EQ(g, "\x83\xBF\x84\x7E\x84\x80");

  // Single-byte katakana have no case; a lead byte at the very end is left alone.
  CString h("\xB1q\x83");
  h.MakeUpper();
  EXPECT_EQ(h, "\xB1Q\x83");
}

TEST_F(CStringTest, CompareNoCaseFoldsLettersOnly) {
  EXPECT_EQ(CString("Abc" FW_SMALL_A).CompareNoCase("aBC" FW_A), 0);
  EXPECT_NE(CString(A_KATA).CompareNoCase(DI_KATA), 0);  // trail 'A' vs trail 'a'
  EXPECT_LT(CString("a").CompareNoCase("B"), 0);
  EXPECT_GT(CString("ab").CompareNoCase("A"), 0);
  EXPECT_LT(CString("_").CompareNoCase("A"), 0);  // letters fold to lower case
  // Characters compare by code: a single-byte katakana (A1..DF) sorts before any double-byte one.
  EXPECT_LT(CString("\xB1").Compare(A_KATA), 0);
  EXPECT_LT(CString("a").Compare("b"), 0);
  EXPECT_TRUE(CString("x") == "x");
  EXPECT_TRUE("y" > CString("x"));
}

TEST_F(CStringTest, ExtractionClampsItsArguments) {
  const CString s("abcdef");
  EXPECT_EQ(s.Left(2), "ab");
  EXPECT_EQ(s.Left(-1), "");
  EXPECT_EQ(s.Left(99), "abcdef");
  EXPECT_EQ(s.Right(2), "ef");
  EXPECT_EQ(s.Right(99), "abcdef");
  EXPECT_EQ(s.Mid(4), "ef");
  EXPECT_EQ(s.Mid(9), "");
  EXPECT_EQ(s.Mid(-3, 2), "ab");
  EXPECT_EQ(s.Mid(2, 99), "cdef");
  EXPECT_EQ(CString("ab;cd").SpanExcluding(";"), "ab");
  EXPECT_EQ(CString(HYO "\\x").SpanExcluding("\\"), HYO);
  EXPECT_EQ(CString("aab").SpanIncluding("a"), "aa");
}

TEST_F(CStringTest, InsertDeleteAndReverse) {
  CString s("abc");
  EXPECT_EQ(s.Insert(1, 'x'), 4);
  EXPECT_EQ(s.Insert(99, "yz"), 6);
  EXPECT_EQ(s, "axbcyz");
  EXPECT_EQ(s.Delete(1, 2), 4);
  EXPECT_EQ(s.Delete(3, 99), 3);
  EXPECT_EQ(s, "acy");
  CString r("a" HYO "b");
  r.MakeReverse();
  EXPECT_EQ(r, "b" HYO "a");
}

TEST_F(CStringTest, FormatAndBuffers) {
  CString s;
  s.Format("%s-%03d-%c", "ab", 7, 'z');
  EXPECT_EQ(s, "ab-007-z");
  s.AppendFormat("%lld", 123456789012LL);
  EXPECT_EQ(s, "ab-007-z123456789012");
  const std::string longText(5000, 'q');
  s.Format("<%s>", longText.c_str());
  EXPECT_EQ(s.GetLength(), 5002);

  CString b("xy");
  char* buffer = b.GetBuffer(10);
  EXPECT_STREQ(buffer, "xy");
  std::snprintf(buffer, 11, "%s", "hello");
  b.ReleaseBuffer();
  EXPECT_EQ(b, "hello");
  EXPECT_EQ(b.GetLength(), 5);

  char* fixed = b.GetBufferSetLength(3);
  fixed[2] = '!';
  b.ReleaseBuffer(3);
  EXPECT_EQ(b, "he!");

  // A buffer filled to its end without a zero keeps its whole length.
  CString full;
  char* raw = full.GetBuffer(4);
  for (int i = 0; i < 4; ++i) raw[i] = 'k';
  full.ReleaseBuffer(-1);
  EXPECT_EQ(full, "kkkk");
}

TEST_F(CStringTest, OtherCodePagesUseTheirOwnLeadBytes) {
  // In 1252 every byte is a character: 0x95 0x5C is a bullet and a backslash.
  ASSERT_TRUE(dtesk::platform::SetCodePage(1252));
  EXPECT_EQ(CString(HYO).Find('\\'), 1);
  CString s("\xE9t\xE9");
  s.MakeUpper();
  EXPECT_EQ(s, "\xC9T\xC9");
  // In 950 (lead 81-FE, trail 40-7E and A1-FE) 0xA1 0x5C is one character.
  ASSERT_TRUE(dtesk::platform::SetCodePage(950));
  EXPECT_EQ(CString("\xA1\x5C\\").Find('\\'), 2);
  CString wide("\xA2\xE9\xA3\x40");  // ａｗ: the lower-case row continues in the next lead byte
  wide.MakeUpper();
  EXPECT_EQ(wide, "\xA2\xCF\xA2\xE5");
  ASSERT_TRUE(dtesk::platform::SetCodePage(936));
  CString gbk("\xA3\xE1x");
  gbk.MakeUpper();
  EXPECT_EQ(gbk, "\xA3\xC1X");
}

}  // namespace
