#pragma once

#include "dtesk/format_descriptor.h"

namespace dtesk::zaqm {

// What the library says about the ZAQM layout.
const FormatDescriptor& Descriptor();

}  // namespace dtesk::zaqm
