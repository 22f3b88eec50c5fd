/*
 * Reads the header of program files and project information files from a byte buffer and
 * translates CPU codes through the caller's table. Title and CPU type are records found by type,
 * while the CPU name lies behind the records and is reached through the header length. Nothing is
 * kept between calls.
 */
#include "formats/common/program_header.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "dtesk/cstring.h"
#include "dtesk/error_handler.h"
#include "host/header_records.h"
#include "interface/reporting.h"

namespace dtesk::common {
namespace {

// A valid-byte count of the interface as the walk's size: a negative count holds nothing.
std::size_t ValidBytes(LONG size) { return size > 0 ? static_cast<std::size_t>(size) : 0; }

// Reads two bytes, so the caller must have checked both. The low byte comes first: 34 12 (hex)
// gives 0x1234.
WORD LittleEndianWord(const BYTE* bytes) { return static_cast<WORD>(bytes[0] | (bytes[1] << 8)); }

// Text of `count` bytes up to its first zero byte, trailing white space removed.
BOOL AssignTrimmedText(VEZTeskErrorHandler& errors, const BYTE* text, std::size_t count,
                       CString* target) {
  return reporting::Reporting(errors, reporting::kNoKind, [&] {
    const auto* chars = reinterpret_cast<const char*>(text);
    // Without a zero byte the search ends at chars + count, so the text needs no terminator.
    const std::size_t length =
        static_cast<std::size_t>(std::find(chars, chars + count, '\0') - chars);
    *target = CString(std::string_view(chars, length));
    target->TrimRight();
    return TRUE;
  });
}

}  // namespace

const S_CpuTypeInfo* RowForHostCode(const S_CpuTypeInfo* table, WORD hostCode) {
  // The table carries no row count: without a row whose host code is 0 the walk would run past its
  // end.
  for (const S_CpuTypeInfo* row = table; row->wHostCode != 0; ++row) {
    if (row->wHostCode == hostCode) return row;
  }
  return nullptr;
}

BOOL FileCodeForHostCode(const S_CpuTypeInfo* table, WORD hostCode, WORD* fileCode) {
  const S_CpuTypeInfo* row = RowForHostCode(table, hostCode);
  if (row == nullptr) return FALSE;
  *fileCode = row->wFileCode;
  return TRUE;
}

BOOL HostCodeForFileCode(const S_CpuTypeInfo* table, WORD fileCode, WORD* hostCode) {
  // Ends on a zero file code, not a zero host code. With rows (host 5, file 0) and (host 7, file
  // 3), host code 7 is found but file code 3 is not.
  for (const S_CpuTypeInfo* row = table; row->wFileCode != 0; ++row) {
    if (row->wFileCode == fileCode) {
      *hostCode = row->wHostCode;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL NameRForHostCode(const S_CpuTypeInfo* table, WORD hostCode, CString* name) {
  const S_CpuTypeInfo* row = RowForHostCode(table, hostCode);
  if (row == nullptr) return FALSE;
  *name = row->lpszNameR;
  return TRUE;
}

BOOL NameMForHostCode(const S_CpuTypeInfo* table, WORD hostCode, CString* name) {
  const S_CpuTypeInfo* row = RowForHostCode(table, hostCode);
  if (row == nullptr) return FALSE;
  *name = row->lpszNameM;
  return TRUE;
}

BOOL FindHeaderRecord(const BYTE* header, LONG size, BYTE type, const BYTE** position) {
  const BYTE* record = host::FindHeaderRecord(header, ValidBytes(size), type);
  if (record == nullptr) return FALSE;
  *position = record;
  return TRUE;
}

BOOL ReadTitle(VEZTeskErrorHandler& errors, const BYTE* header, LONG size, CString* title) {
  title->Empty();
  const BYTE* record = host::FindHeaderRecord(header, ValidBytes(size), kTitleRecordType);
  if (record == nullptr || record[0] < host::kHeaderRecordDataOffset) return FALSE;
  const std::size_t present = host::RecordDataBytes(header, ValidBytes(size), record);
  return AssignTrimmedText(errors, record + host::kHeaderRecordDataOffset, present, title);
}

BOOL ReadCpuTypeCode(const S_CpuTypeInfo* table, const BYTE* header, LONG size, WORD* hostCode) {
  const std::optional<WORD> fileCode =
      host::HeaderRecordWord(header, ValidBytes(size), kCpuTypeRecordType);
  if (!fileCode) return FALSE;
  WORD translated = 0;
  // An unknown file code leaves `translated` at 0, so the lookup's answer needs no test here.
  HostCodeForFileCode(table, *fileCode, &translated);
  *hostCode = translated;
  return TRUE;
}

BOOL ReadCpuTypeName(VEZTeskErrorHandler& errors, const BYTE* data, LONG size, CString* name) {
  name->Empty();
  const std::size_t valid = ValidBytes(size);
  if (valid < 2) return TRUE;
  const std::size_t headerLength = LittleEndianWord(data);
  // Makes sure of the block's first 8 bytes, which the reads of its length and of block[2] rely
  // on.
  if (valid < headerLength + 8) return TRUE;
  const BYTE* block = data + headerLength;
  const std::size_t blockLength = LittleEndianWord(block);
  if (blockLength != 8 && block[2] != 0) return TRUE;
  // Below 3, the unsigned blockLength - 3 would wrap around. The second test matters for blocks
  // longer than 8: header length 40 and block length 12 need 52 valid bytes.
  if (blockLength < 3 || headerLength + blockLength > valid) return TRUE;
  if (AssignTrimmedText(errors, block + 3, blockLength - 3, name)) return TRUE;
  name->Empty();
  return FALSE;
}

}  // namespace dtesk::common
