#pragma once

// The message catalogue: a plain sentence for every code the library records, every Windows error
// code the platform layer produces and every cause of a file failure. Unknown codes and causes get
// a generic sentence, never null; an unknown Windows error code gets null, so that the caller
// falls back on the cause.

#include "dtesk/export.h"
#include "dtesk/types.h"

namespace dtesk::host {

// Explains a general error code (SetErrorCode).
DTESK_API const char* ErrorCodeMessage(ULONG code);

// Explains a CFileException cause.
DTESK_API const char* FileCauseMessage(int cause);

// Explains a Windows error code, or null for one the layer never produces.
DTESK_API const char* OsErrorMessage(LONG osError);

// The sentence for memory exhaustion.
DTESK_API const char* MemoryErrorMessage();

}  // namespace dtesk::host
