/*
 * Exports a C-linkage function that passes the caller's handler pointer to MakeHandler.
 */
#include "dtesk/zaqe_file_handler.h"
#include "module/factory.h"

extern "C" DTESK_API int GetDTeskZAQEFileHandlerObject(VEZTeskZAQEFileHandler** handler) {
  return dtesk::module::MakeHandler(handler);
}
