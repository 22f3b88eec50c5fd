#pragma once

#include "dtesk/format_descriptor.h"

namespace dtesk::univ {

// What the library says about the UNIV layout.
const FormatDescriptor& Descriptor();

}  // namespace dtesk::univ
