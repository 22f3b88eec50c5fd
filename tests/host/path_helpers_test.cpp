/*
 * Checks the path helpers on double-byte text, where the second byte of a character can equal a
 * backslash or a bar. Such a byte must not be taken for a separator or a forbidden character, so
 * the helpers have to step through a string from its start, character by character. Hand-picked
 * cases come first, then the full set from TrailByteCharacters. The last tests cover the
 * classification of real entries in a temporary tree and the trimming of blanks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dtesk/path_helpers.h"
#include "support/temp_tree.h"
#include "support/trail_byte_characters.h"

namespace {

TEST(PathHelpers, AddBackSlashLooksAtWholeCharacters) {
  struct Case {
    const char* path;
    const char* result;
  };
  // A separator is added unless the last whole character already is one, so an empty path becomes
  // a lone backslash.
  const Case cases[] = {
      {"C:\\WORK", "C:\\WORK\\"},
      {"C:\\WORK\\", "C:\\WORK\\"},
      {"", "\\"},
      {"C:\\\x95\x5C", "C:\\\x95\x5C\\"},  // 表 ends in a trail byte 5C
  };
  for (const Case& c : cases) {
    CString path(c.path);
    AddBackSlashCString(&path);
    EXPECT_EQ(path, c.result) << c.path;
    // AddBackSlash works in place, so the buffer needs room for one more character and the
    // terminator.
    unsigned char buffer[32] = {};
    std::strcpy(reinterpret_cast<char*>(buffer), c.path);
    AddBackSlash(buffer);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), c.result) << c.path;
  }
}

TEST(PathHelpers, SeparatorsAreFoundByWalkingForward) {
  const char* path = "C:\\WORK\\\x8D\x91\\OLD";  // 国 ends in a byte of the lead range
  // The separator at 10 follows the byte 91. A backward look would take 91 5C for one character
  // and miss it; walking forward pairs 8D with 91 first.
  EXPECT_EQ(dtesk::host::FindLastSeparator(path), path + 10);
  const char* trail = "C:\\WORK\\AB\x95\x5C";  // 表's trail byte is no separator
  // The 5C at offset 11 belongs to the character begun at 10, which leaves the separator at 7.
  EXPECT_EQ(dtesk::host::FindLastSeparator(trail), trail + 7);
  const char* slash = "C:/WORK/OLD";
  EXPECT_EQ(dtesk::host::FindLastSeparator(slash), slash + 7);
  EXPECT_EQ(dtesk::host::FindLastSeparator("OLD"), nullptr);
}

TEST(PathHelpers, PlainNamesStayInTheirDirectory) {
  // This check is about leaving the directory, not about legal names: "x*" and the empty name pass
  // here, while CheckDirCharValidity refuses "a*".
  for (const char* name : {"MAIN", "a.b", "", ".x", "x.", "\x95\x5C", "x*", " ", "...", ".. "}) {
    EXPECT_TRUE(dtesk::host::IsPlainName(name)) << '"' << name << '"';
  }
  for (const char* name : {".", "..", "a\\b", "a/b", "C:x", "..\\x", "\\", "a:"}) {
    EXPECT_FALSE(dtesk::host::IsPlainName(name)) << name;
  }
}

TEST(PathHelpers, CheckDirCharValidityRejectsWhatNoNameMayHold) {
  for (const char* name : {"PROJECT", "A_B-1", "\x95\x5C\x8D\x91", "with space"}) {
    CString text(name);
    EXPECT_TRUE(CheckDirCharValidity(&text, 7)) << name;
  }
  // The last name ends in a lead byte with no trail byte, which is refused as half a character.
  for (const char* name :
       {"a\\b", "a/b", "a:b", "a*", "a?", "a\"", "a<", "a>", "a|", "a\tb", "A\x95"}) {
    CString text(name);
    for (LONG format : {6, 7, 8}) EXPECT_FALSE(CheckDirCharValidity(&text, format)) << name;
  }
}

// Every double-byte character whose trail byte is '\' or '|', as a name and at the end of a path:
// the host's helpers see the character, never the byte.
TEST(PathHelpers, TrailBytesAreNeitherSeparatorsNorForbiddenCharacters) {
  for (const std::string& ch : dtesk::test::TrailByteCharacters()) {
    // Names the failing character by its two bytes as one number: 95 5C gives 0x955C, shown as
    // 38236.
    SCOPED_TRACE(static_cast<unsigned char>(ch[0]) * 256 + static_cast<unsigned char>(ch[1]));
    CString name(("A" + ch).c_str());
    for (LONG format : {6, 7, 8}) EXPECT_TRUE(CheckDirCharValidity(&name, format));
    EXPECT_TRUE(dtesk::host::IsPlainName(name));
    const std::string path = "C:\\W\\A" + ch;
    EXPECT_FALSE(dtesk::host::EndsWithBackslash(path.c_str()));
    // The path begins with C:\W\, so its last real separator is at offset 4 whatever character
    // follows.
    EXPECT_EQ(dtesk::host::FindLastSeparator(path.c_str()), path.c_str() + 4);
    CString withSeparator(path.c_str());
    AddBackSlashCString(&withSeparator);
    EXPECT_EQ(withSeparator, (path + "\\").c_str());
    EXPECT_TRUE(dtesk::host::EndsWithBackslash(withSeparator));
  }
}

TEST(PathHelpers, PathDiagnosisClassifiesEntries) {
  dtesk::test::TempTree tree;
  tree.MakeDir("dir");
  tree.WriteFile("file");
  struct Case {
    std::string path;
    SHORT result;
  };
  // Asking for DIR finds the directory made as dir, so case does not matter. A missing parent
  // gives the same result as a missing entry.
  const Case cases[] = {
      {tree.Win("DIR"), kPathIsDirectory}, {tree.Win("dir") + "\\", kPathIsDirectory},
      {tree.Win(""), kPathIsDirectory},    {tree.Win("file"), kPathIsFile},
      {tree.Win("none"), kPathMissing},    {tree.Win("none/deeper"), kPathMissing},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    // Starts at -1 so that a call which leaves the result unset shows up. The call returns true
    // for missing entries too; the finding is in the result alone.
    SHORT result = -1;
    EXPECT_TRUE(PathDiagnosis(reinterpret_cast<unsigned char*>(path.data()), &result));
    EXPECT_EQ(result, c.result) << c.path;
  }
}

TEST(PathHelpers, TrimRightSpaceRemovesTrailingBlanks) {
  CString path("C:\\WORK \t  ");
  TrimRightSpaceFromPathString(&path);
  EXPECT_EQ(path, "C:\\WORK");
}

}  // namespace
