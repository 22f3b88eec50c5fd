/*
 * Exports, under an unmangled C name, the maker of UNIV handlers.
 */
#include "dtesk/univ_file_handler.h"
#include "module/factory.h"

extern "C" DTESK_API int GetDTeskUNIVFileHandlerObject(VEZTeskUNIVFileHandler** handler) {
  return dtesk::module::MakeHandler(handler);
}
