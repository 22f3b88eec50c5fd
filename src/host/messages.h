#pragma once

// The message catalogue: a plain sentence for every code the library records and every cause of a
// file failure. Unknown values get a generic sentence, never null.

#include "dtesk/export.h"
#include "platform/core/types.h"

namespace dtesk::host {

// Explains a general error code (SetErrorCode).
DTESK_API const char* ErrorCodeMessage(ULONG code);

// Explains a CFileException cause.
DTESK_API const char* FileCauseMessage(int cause);

// The sentence for memory exhaustion.
DTESK_API const char* MemoryErrorMessage();

}  // namespace dtesk::host
