#pragma once

#include "dtesk/format_descriptor.h"

namespace dtesk::zaqe {

// What the library says about the ZAQE layout.
const FormatDescriptor& Descriptor();

}  // namespace dtesk::zaqe
