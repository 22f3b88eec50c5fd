#pragma once

// A test's own kind table, made known to the engine when this object is initialised, so that the
// table-driven operations given a bare pointer to it find its rows.

#include <cstddef>

#include "dtesk/tables.h"

namespace dtesk::test {

class KnownKindTable {
 public:
  template <std::size_t N>
  explicit KnownKindTable(const S_RawFileInf (&rows)[N]) {
    engine::KnowKindTable(engine::TableOf(rows));
  }
};

}  // namespace dtesk::test
