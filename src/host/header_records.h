#pragma once

// Program-file headers: a 16-bit header length, then from offset 2 a chain of records
//   offset 0: record length L (the whole record), offset 1: type, offset 2: L - 2 data bytes
// ended by a length byte of 0xFF. This is the one walk of that chain; the header readers of the
// engine and of the formats all go through it.
//
// The walk is bounded by the valid bytes given to it, never by the header length:
// - a length byte of 0xFF ends the walk (not found), and so does a length byte of 0, which would
//   never advance;
// - a record whose type byte lies beyond the valid bytes, or whose data would begin beyond them,
//   is absent;
// - a record found may still reach beyond the valid bytes: RecordDataBytes says how many of its
//   data bytes are there; the value readers read at the start of the data, as far as the value's
//   width, and count a value whose bytes are not all valid as missing.

#include <cstddef>
#include <optional>

#include "dtesk/export.h"
#include "dtesk/types.h"

// 1 when a record of that type lies within the first size bytes of buffer, with the address of its
// length byte in *record; else 0 and *record is left alone.
DTESK_API BOOL GetHeaderPosition(unsigned char* buffer, LONG size, unsigned char type,
                                 unsigned char** record);

namespace dtesk::host {

inline constexpr BYTE kHeaderRecordEnd = 0xFF;
inline constexpr std::size_t kHeaderRecordDataOffset = 2;

// The length byte of the first record of that type, or null.
DTESK_API const BYTE* FindHeaderRecord(const BYTE* buffer, std::size_t size, BYTE type);

// How many data bytes of the record (found in that buffer) lie within the valid bytes: the
// record's L - 2, cut at the end of the valid bytes.
DTESK_API std::size_t RecordDataBytes(const BYTE* buffer, std::size_t size, const BYTE* record);

// The byte, or the little-endian 16-bit value, at the start of the data of the first record of
// that type; empty when the record is absent or the value's bytes are not all valid bytes. The
// value is read at the start of the data whatever the record's length says.
DTESK_API std::optional<BYTE> HeaderRecordByte(const BYTE* buffer, std::size_t size, BYTE type);
DTESK_API std::optional<WORD> HeaderRecordWord(const BYTE* buffer, std::size_t size, BYTE type);

}  // namespace dtesk::host
