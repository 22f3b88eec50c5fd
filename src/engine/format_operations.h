#pragma once

// The operations of a format's descriptor: what the engine does for every format, and what a
// format adds by replacing the engine's defaults.

#include <initializer_list>
#include <vector>

#include "dtesk/format_descriptor.h"

namespace dtesk::engine {

// The operations the engine does for every format (file access, listing and deleting by kind, the
// table forms and the directory operations), followed by `more`.
std::vector<Operation> EngineOperationsAnd(std::initializer_list<Operation> more);

}  // namespace dtesk::engine
