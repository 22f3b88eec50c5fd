/*
 * Builds small headers by hand and checks the walk along their record chain. A header has two
 * leading bytes, then records made of a length byte, a type byte and data, where the length counts
 * all three; a byte FF or a length of 0 ends the chain. Find turns the pointer from
 * FindHeaderRecord into an offset so that expectations are plain numbers. The word, byte and data
 * size readers are then held to the same limit, the count of valid bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/header_records.h"

namespace {

using dtesk::host::FindHeaderRecord;
using dtesk::host::HeaderRecordWord;
using dtesk::host::RecordDataBytes;

const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

// Offset of the record found, -1 when absent.
long Find(const std::string& header, BYTE type) {
  const BYTE* record = FindHeaderRecord(Bytes(header), header.size(), type);
  return record ? static_cast<long>(record - Bytes(header)) : -1;
}

TEST(HeaderRecords, TheWalkFindsRecordsByTypeAnywhereInTheChain) {
  // The length 12 is passed because the bytes contain a zero, at which a plain C string would end.
  // The type 2 record at offset 2 is 4 bytes long, so the type 1 record starts at 2 + 4 = 6.
  const std::string header(
      "\x40\x00"
      "\x04\x02\x11\x22"
      "\x05\x01XYZ"
      "\xFF",
      12);
  EXPECT_EQ(Find(header, 2), 2);
  EXPECT_EQ(Find(header, 1), 6);
  EXPECT_EQ(Find(header, 3), -1);
  // The data bytes 11 22 are read low byte first, giving 0x2211.
  EXPECT_EQ(HeaderRecordWord(Bytes(header), header.size(), 2), WORD{0x2211});
  unsigned char* record = nullptr;
  std::string copy = header;
  EXPECT_TRUE(GetHeaderPosition(reinterpret_cast<unsigned char*>(copy.data()), 12, 1, &record));
  EXPECT_EQ(record, reinterpret_cast<unsigned char*>(copy.data()) + 6);
}

TEST(HeaderRecords, TheWalkStaysInsideTheValidBytes) {
  struct Case {
    std::string bytes;
    BYTE type;
    long found;
    const char* why;
  };
  // A record counts as found when its length and type bytes are valid and its data, if it has any,
  // begins inside. In the jump case the length 0x30 leads from 2 to 50, past the 10 bytes, so the
  // 04 01 at offset 6 must not be taken for a record.
  const Case cases[] = {
      {std::string("\x40\x00\xFF\x01", 4), 1, -1, "the end mark comes first"},
      {std::string("\x40\x00\x00\x01", 4), 1, -1, "a length of 0 ends the walk"},
      {std::string("\x40\x00\x04", 3), 1, -1, "the type byte lies beyond"},
      {std::string("\x40\x00\x04\x01", 4), 1, -1, "the data would begin beyond"},
      {std::string("\x40\x00\x02\x01", 4), 1, 2, "a record without data"},
      {std::string("\x40\x00\x04\x01\x41", 5), 1, 2, "data begins inside"},
      {std::string("\x40\x00\x30\x03\x00\x00\x04\x01"
                   "AB",
                   10),
       1, -1, "a length that jumps past the end"},
      {std::string("\x40\x00", 2), 1, -1, "no record at all"},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.bytes, c.type), c.found) << c.why;
  unsigned char* record = nullptr;
  unsigned char tiny[2] = {0x40, 0};
  EXPECT_FALSE(GetHeaderPosition(tiny, 2, 1, &record));
  EXPECT_EQ(record, nullptr);
}

TEST(HeaderRecords, DataAndValuesAreCutAtTheValidBytes) {
  const std::string header(
      "\x40\x00\x22\x01"
      "ABC",
      7);  // a 34-byte title record, 3 bytes there
  const BYTE* record = FindHeaderRecord(Bytes(header), header.size(), 1);
  ASSERT_NE(record, nullptr);
  // The record starts at 2 and its data at 4, so 7 - 4 = 3 bytes are there.
  EXPECT_EQ(RecordDataBytes(Bytes(header), header.size(), record), 3u);
  // With 64 bytes declared valid, the record's own length is the limit: 34 less the two bytes for
  // length and type.
  EXPECT_EQ(RecordDataBytes(Bytes(header), 64, record), 32u) << "never more than the record holds";
  const std::string cut("\x40\x00\x04\x02\x34", 5);
  // One data byte is left after the cut: too few for a word, enough for a byte.
  EXPECT_FALSE(HeaderRecordWord(Bytes(cut), cut.size(), 2).has_value());
  EXPECT_EQ(dtesk::host::HeaderRecordByte(Bytes(cut), cut.size(), 2), BYTE{0x34});
}

}  // namespace
