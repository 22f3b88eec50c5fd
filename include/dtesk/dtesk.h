#pragma once

// What a user of libDTeskRawFile includes: the handler interface, the six factory functions, and
// the host services (drive mapping, the code page, path and separator helpers, Windows error codes,
// messages). Each factory creates a new handler that the caller owns and deletes through its
// virtual destructor; it answers 1, or 0 with a null handler when no object could be made.

#include "dtesk/codepage.h"
#include "dtesk/drive_map.h"
#include "dtesk/error_codes.h"
#include "dtesk/error_handler.h"
#include "dtesk/export.h"
#include "dtesk/format_descriptor.h"
#include "dtesk/inventory.h"
#include "dtesk/last_error.h"
#include "dtesk/manager.h"
#include "dtesk/messages.h"
#include "dtesk/path_helpers.h"
#include "dtesk/path_kinds.h"
#include "dtesk/raw_file_handler.h"
#include "dtesk/raw_file_handler_abstruct.h"
#include "dtesk/separators.h"
#include "dtesk/tables.h"
#include "dtesk/tesk_file.h"
#include "dtesk/univ_file_handler.h"
#include "dtesk/version.h"
#include "dtesk/zaqe_file_handler.h"
#include "dtesk/zaqky_file_handler.h"
#include "dtesk/zaqm_file_handler.h"
#include "dtesk/zaqr_file_handler.h"

extern "C" {
DTESK_API int GetDTeskZAQRFileHandlerObject(VEZTeskZAQRFileHandler** handler);
DTESK_API int GetDTeskZAQEFileHandlerObject(VEZTeskZAQEFileHandler** handler);
DTESK_API int GetDTeskZAQKYNFileHandlerObject(VEZTeskZAQKYNFileHandler** handler);
DTESK_API int GetDTeskZAQKYMFileHandlerObject(VEZTeskZAQKYMFileHandler** handler);
DTESK_API int GetDTeskZAQMFileHandlerObject(VEZTeskZAQMFileHandler** handler);
DTESK_API int GetDTeskUNIVFileHandlerObject(VEZTeskUNIVFileHandler** handler);
}
