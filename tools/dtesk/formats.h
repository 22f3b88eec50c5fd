#pragma once

// The formats as the commands see them: the library's descriptors.

#include "dtesk/raw_file_handler.h"
#include <memory>
#include "dtesk/format_descriptor.h"

namespace dtesk::cli {

using Format = FormatDescriptor;

using HandlerPtr = std::unique_ptr<VEZTeskRawFileHandler>;

}  // namespace dtesk::cli
