/*
 * Feeds small header buffers built in memory to the readers for the title, the CPU code and the
 * CPU name, and checks the CPU table lookups by themselves. Header makes the buffer, while
 * TitleRecord and Concat supply the records that go into it. A record is a length byte that counts
 * the whole record, a type byte and the data; type 1 carries the title and type 2 the CPU code.
 * Outputs are preloaded with marker values, because a failed read leaves the CPU code alone but
 * empties the title.
 */
#include "formats/common/program_header.h"

#include <gtest/gtest.h>

#include <vector>

#include "dtesk/error_handler.h"
#include "dtesk/zaqr_file_handler.h"
#include "platform/platform.h"

namespace dtesk::common {
namespace {

using Bytes = std::vector<BYTE>;

const S_CpuTypeInfo* const kTable = VEZTeskZAQRFileHandler::m_ZaqrCpuTypeInfo;

// A 128-byte read buffer: header length 64, the given records, 0xFF up to the header's end.
Bytes Header(const Bytes& records) {
  // The fill also acts as the end mark: without records, the byte at offset 2 is already 0xFF and
  // the walk stops there.
  Bytes header(128, 0xFF);
  header[0] = 64;
  header[1] = 0;
  std::copy(records.begin(), records.end(), header.begin() + 2);
  return header;
}

Bytes TitleRecord(const std::string& text) {
  Bytes record(text.size() + 2);
  // The length includes the two leading bytes, so "X" gives 3. One byte holds it only for texts of
  // up to 253 characters.
  record[0] = static_cast<BYTE>(record.size());
  record[1] = 1;
  std::copy(text.begin(), text.end(), record.begin() + 2);
  return record;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(ProgramHeader, CpuLookupsWalkTheTable) {
  WORD code = 0xAAAA;
  EXPECT_TRUE(HostCodeForFileCode(kTable, 0x0013, &code));
  EXPECT_EQ(code, 0x0022);
  EXPECT_TRUE(FileCodeForHostCode(kTable, 0x0022, &code));
  EXPECT_EQ(code, 0x0013);

  // One marker serves all three failing lookups, since none of them may write to the output.
  code = 0xAAAA;
  EXPECT_FALSE(HostCodeForFileCode(kTable, 0x0020, &code));  // a host code is no file code
  EXPECT_FALSE(FileCodeForHostCode(kTable, 0x0011, &code));  // and the other way round
  EXPECT_FALSE(FileCodeForHostCode(kTable, 0, &code));       // 0 ends the table, never found
  EXPECT_EQ(code, 0xAAAA);

  CString name = "unchanged";
  EXPECT_TRUE(NameRForHostCode(kTable, 0x0023, &name));
  EXPECT_STREQ(name, "ZQ-14H");
  EXPECT_TRUE(NameMForHostCode(kTable, 0x0020, &name));
  EXPECT_STREQ(name, "ZQ-11");
  name = "unchanged";
  EXPECT_FALSE(NameMForHostCode(kTable, 0x0013, &name));
  EXPECT_STREQ(name, "unchanged");
}

TEST(ProgramHeader, TitleAndCpuAreFoundWhereverTheyStand) {
  VEZTeskErrorHandler errors;
  // The title is reached only by stepping over the 4-byte CPU record. The CPU value is stored low
  // byte first, so 0x12, 0x00 is file code 0x0012, which the table turns into host code 0x0021.
  // The 24 blanks that pad the title are cut from the result.
  const Bytes header =
      Header(Concat({{4, 2, 0x12, 0x00}, TitleRecord("Line one" + std::string(24, ' '))}));
  CString title;
  EXPECT_TRUE(ReadTitle(errors, header.data(), 128, &title));
  EXPECT_STREQ(title, "Line one");
  WORD cpu = 0;
  EXPECT_TRUE(ReadCpuTypeCode(kTable, header.data(), 128, &cpu));
  EXPECT_EQ(cpu, 0x0021);
}

TEST(ProgramHeader, MissingOrDamagedRecords) {
  VEZTeskErrorHandler errors;
  struct Case {
    const char* what;
    Bytes header;
    LONG size;
    bool title;
    const char* titleText;
    bool cpu;
    WORD cpuCode;
  };
  // An unknown file code still counts as read and gives 0, while a missing or cut value leaves
  // 0x7777. With 10 valid bytes the title text starts at offset 4, so offsets 4 to 9 give the six
  // letters ABCDEF.
  const Case cases[] = {
      {"end mark first", Header({}), 128, false, "", false, 0x7777},
      {"unknown file code", Header({4, 2, 0x99, 0x00}), 128, false, "", true, 0},
      {"zero byte ends the title", Header(TitleRecord(std::string("AB\0CD", 5))), 128, true, "AB",
       false, 0x7777},
      {"title shorter than 2", Header({1, 1, 0xFF}), 128, false, "", false, 0x7777},
      {"length 0 ends the walk", Header(Concat({{0, 7}, TitleRecord("X")})), 128, false, "", false,
       0x7777},
      // The title record reaches past the 10 valid bytes: only its valid data is taken.
      {"title cut at the valid bytes", Header(TitleRecord("ABCDEFGHIJKL")), 10, true, "ABCDEF",
       false, 0x7777},
      // The CPU value's second byte lies beyond the valid bytes.
      {"cpu value cut", Header({4, 2, 0x12, 0x00}), 5, false, "", false, 0x7777},
      {"nothing valid", Header(TitleRecord("A")), 0, false, "", false, 0x7777},
  };
  for (const Case& c : cases) {
    CString title = "stale";
    EXPECT_EQ(ReadTitle(errors, c.header.data(), c.size, &title), c.title ? TRUE : FALSE) << c.what;
    EXPECT_STREQ(title, c.titleText) << c.what;
    WORD cpu = 0x7777;
    EXPECT_EQ(ReadCpuTypeCode(kTable, c.header.data(), c.size, &cpu), c.cpu ? TRUE : FALSE)
        << c.what;
    EXPECT_EQ(cpu, c.cpuCode) << c.what;
  }
}

TEST(ProgramHeader, CpuNameBlockIsReadOnlyWithinTheValidBytes) {
  VEZTeskErrorHandler errors;
  Bytes file = Header({});
  file.resize(72);
  const Bytes block = {8, 0, 0, 'Z', 'Q', '-', '1', ' '};
  // The block starts at H = 64, the header length, and its 8 bytes end exactly at 72. The name
  // begins at offset 3 of the block, and its trailing blank is dropped.
  std::copy(block.begin(), block.end(), file.begin() + 64);

  struct Case {
    const char* what;
    Bytes data;
    LONG size;
    const char* name;
  };
  Bytes longBlock = file;  // B = 40 with a 0 at H + 2: the block would reach past the data
  longBlock[64] = 40;
  Bytes otherBlock = file;  // B = 9 and a nonzero byte at H + 2
  otherBlock[64] = 9;
  otherBlock[66] = 1;
  Bytes tinyBlock = file;  // B = 2: no name bytes at all
  tinyBlock[64] = 2;
  const Case cases[] = {
      {"72-byte sub-project file", file, 72, "ZQ-1"}, {"64-byte project file", file, 64, ""},
      {"block beyond the data", longBlock, 72, ""},   {"block of another form", otherBlock, 72, ""},
      {"block too short", tinyBlock, 72, ""},         {"one valid byte", file, 1, ""},
  };
  for (const Case& c : cases) {
    CString name = "stale";
    // A missing name is no failure: the call returns TRUE and shows the absence only by emptying
    // the name.
    EXPECT_TRUE(ReadCpuTypeName(errors, c.data.data(), c.size, &name)) << c.what;
    EXPECT_STREQ(name, c.name) << c.what;
  }
}

}  // namespace
}  // namespace dtesk::common
