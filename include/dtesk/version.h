/*
 * Exports one function with an unmangled C name returning constant text.
 */
#pragma once

#include "dtesk/export.h"

extern "C" DTESK_API const char* DTeskRawFileVersion();
