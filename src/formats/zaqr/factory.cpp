/*
 * Exports the C entry point that hands out a ZAQR handler.
 */
#include "dtesk/zaqr_file_handler.h"
#include "module/factory.h"

extern "C" DTESK_API int GetDTeskZAQRFileHandlerObject(VEZTeskZAQRFileHandler** handler) {
  return dtesk::module::MakeHandler(handler);
}
