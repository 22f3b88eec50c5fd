#pragma once

// Header of program files and project information files, shared by the ZAQR and both ZAQKY
// handlers. Each handler class keeps its own private GetHeaderPosition, GetTitle, GetCPUTypeCode,
// GetCPUTypeName and CPU lookups as one-line calls into these functions, passing its CPU table.
//
//   offset 0   WORD   header length H
//   offset 2   records: BYTE length L (whole record), BYTE type, L - 2 data bytes; L = 0xFF ends
//   offset H   (information file of a sub-project) WORD block length B (8), BYTE 0, B - 3 name
//   bytes
//
// Every reader takes the number of valid bytes and never looks beyond them: a record whose type
// byte or data lies beyond them is absent, and a record length of 0 ends the walk.

#include "dtesk/cpu_type_info.h"
#include "dtesk/types.h"

class CString;
class VEZTeskErrorHandler;

namespace dtesk::common {

inline constexpr BYTE kTitleRecordType = 1;
inline constexpr BYTE kCpuTypeRecordType = 2;

// What the attribute readers read of an information file: its first 128 bytes.
inline constexpr LONG kInfoFileReadSize = 128;

// CPU lookups. Each walks the table from its first row, stops at the first row whose searched
// column is 0 (so a code of 0 is never found) and answers for the first row that matches; when no
// row matches it answers FALSE and leaves the output unchanged.
BOOL FileCodeForHostCode(const S_CpuTypeInfo* table, WORD hostCode, WORD* fileCode);  // GetCpuTypeR
BOOL HostCodeForFileCode(const S_CpuTypeInfo* table, WORD fileCode, WORD* hostCode);  // GetCpuTypeM
BOOL NameRForHostCode(const S_CpuTypeInfo* table, WORD hostCode, CString* name);  // GetCpuTypeNameR
BOOL NameMForHostCode(const S_CpuTypeInfo* table, WORD hostCode, CString* name);  // GetCpuTypeNameM

// The first row whose host code equals hostCode (same walk as above), or null.
const S_CpuTypeInfo* RowForHostCode(const S_CpuTypeInfo* table, WORD hostCode);

// GetHeaderPosition: TRUE and the address of the record's length byte for the first record of the
// given type within the first `size` bytes; FALSE when there is none.
BOOL FindHeaderRecord(const BYTE* header, LONG size, BYTE type, const BYTE** position);

// GetTitle: TRUE and the title record's data up to its first zero byte, trailing white space
// removed. FALSE and "" when there is no title record or it is shorter than 2 bytes; FALSE, "" and
// a memory exception recorded in `errors` when memory runs out.
BOOL ReadTitle(VEZTeskErrorHandler& errors, const BYTE* header, LONG size, CString* title);

// GetCPUTypeCode: TRUE when a CPU-type record (with its 2 data bytes) exists; its file code is
// translated through the table, 0 when the table does not know it. FALSE and *hostCode unchanged
// when there is no such record.
BOOL ReadCpuTypeCode(const S_CpuTypeInfo* table, const BYTE* header, LONG size, WORD* hostCode);

// GetCPUTypeName: the name of the CPU-name block at offset H, trailing white space removed. The
// name is "" (and the result TRUE) when fewer than H + 8 bytes are valid, when the block neither
// has length 8 nor a 0 at H + 2, when its length is below 3, or when the block does not lie wholly
// within the valid bytes. FALSE, "" and a memory exception recorded only when memory runs out.
BOOL ReadCpuTypeName(VEZTeskErrorHandler& errors, const BYTE* data, LONG size, CString* name);

}  // namespace dtesk::common
