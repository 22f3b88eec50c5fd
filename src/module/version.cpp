/*
 * Returns a fixed string with C linkage; callers must not free it.
 */
#include "dtesk/version.h"

extern "C" const char* DTeskRawFileVersion() { return "0.1.0"; }
