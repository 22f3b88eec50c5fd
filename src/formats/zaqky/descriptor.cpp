/*
 * Describes the two ZAQKY layouts through one template that takes the handler class as its
 * argument. The kind table, the factory and the project-file kinds come from that class; apart
 * from name and label, the remaining fields are the same for both. Each accessor builds its
 * descriptor on the first call and returns the same object afterwards, so callers can keep the
 * reference instead of copying.
 */
#include "formats/zaqky/descriptor.h"

#include <memory>
#include <string_view>

#include "dtesk/zaqky_file_handler.h"
#include "engine/format_operations.h"
#include "formats/zaqky/layout.h"
#include "module/factory.h"

namespace dtesk::zaqky {
namespace {

ProjectRecord MakeRecord(const ProjectFields& fields) {
  return std::make_shared<ZaqkymPrjInf>(
      ZaqkymPrjInf{fields.level, CString(fields.title), CString(fields.cpuName), fields.cpuType});
}

// The kinds whose extension is one of the layout's project-file extensions: for each extension,
// the first valid row without a fixed name.
template <typename Handler>
std::vector<short> ProjectFileKinds() {
  // For ZAQKYN the result is 5, 64, 67, 68, 69, 70, in the order of projectExtensions. Kind 65
  // (.HUJ) is valid but absent, because the layout does not list its extension.
  const Layout& layout = Handler::FileLayout();
  std::vector<short> kinds;
  for (LPCSTR extension : layout.projectExtensions) {
    for (short kind = 0; kind < static_cast<short>(std::size(Handler::m_lpbExpName)); ++kind) {
      const S_RawFileInf& row = Handler::m_lpbExpName[kind];
      // This comparison is case-sensitive, so an extension spelt differently in the two tables
      // drops its kind without an error.
      if (row.bValid && row.lpszName == nullptr && std::string_view(row.lpszExt) == extension) {
        kinds.push_back(kind);
        break;
      }
    }
  }
  return kinds;
}

template <typename Handler>
FormatDescriptor MakeDescriptor(std::string_view name, std::string_view label) {
  using enum Operation;
  return {
      .name = name,
      .label = label,
      .kinds = Handler::m_lpbExpName,
      .kindCount = std::size(Handler::m_lpbExpName),
      .create = module::MakeOwnedHandler<Handler>,
      .operations =
          engine::EngineOperationsAnd({kGetProjectAttr, kGetProjectAttrRoughly, kConverters}),
      .packsPrograms = true,
      .wildcardTable = false,
      .layoutRule = LayoutRule::kBaseNames,
      .projectFileKinds = ProjectFileKinds<Handler>(),
      .projectPathPrefix = true,
      .listingShape = ListingShape::kPattern,
      .makeRecord = MakeRecord,
  };
}

}  // namespace

const FormatDescriptor& ZaqkynDescriptor() {
  static const FormatDescriptor descriptor =
      MakeDescriptor<VEZTeskZAQKYNFileHandler>("zaqkyn", "ZAQKYN");
  return descriptor;
}

const FormatDescriptor& ZaqkymDescriptor() {
  static const FormatDescriptor descriptor =
      MakeDescriptor<VEZTeskZAQKYMFileHandler>("zaqkym", "ZAQKYM");
  return descriptor;
}

}  // namespace dtesk::zaqky
