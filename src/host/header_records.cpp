/*
 * Searches a bounded header buffer for a record by type and reads small values from it.
 * FindHeaderRecord does the walking and returns the first match; the value readers reach it
 * through ValueBytes, which adds the width check. The exported GetHeaderPosition wraps the same
 * search for callers with signed sizes and writable buffers.
 */
#include "host/header_records.h"

namespace dtesk::host {

const BYTE* FindHeaderRecord(const BYTE* buffer, std::size_t size, BYTE type) {
  // Length bytes 5 at offset 2 and 3 at offset 7 make the walk visit 2, 7 and 10.
  for (std::size_t offset = kHeaderRecordDataOffset; offset < size;) {
    const BYTE length = buffer[offset];
    if (length == kHeaderRecordEnd || length == 0) return nullptr;
    if (offset + 1 >= size) return nullptr;  // the type byte lies beyond the valid bytes
    if (buffer[offset + 1] == type) {
      // A record without data may end exactly at size: with size 6, length 2 at offset 4 is found,
      // but length 3 there is not.
      const bool dataBeyond =
          length > kHeaderRecordDataOffset && offset + kHeaderRecordDataOffset >= size;
      return dataBeyond ? nullptr : buffer + offset;
    }
    offset += length;
  }
  return nullptr;
}

std::size_t RecordDataBytes(const BYTE* buffer, std::size_t size, const BYTE* record) {
  const std::size_t length = record[0];
  // Returning here also keeps a length of 1 from wrapping the unsigned subtraction below.
  if (length <= kHeaderRecordDataOffset) return 0;
  const std::size_t dataStart = static_cast<std::size_t>(record - buffer) + kHeaderRecordDataOffset;
  // Length 10 at offset 4 with size 9 declares 8 data bytes, but only 3 are valid, so 3 is
  // returned.
  const std::size_t valid = dataStart < size ? size - dataStart : 0;
  const std::size_t declared = length - kHeaderRecordDataOffset;
  return declared < valid ? declared : valid;
}

namespace {

// The start of the data of the first record of that type, when width bytes from there are valid.
const BYTE* ValueBytes(const BYTE* buffer, std::size_t size, BYTE type, std::size_t width) {
  const BYTE* record = FindHeaderRecord(buffer, size, type);
  if (record == nullptr) return nullptr;
  const std::size_t dataStart = static_cast<std::size_t>(record - buffer) + kHeaderRecordDataOffset;
  return dataStart + width <= size ? buffer + dataStart : nullptr;
}

}  // namespace

std::optional<BYTE> HeaderRecordByte(const BYTE* buffer, std::size_t size, BYTE type) {
  const BYTE* data = ValueBytes(buffer, size, type, 1);
  if (data == nullptr) return std::nullopt;
  return data[0];
}

std::optional<WORD> HeaderRecordWord(const BYTE* buffer, std::size_t size, BYTE type) {
  const BYTE* data = ValueBytes(buffer, size, type, 2);
  if (data == nullptr) return std::nullopt;
  // Low byte first: 0x34 followed by 0x12 reads as 0x1234.
  return static_cast<WORD>(data[0] | (data[1] << 8));
}

}  // namespace dtesk::host

BOOL GetHeaderPosition(unsigned char* buffer, LONG size, unsigned char type,
                       unsigned char** record) {
  // A negative size would turn into a huge unsigned one and lift the bound on the walk.
  if (size <= 0) return FALSE;
  const BYTE* found = dtesk::host::FindHeaderRecord(buffer, static_cast<std::size_t>(size), type);
  if (found == nullptr) return FALSE;
  *record = const_cast<unsigned char*>(found);
  return TRUE;
}
