/*
 * Feeds small hand-built files to the handler's functions that read only the start of a project
 * file: the raw common header, the information decoded from its records, and the comment on the
 * first line of a source text. Header and Record build the bytes, and the fixture stores them as
 * files of kind 7 and reads them back with the test kind table. Output buffers are filled
 * beforehand with a marker, so a test can tell what a function wrote from what it left alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/test_handler.h"
#include "support/temp_tree.h"

namespace dtesk::test {
namespace {

// A header: length 64, then the given records, then the end mark.
std::string Header(std::initializer_list<std::string> records) {
  // The count of 2 is needed because the second byte is zero and would end a plain C string. The
  // low byte comes first, and the text is not padded to the 64 bytes it declares.
  std::string header("\x40\x00", 2);
  for (const std::string& record : records) header += record;
  header += '\xFF';
  return header;
}

// The size byte counts itself and the type byte as well: one data byte 0x09 of type 3 becomes 03
// 03 09.
std::string Record(char type, const std::string& data) {
  return std::string(1, static_cast<char>(data.size() + 2)) + type + data;
}

class HeaderReaders : public ::testing::Test {
 protected:
  HeaderReaders() : project(tree.Win("P") + "\\") {}

  int HeaderInf(const char* name, _STCOMMONHEADER_EX* info) {
    CString fileName(name);
    return handler.GetHeaderInfEx(&fileName, 7, &project, info, kTestKinds);
  }

  // Rewrites the same file on each call, so calls within one test do not affect each other. The
  // size is passed separately and may be smaller than the real buffer.
  int TopComment(const std::string& content, char* comment, LONG size) {
    tree.WriteFile("P/Prog/c.src", content);
    CString fileName("c");
    return handler.GetTopComment_IEC1131(comment, size, &fileName, 7, &project, kTestKinds);
  }

  TempTree tree;
  CString project;
  TestHandler handler;
};

// A file shorter than the header is no error: three bytes are stored and the fourth keeps its '#'.
// In the second form the size goes in as the buffer's capacity, 10, and comes out as the bytes
// read, 3.
TEST_F(HeaderReaders, CommonHeaderReadsWhatTheFileHolds) {
  tree.WriteFile("P/Prog/short.src", "abc");
  unsigned char header[64];
  std::memset(header, '#', sizeof header);
  CString fileName("short");
  EXPECT_TRUE(handler.GetCommonHeader(&fileName, 7, &project, header, kTestKinds));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 4), "abc#");

  unsigned char buffer[10];
  LONG size = 10;
  EXPECT_TRUE(handler.GetCommonHeaderEx(&fileName, 7, &project, buffer, &size, kTestKinds));
  EXPECT_EQ(size, 3);
}

// The records stand in the order 2, 1, 3, 5, so they must be found by type and not by position.
// Numbers are stored low byte first: 34 12 gives 0x1234, and a single byte 07 gives 7. The title
// fills its 32 characters.
TEST_F(HeaderReaders, HeaderInfDecodesTheRecords) {
  tree.WriteFile(
      "P/Prog/full.src",
      Header({Record(2, std::string("\x34\x12", 2)), Record(1, "Title" + std::string(27, ' ')),
              Record(3, "\x07"), Record(5, std::string("\x01\x02", 2))}));
  _STCOMMONHEADER_EX info;
  // The reader leaves this field alone, so the caller's value must still be there.
  info.dwReserved = 0xABCD;
  ASSERT_TRUE(HeaderInf("full", &info));
  EXPECT_EQ(info.dwReserved, 0xABCDu);
  EXPECT_STREQ(info.szTitle, ("Title" + std::string(27, ' ')).c_str());
  EXPECT_EQ(info.dwCpuType, 0x1234u);
  EXPECT_EQ(info.dwRecord3, 7u);
  EXPECT_EQ(info.dwRecord5, 0x0201u);
}

// The last record announces two data bytes but the file ends after one, so it counts as missing
// and gives 0xFFFF, like the absent record 5.
TEST_F(HeaderReaders, MissingOrCutRecordsCountAsMissing) {
  // No record 5; record 2's value is cut by the end of the file.
  tree.WriteFile("P/Prog/cut.src", std::string("\x40\x00", 2) + Record(1, "T") + Record(3, "\x09") +
                                       std::string("\x04\x02\x34", 3));
  _STCOMMONHEADER_EX info;
  ASSERT_TRUE(HeaderInf("cut", &info));
  // The title copy ignores the size of its record: after "T" it takes the six bytes of the
  // following records, and the other 25 places are filled with spaces.
  EXPECT_EQ(std::string(info.szTitle, 7), std::string("T\x03\x03\x09\x04\x02\x34", 7))
      << "the title copy runs on up to the bytes read";
  EXPECT_EQ(std::string(info.szTitle + 7, 25), std::string(25, ' '));
  EXPECT_EQ(info.dwRecord3, 9u);
  EXPECT_EQ(info.dwCpuType, 0xFFFFu);
  EXPECT_EQ(info.dwRecord5, 0xFFFFu);
}

TEST_F(HeaderReaders, FailuresLeaveTheInformationAlone) {
  _STCOMMONHEADER_EX info;
  std::memset(&info, 0x11, sizeof info);
  tree.MakeDir("P/Prog");
  EXPECT_FALSE(HeaderInf("none", &info));
  EXPECT_EQ(handler.LastFailure().cause, CFileException::fileNotFound);
  // These readers record kind 0 for a missing file, where Open records the caller's kind.
  EXPECT_EQ(handler.LastFailure().kind, 0);
  EXPECT_EQ(info.dwCpuType, 0x11111111u);
  CString fileName("none");
  unsigned char header[64];
  // The table has eight rows, so 8 is the first kind past its end.
  EXPECT_FALSE(handler.GetCommonHeader(&fileName, 8, &project, header, kTestKinds));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 2u) << "a kind outside the table";
}

// Without a kind table the calls fail with code 1. The error is reset in between so that each 1
// comes from its own call.
TEST_F(HeaderReaders, TheTableLessFormsAreNotSupported) {
  CString fileName("x");
  unsigned char header[64];
  char comment[8];
  _STCOMMONHEADER_EX info;
  EXPECT_FALSE(handler.GetCommonHeader(&fileName, 7, &project, header));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 1u);
  handler.ResetError();
  EXPECT_FALSE(handler.GetTopComment_IEC1131(comment, 8, &fileName, 7, &project));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 1u);
  handler.ResetError();
  EXPECT_FALSE(handler.GetHeaderInfEx(&fileName, 7, &project, &info));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 1u);
}

// The comment has to open and close on the first line, otherwise the result is empty and the call
// still succeeds. The last "*)" of the line ends it, so an earlier one stays in the text.
TEST_F(HeaderReaders, TopCommentTakesTheFirstLinesComment) {
  struct Case {
    std::string content;
    const char* comment;
  };
  const Case cases[] = {
      {"(* two words *)\nnext", " two words "},
      {"(* open only\n*)", ""},
      {"no comment\n(* later *)", ""},
      {"(* a * b *) c *)\r\n", " a * b *) c "},
      {"(*x*)\r\n", "x"},
  };
  for (const Case& c : cases) {
    char comment[64];
    // With this filler an empty result proves that a terminator was written.
    std::memset(comment, '#', sizeof comment);
    EXPECT_TRUE(TopComment(c.content, comment, sizeof comment)) << c.content;
    EXPECT_STREQ(comment, c.comment) << c.content;
  }
}

// A size of 5 leaves room for four characters and the terminator; the byte after them must stay
// untouched.
TEST_F(HeaderReaders, TopCommentIsCutToItsBuffer) {
  char comment[8];
  std::memset(comment, '#', sizeof comment);
  EXPECT_TRUE(TopComment("(*abcdefgh*)\n", comment, 5));
  EXPECT_STREQ(comment, "abcd");
  EXPECT_EQ(comment[5], '#');
}

// The line end must come after at most 199 bytes: 2 + 198 = 200 fails, 2 + 195 + 2 = 199 passes.
// The failure also empties the caller's old text.
TEST_F(HeaderReaders, ALineLongerThan199BytesHasNoEnd) {
  char comment[8] = "old";
  EXPECT_FALSE(TopComment("(*" + std::string(198, 'x') + "\n", comment, sizeof comment));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 513u);
  EXPECT_STREQ(comment, "");
  EXPECT_TRUE(TopComment("(*" + std::string(195, 'x') + "*)\n", comment, sizeof comment));
}

}  // namespace
}  // namespace dtesk::test
