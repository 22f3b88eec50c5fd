/*
 * Exports the C entry point that hands out a ZAQM handler.
 */
#include "dtesk/zaqm_file_handler.h"
#include "module/factory.h"

extern "C" DTESK_API int GetDTeskZAQMFileHandlerObject(VEZTeskZAQMFileHandler** handler) {
  return dtesk::module::MakeHandler(handler);
}
