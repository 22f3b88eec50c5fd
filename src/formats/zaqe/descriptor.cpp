/*
 * Builds the single record that tells the library ZAQE's kinds, operations, directory names and
 * listing rules. It is constructed on the first call to Descriptor and shared by reference
 * afterwards. The two helpers run only as callbacks stored in it, one building project records,
 * the other adjusting a handler.
 */
#include "formats/zaqe/descriptor.h"

#include <memory>

#include "dtesk/zaqe_file_handler.h"
#include "engine/format_operations.h"
#include "formats/zaqe/file_list.h"
#include "module/factory.h"

namespace dtesk::zaqe {
namespace {

ProjectRecord MakeRecord(const ProjectFields& fields) {
  // Values go in by position, so their order must follow the members of ZaqePrjInf; the third
  // string starts empty.
  return std::make_shared<ZaqePrjInf>(ZaqePrjInf{
      fields.level, CString(fields.title), CString(fields.title2), CString(), fields.cpuType});
}

// The reader deletes a malformed motion file unless told to keep it.
void KeepFiles(VEZTeskRawFileHandler& handler) {
  // The cast is unchecked: the handler must be a ZAQE one, as create makes.
  static_cast<VEZTeskZAQEFileHandler&>(handler).SetKeepMalformedMotionFile(true);
}

}  // namespace

const FormatDescriptor& Descriptor() {
  using enum Operation;
  static const FormatDescriptor descriptor = {
      .name = "zaqe",
      .label = "ZAQE",
      .kinds = VEZTeskZAQEFileHandler::m_lpbExpName,
      .kindCount = std::size(VEZTeskZAQEFileHandler::m_lpbExpName),
      .create = module::MakeOwnedHandler<VEZTeskZAQEFileHandler>,
      .operations = engine::EngineOperationsAnd({kGetProjectAttr, kGetProjectAttrRoughly}),
      .packsPrograms = false,
      .wildcardTable = false,
      .layoutRule = LayoutRule::kClassification,
      .treeRoot = "ZAQ",
      .userDirectory = "USR",
      .informationFiles = {"ZAQE.CNF", "HOBT.CNF"},
      .listingShape = ListingShape::kChain,
      .listsEveryTitle = ListsEveryTitle,
      .makeRecord = MakeRecord,
      .makeReadOnly = KeepFiles,
  };
  return descriptor;
}

}  // namespace dtesk::zaqe
