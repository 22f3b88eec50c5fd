#pragma once

#include "dtesk/format_descriptor.h"

namespace dtesk::zaqky {

// What the library says about the ZAQKYN and ZAQKYM layouts.
const FormatDescriptor& ZaqkynDescriptor();
const FormatDescriptor& ZaqkymDescriptor();

}  // namespace dtesk::zaqky
