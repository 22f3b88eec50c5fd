#pragma once

// What a user of libDTeskRawFile includes: the handler interface and the six factory functions.
// Each factory creates a new handler that the caller owns and deletes through its virtual
// destructor; it answers 1, or 0 with a null handler when no object could be made.

#include "dtesk/export.h"
#include "dtesk/version.h"
#include "engine/raw_file_handler.h"
#include "engine/tables.h"
#include "host/error_handler.h"
#include "host/manager.h"
#include "host/tesk_file.h"
#include "formats/univ/univ_file_handler.h"
#include "formats/zaqe/zaqe_file_handler.h"
#include "formats/zaqky/zaqky_file_handler.h"
#include "formats/zaqm/zaqm_file_handler.h"
#include "formats/zaqr/zaqr_file_handler.h"
#include "interface/raw_file_handler_abstruct.h"

extern "C" {
DTESK_API int GetDTeskZAQRFileHandlerObject(VEZTeskZAQRFileHandler** handler);
DTESK_API int GetDTeskZAQEFileHandlerObject(VEZTeskZAQEFileHandler** handler);
DTESK_API int GetDTeskZAQKYNFileHandlerObject(VEZTeskZAQKYNFileHandler** handler);
DTESK_API int GetDTeskZAQKYMFileHandlerObject(VEZTeskZAQKYMFileHandler** handler);
DTESK_API int GetDTeskZAQMFileHandlerObject(VEZTeskZAQMFileHandler** handler);
DTESK_API int GetDTeskUNIVFileHandlerObject(VEZTeskUNIVFileHandler** handler);
}
