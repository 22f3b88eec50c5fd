/*
 * Answers questions about a format: which operations its descriptor lists, how an operation is
 * named in text, and whether a kind number is valid for its kind table. EngineOperationsAnd builds
 * an operation list of the sort that Supports searches, and OperationName turns a single entry
 * into readable text. No function here changes shared state, so they need no order of calls.
 */
#include "engine/format_operations.h"

#include <algorithm>
#include <iterator>

#include "dtesk/tables.h"

namespace dtesk::engine {

// The sixteen basic operations come first, then those in more, in the given order. Nothing is
// deduplicated: passing kOpen again yields 17 entries with kOpen at both ends, which a plain
// membership search such as Supports tolerates.
std::vector<Operation> EngineOperationsAnd(std::initializer_list<Operation> more) {
  using enum Operation;
  std::vector<Operation> operations = {kOpen,
                                       kRead,
                                       kWrite,
                                       kClose,
                                       kGetFileList,
                                       kDelete,
                                       kFoundWithTable,
                                       kDeleteProjectDir,
                                       kClearProjectDir,
                                       kCopyProjectDir,
                                       kCreateProjectDir,
                                       kRenameProjectDir,
                                       kCheckDirString,
                                       kGetCommonHeaderWithTable,
                                       kGetTopCommentWithTable,
                                       kGetHeaderInfExWithTable};
  operations.insert(operations.end(), more);
  return operations;
}

}  // namespace dtesk::engine

namespace dtesk {

std::string_view OperationName(Operation operation) {
  // Indexed by the enumerator's numeric value, so the names must keep the order of Operation; a
  // new enumerator needs its name at the same position.
  static constexpr std::string_view kNames[] = {"Open",
                                                "Read",
                                                "Write",
                                                "Close",
                                                "GetFileList (by extension)",
                                                "GetFileList",
                                                "Found",
                                                "Found (table form)",
                                                "GetAllFileList",
                                                "GetAllFileList_SizeLimitation",
                                                "GetFileInf",
                                                "Delete",
                                                "GetProjectAttr",
                                                "GetProjectAttrRoughly",
                                                "ConvertersRead/ConvertersWrite",
                                                "DeleteProjectDir",
                                                "ClearProjectDir",
                                                "CopyProjectDir",
                                                "CreateProjectDir",
                                                "RenameProjectDir",
                                                "CheckDirString",
                                                "GetCommonHeader",
                                                "GetCommonHeader (table form)",
                                                "GetTopComment_IEC1131",
                                                "GetTopComment_IEC1131 (table form)",
                                                "GetHeaderInfEx",
                                                "GetHeaderInfEx (table form)"};
  // Catches a missing or surplus name but not two swapped ones, since only the counts are
  // compared.
  static_assert(std::size(kNames) == static_cast<std::size_t>(Operation::kCount));
  // There is no range check: kCount itself would index one past the last name.
  return kNames[static_cast<std::size_t>(operation)];
}

bool FormatDescriptor::Supports(Operation operation) const {
  return std::find(operations.begin(), operations.end(), operation) != operations.end();
}

bool FormatDescriptor::ValidKind(int kind) const {
  // The pair is built anew on every call, so kinds and kindCount must describe the same table.
  return engine::IsValidKind(engine::KindTable{kinds, kindCount}, kind);
}

}  // namespace dtesk
