/*
 * Describes the ZAQR format to the library in one constant record. Unlike a table of project
 * wildcards, its layout rule rests on classifying directories by their information files, and
 * MakeRecord turns general project fields into this format's own record.
 */
#include "formats/zaqr/descriptor.h"

#include <memory>

#include "dtesk/zaqr_file_handler.h"
#include "engine/format_operations.h"
#include "formats/zaqr/information_file.h"
#include "module/factory.h"

namespace dtesk::zaqr {
namespace {

// The CString members are built from the given texts and the record is shared, so it can outlive
// the fields.
ProjectRecord MakeRecord(const ProjectFields& fields) {
  return std::make_shared<ZaqrPrjInf>(
      ZaqrPrjInf{fields.level, CString(fields.title), CString(fields.cpuName), fields.cpuType});
}

}  // namespace

const FormatDescriptor& Descriptor() {
  using enum Operation;
  // Initialised once, on the first call; later calls return the same object.
  static const FormatDescriptor descriptor = {
      .name = "zaqr",
      .label = "ZAQR",
      .kinds = VEZTeskZAQRFileHandler::m_lpbExpName,
      .kindCount = std::size(VEZTeskZAQRFileHandler::m_lpbExpName),
      .create = module::MakeOwnedHandler<VEZTeskZAQRFileHandler>,
      .operations =
          engine::EngineOperationsAnd({kGetProjectAttr, kGetProjectAttrRoughly, kConverters}),
      .packsPrograms = true,
      .wildcardTable = false,
      .layoutRule = LayoutRule::kClassification,
      .treeRoot = "ZAQR",
      .userDirectory = "USR",
      .informationFiles = {kProjectFileName, kSubProjectFileName},
      .listingShape = ListingShape::kRow,
      .makeRecord = MakeRecord,
  };
  return descriptor;
}

}  // namespace dtesk::zaqr
