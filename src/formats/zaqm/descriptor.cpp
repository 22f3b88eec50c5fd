/*
 * Builds the one constant record through which the library knows the ZAQM format, joining the
 * handler's kind table, its creator and its layout traits.
 */
#include "formats/zaqm/descriptor.h"

#include "dtesk/zaqm_file_handler.h"
#include "engine/format_operations.h"
#include "module/factory.h"

namespace dtesk::zaqm {

const FormatDescriptor& Descriptor() {
  using enum Operation;
  // Built on the first call and shared by later ones, so the returned reference stays valid until
  // the program shuts down.
  static const FormatDescriptor descriptor = {
      .name = "zaqm",
      .label = "ZAQM",
      .kinds = VEZTeskZAQMFileHandler::m_lpbExpName,
      .kindCount = std::size(VEZTeskZAQMFileHandler::m_lpbExpName),
      .create = module::MakeOwnedHandler<VEZTeskZAQMFileHandler>,
      .operations = engine::EngineOperationsAnd(
          {kGetFileInf, kGetCommonHeader, kGetTopComment, kGetHeaderInfEx}),
      .packsPrograms = false,
      .wildcardTable = true,
      .layoutRule = LayoutRule::kProjectDatabase,
      .projectMarks = {"ProjectDB.mdb", "Resource\\Pou\\Body"},
      .listingShape = ListingShape::kChain,
  };
  return descriptor;
}

}  // namespace dtesk::zaqm
