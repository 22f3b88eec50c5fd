#pragma once

#include "dtesk/format_descriptor.h"

namespace dtesk::zaqr {

// What the library says about the ZAQR layout.
const FormatDescriptor& Descriptor();

}  // namespace dtesk::zaqr
