#pragma once

// The engine's registry of kind tables: how the table-driven operations learn the row count
// of the bare S_RawFileInf pointer they receive.

#include <cstddef>

#include "dtesk/export.h"
#include "dtesk/tables.h"

namespace dtesk::engine {

// Kind tables and their sizes.
//
// The table-driven operations receive a bare S_RawFileInf pointer, so the engine learns each
// table's row count from a registration: the translation unit that defines a table registers it
// once, right after its definition, and the extent is deduced from the array itself:
//
//     const S_RawFileInf VEZTeskZAQRFileHandler::m_lpbExpName[] = { ... };
//     static const dtesk::engine::KindTableRegistration zaqrKinds(VEZTeskZAQRFileHandler::m_lpbExpName);
//
// A kind outside its table (negative, or not smaller than the row count) is treated as a row that
// is not valid; so is every kind of a table that was never registered. KindRow is the only way the
// engine reaches a row.

DTESK_API void RegisterKindTable(const S_RawFileInf* rows, std::size_t count);

// The number of rows of a registered table, 0 for one that is not registered.
DTESK_API std::size_t KindTableSize(const S_RawFileInf* rows);

// The row of kind, or null when kind lies outside the table.
DTESK_API const S_RawFileInf* KindRow(const S_RawFileInf* rows, LONG kind);

// True when the row of kind exists and is valid.
DTESK_API bool IsValidKind(const S_RawFileInf* rows, LONG kind);

class KindTableRegistration {
 public:
  template <std::size_t N>
  explicit KindTableRegistration(const S_RawFileInf (&rows)[N]) {
    RegisterKindTable(rows, N);
  }
};

}  // namespace dtesk::engine
