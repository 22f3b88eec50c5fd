#pragma once

// The constant tables that drive the engine: file-kind rows, project wildcard records, and the
// header information record that GetHeaderInfEx fills.

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "dtesk/export.h"
#include "dtesk/types.h"

// One row of a file-kind table, indexed by kind.
struct S_RawFileInf {
  BOOL bValid;           // nonzero when the format supports the kind
  const char* lpszDir;   // directory below the project, "" or names each ending in '\'
  const char* lpszName;  // fixed name without extension (may hold wildcards), or null
  const char* lpszExt;   // extension with its dot, or ""
  WORD wConverter;       // 0, or the converter that unpacks and repacks the kind's files
  WORD wNextKind;        // next kind of a listing chain, 0 to end it
};

namespace dtesk {

// The converter number of the program-file packing, in wConverter of the formats that pack program
// files; every other number converts nothing.
inline constexpr short kProgramConverter = 1;

}  // namespace dtesk

// One record of a project wildcard table.
//   lpszName ""   opens the level lpszDir (written with a leading '\')
//   lpszName ";"  closes the level lpszDir
//   lpszName null ends the table
//   otherwise     a file name or pattern of the current level
struct S_PrjFileWild {
  const char* lpszDir;
  const char* lpszName;
  int bPrjNamePrefix;  // 1: the name on disk is the directory's last component + lpszName
  int bNoCopy;         // 1: cleared but never copied
  int bRequired;       // file: a copy fails when nothing matches; level: failures inside count
};

// Header information of a program file, a byte image: no padding between members (49 bytes).
struct __attribute__((packed)) _STCOMMONHEADER_EX {
  DWORD dwReserved;  // left as the caller set it
  char szTitle[33];  // data of record type 1 (32 bytes, blanks when absent) and a zero byte
  DWORD dwCpuType;   // 16-bit value of record type 2, or 0xFFFF
  DWORD dwRecord3;   // first byte of record type 3, or 0xFFFF
  DWORD dwRecord5;   // 16-bit value of record type 5, or 0xFFFF
};
static_assert(sizeof(_STCOMMONHEADER_EX) == 49);

namespace dtesk::engine {

// Kind tables and their sizes.
//
// The table-driven operations receive a bare S_RawFileInf pointer, so the engine keeps the tables
// it knows with their row counts: every format handler makes its own table known when it is
// constructed, the list of formats makes every format's table known, and a host that passes a
// table of its own makes it known first:
//
//     dtesk::engine::KnowKindTable(dtesk::engine::TableOf(myKinds));
//
// A kind outside its table (negative, or not smaller than the row count) is treated as a row that
// is not valid; so is every kind of a bare pointer to a table that is not known. A table passed as
// the array itself carries its extent and needs no lookup. KindRow is the only way the engine
// reaches a row.

// A kind table and its number of rows.
struct KindTable {
  const S_RawFileInf* rows = nullptr;
  std::size_t count = 0;
};

template <std::size_t N>
constexpr KindTable TableOf(const S_RawFileInf (&rows)[N]) {
  return {rows, N};
}

// Makes the table known by its first row (again: its row count is replaced).
DTESK_API void KnowKindTable(KindTable table);

// The known table that begins at rows; no rows when it is not known.
DTESK_API KindTable KnownKindTable(const S_RawFileInf* rows);

// The row of kind, or null when kind lies outside the table.
DTESK_API const S_RawFileInf* KindRow(KindTable table, LONG kind);

// A pointer to rows (not an array, whose extent is known where it is named).
template <class Rows>
concept RowPointer = std::is_pointer_v<std::remove_cvref_t<Rows>> &&
                     std::is_convertible_v < std::remove_cvref_t<Rows>,
const S_RawFileInf* > ;

// The number of rows: an array's extent; for a bare pointer that of the known table, 0 when the
// table is not known.
template <std::size_t N>
constexpr std::size_t KindTableSize(const S_RawFileInf (&)[N]) {
  return N;
}
template <RowPointer Rows>
std::size_t KindTableSize(Rows&& rows) {
  return KnownKindTable(rows).count;
}

template <std::size_t N>
const S_RawFileInf* KindRow(const S_RawFileInf (&rows)[N], LONG kind) {
  return KindRow(TableOf(rows), kind);
}
template <RowPointer Rows>
const S_RawFileInf* KindRow(Rows&& rows, LONG kind) {
  return KindRow(KnownKindTable(rows), kind);
}

// The rows a listing of kind searches, in order, following the chain of wNextKind links: group
// heads (null name and a link) are passed over; a link outside the table ends the chain, and a
// chain never visits more rows than the table has. Empty when kind lies outside the table.
DTESK_API std::vector<const S_RawFileInf*> ListedRows(KindTable table, LONG kind);

// What the listing of a row searches for below the project path: lpszDir + (lpszName, or "*") +
// lpszExt.
DTESK_API std::string RowSearchPattern(const S_RawFileInf& row);

// True when the row of kind exists and is valid.
template <class Rows>
bool IsValidKind(Rows&& rows, LONG kind) {
  const S_RawFileInf* row = KindRow(std::forward<Rows>(rows), kind);
  return row != nullptr && row->bValid != FALSE;
}

}  // namespace dtesk::engine
