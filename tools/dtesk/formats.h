#pragma once

// The formats as the commands see them: the library's descriptors.

#include <memory>
#include "dtesk/format_descriptor.h"
#include "dtesk/raw_file_handler.h"

namespace dtesk::cli {

using Format = FormatDescriptor;

using HandlerPtr = std::unique_ptr<VEZTeskRawFileHandler>;

}  // namespace dtesk::cli
