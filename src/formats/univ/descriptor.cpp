/*
 * Builds the record that describes the UNIV format to the library: its names, kind table, handler
 * maker and operations. It is a function-local static, so the first call builds it, once even when
 * threads race, and later calls return the same object.
 */
#include "formats/univ/descriptor.h"

#include "dtesk/univ_file_handler.h"
#include "engine/format_operations.h"
#include "module/factory.h"

namespace dtesk::univ {
namespace {

// The kind of the cabinet files, which make a directory a UNIV directory.
std::vector<short> CabinetKinds() {
  const auto& rows = VEZTeskUNIVFileHandler::m_lpbExpName;
  // Stops at the first valid row whose extension is .cab in any letter case; with this handler's
  // table the answer is {121}.
  for (short kind = 0; kind < static_cast<short>(std::size(rows)); ++kind) {
    if (rows[kind].bValid && CString(rows[kind].lpszExt).CompareNoCase(".cab") == 0) return {kind};
  }
  return {};
}

}  // namespace

const FormatDescriptor& Descriptor() {
  using enum Operation;
  static const FormatDescriptor descriptor = {
      .name = "univ",
      .label = "UNIV",
      .kinds = VEZTeskUNIVFileHandler::m_lpbExpName,
      .kindCount = std::size(VEZTeskUNIVFileHandler::m_lpbExpName),
      .create = module::MakeOwnedHandler<VEZTeskUNIVFileHandler>,
      .operations = engine::EngineOperationsAnd(
          {kGetFileListByExtension, kFound, kGetAllFileList, kGetAllFileListSizeLimitation}),
      .packsPrograms = false,
      .wildcardTable = false,
      .layoutRule = LayoutRule::kCabinets,
      .projectFileKinds = CabinetKinds(),
      .listingShape = ListingShape::kExtension,
  };
  return descriptor;
}

}  // namespace dtesk::univ
