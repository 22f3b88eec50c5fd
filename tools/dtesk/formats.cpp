/*
 * Builds the table of format descriptors and answers lookups in it. Each row joins a handler
 * factory, the handler's table of kinds, the supported operations and small callbacks for what
 * differs between formats, so commands can work from the row instead of naming a handler class.
 * The helpers above the table supply those callbacks and counts. The table is built on the first
 * call of AllFormats and then stays unchanged, which is why FindFormat can hand out pointers into
 * it.
 */
#include "formats.h"

#include <algorithm>
#include <new>
#include <span>

#include "dtesk/dtesk.h"
#include "dtesk/univ_file_handler.h"
#include "dtesk/zaqe_file_handler.h"
#include "dtesk/zaqky_file_handler.h"
#include "formats/zaqky/layout.h"
#include "dtesk/zaqm_file_handler.h"
#include "dtesk/zaqr_file_handler.h"

namespace dtesk::cli {

namespace {

// Wraps a factory that returns a status and fills an out-parameter into a function returning an
// owning pointer. The factory is a template argument, so every instantiation is a plain function
// without state that fits the same descriptor field. A zero status and a null handler both end as
// std::bad_alloc, so a caller never receives an empty pointer.
template <typename Handler, int (*factory)(Handler**)>
HandlerPtr Create() {
  Handler* handler = nullptr;
  if (!factory(&handler) || handler == nullptr) throw std::bad_alloc();
  return HandlerPtr(handler);
}

// The array is taken by reference, so the count comes from its type and follows the table when
// rows are added. A bare pointer would not compile here.
template <std::size_t N>
constexpr int RowCount(const S_RawFileInf (&)[N]) {
  return static_cast<int>(N);
}

// For formats without a project record; the result is null, so code using a record has to allow
// for that.
ProjectRecord NoRecord(const ProjectFields&) { return nullptr; }

// The values are positional: their order here has to follow the order ZaqrPrjInf expects, and two
// swapped strings would still compile.
ProjectRecord ZaqrRecord(const ProjectFields& fields) {
  return std::make_shared<ZaqrPrjInf>(ZaqrPrjInf{fields.level, fields.title, fields.cpu_name, fields.cpu_type});
}

ProjectRecord ZaqkyRecord(const ProjectFields& fields) {
  return std::make_shared<ZaqkymPrjInf>(ZaqkymPrjInf{fields.level, fields.title, fields.cpu_name, fields.cpu_type});
}

// Differs from the other records: title2 follows title, and an empty string stands before
// cpu_type, so fields.cpu_name does not reach this record.
ProjectRecord ZaqeRecord(const ProjectFields& fields) {
  return std::make_shared<ZaqePrjInf>(ZaqePrjInf{fields.level, fields.title, fields.title2, CString(), fields.cpu_type});
}

// The ZAQE reader deletes a malformed motion file unless told to keep it.
void KeepZaqeFiles(VEZTeskRawFileHandler& handler) {
  // The cast is unchecked, so the handler must be one made by the zaqe row's own factory. That row
  // is the one that names this function.
  static_cast<VEZTeskZAQEFileHandler&>(handler).SetKeepMalformedMotionFile(true);
}

std::vector<short> NoProjectFileKinds() { return {}; }

// The kinds whose extension is one of the layout's project-file extensions.
template <typename Handler>
std::vector<short> ZaqkyProjectFileKinds() {
  // The result follows the order of the layout's extensions, not the order of kind numbers. An
  // extension that matches no row adds nothing.
  const dtesk::zaqky::Layout& layout = Handler::FileLayout();
  std::vector<short> kinds;
  for (LPCSTR extension : layout.projectExtensions) {
    // The row index is itself the kind number, so rows cannot be reordered without changing the
    // kinds.
    for (short kind = 0; kind < static_cast<short>(std::size(Handler::m_lpbExpName)); ++kind) {
      const S_RawFileInf& row = Handler::m_lpbExpName[kind];
      // The order of the tests matters: the extension is read only for a valid row without a fixed
      // name. Wrapping it in a string_view compares the characters; two bare pointers would be
      // compared by address. The comparison is case-sensitive.
      if (row.bValid && row.lpszName == nullptr && std::string_view(row.lpszExt) == extension) {
        kinds.push_back(kind);
        // The first matching row wins, so one extension yields at most one kind even if later rows
        // repeat it.
        break;
      }
    }
  }
  return kinds;
}

using enum Operation;

// What the engine does for every format: file access, listing and deleting by kind, the table
// forms, and the directory operations.
const std::vector<Operation> kCommon = {
    kOpen, kRead, kWrite, kClose, kGetFileList, kDelete, kFoundWithTable, kDeleteProjectDir,
    kClearProjectDir, kCopyProjectDir, kCreateProjectDir, kRenameProjectDir, kCheckDirString,
    kGetCommonHeaderWithTable, kGetTopCommentWithTable, kGetHeaderInfExWithTable};

// Works on a copy, so kCommon stays the same for the next format; the additions go after the
// common operations.
std::vector<Operation> With(std::initializer_list<Operation> more) {
  std::vector<Operation> operations = kCommon;
  operations.insert(operations.end(), more);
  return operations;
}

}  // namespace

std::string_view OperationName(Operation operation) {
  // Indexed by the enum's value, so the names must stand in the enum's order. The assertion below
  // catches a missing or extra name, but not two that are swapped. The argument must be a real
  // operation, below kCount.
  static constexpr std::string_view kNames[] = {
      "Open", "Read", "Write", "Close", "GetFileList (by extension)", "GetFileList",
      "Found", "Found (table form)", "GetAllFileList", "GetAllFileList_SizeLimitation",
      "GetFileInf", "Delete", "GetProjectAttr", "GetProjectAttrRoughly",
      "ConvertersRead/ConvertersWrite", "DeleteProjectDir", "ClearProjectDir", "CopyProjectDir",
      "CreateProjectDir", "RenameProjectDir", "CheckDirString", "GetCommonHeader",
      "GetCommonHeader (table form)", "GetTopComment_IEC1131", "GetTopComment_IEC1131 (table form)",
      "GetHeaderInfEx", "GetHeaderInfEx (table form)"};
  static_assert(std::size(kNames) == static_cast<std::size_t>(Operation::kCount));
  return kNames[static_cast<std::size_t>(operation)];
}

// A format supports just what its row lists: kConverters gives true for zaqr, whose With call adds
// it, and false for zaqe, whose call does not. The list is not sorted, hence the linear search.
bool Format::Supports(Operation operation) const {
  return std::find(operations.begin(), operations.end(), operation) != operations.end();
}

const std::vector<Format>& AllFormats() {
  // Being local, the table is built on the first call, which must come after kCommon has been
  // initialized, so do not call this from another file's static initializers. Designated
  // initializers must keep the order of the members' declarations; members left out, such as
  // tree_root for zaqm, take their defaults.
  static const std::vector<Format> formats = {
      {.name = "zaqm",
       .label = "ZAQM",
       .create = Create<VEZTeskZAQMFileHandler, GetDTeskZAQMFileHandlerObject>,
       .kinds = VEZTeskZAQMFileHandler::m_lpbExpName,
       .kind_count = RowCount(VEZTeskZAQMFileHandler::m_lpbExpName),
       .operations = With({kGetFileInf, kGetCommonHeader, kGetTopComment, kGetHeaderInfEx}),
       .packs_programs = false,
       .wildcard_table = true,
       .scan_rule = ScanRule::kProjectDatabase,
       .make_record = NoRecord,
       .make_read_only = nullptr,
       .project_file_kinds = NoProjectFileKinds},
      {.name = "zaqr",
       .label = "ZAQR",
       .create = Create<VEZTeskZAQRFileHandler, GetDTeskZAQRFileHandlerObject>,
       .kinds = VEZTeskZAQRFileHandler::m_lpbExpName,
       .kind_count = RowCount(VEZTeskZAQRFileHandler::m_lpbExpName),
       .operations = With({kGetProjectAttr, kGetProjectAttrRoughly, kConverters}),
       .packs_programs = true,
       .wildcard_table = false,
       .scan_rule = ScanRule::kClassification,
       .make_record = ZaqrRecord,
       .make_read_only = nullptr,
       .project_file_kinds = NoProjectFileKinds,
       .tree_root = "ZAQR"},
      {.name = "zaqe",
       .label = "ZAQE",
       .create = Create<VEZTeskZAQEFileHandler, GetDTeskZAQEFileHandlerObject>,
       .kinds = VEZTeskZAQEFileHandler::m_lpbExpName,
       .kind_count = RowCount(VEZTeskZAQEFileHandler::m_lpbExpName),
       .operations = With({kGetProjectAttr, kGetProjectAttrRoughly}),
       .packs_programs = false,
       .wildcard_table = false,
       .scan_rule = ScanRule::kClassification,
       .make_record = ZaqeRecord,
       .make_read_only = KeepZaqeFiles,
       .project_file_kinds = NoProjectFileKinds,
       .tree_root = "ZAQ"},
      {.name = "zaqkyn",
       .label = "ZAQKYN",
       .create = Create<VEZTeskZAQKYNFileHandler, GetDTeskZAQKYNFileHandlerObject>,
       .kinds = VEZTeskZAQKYNFileHandler::m_lpbExpName,
       .kind_count = RowCount(VEZTeskZAQKYNFileHandler::m_lpbExpName),
       .operations = With({kGetProjectAttr, kGetProjectAttrRoughly, kConverters}),
       .packs_programs = true,
       .wildcard_table = false,
       .scan_rule = ScanRule::kBaseNames,
       .make_record = ZaqkyRecord,
       .make_read_only = nullptr,
       .project_file_kinds = ZaqkyProjectFileKinds<VEZTeskZAQKYNFileHandler>,
       .project_path_prefix = true},
      {.name = "zaqkym",
       .label = "ZAQKYM",
       .create = Create<VEZTeskZAQKYMFileHandler, GetDTeskZAQKYMFileHandlerObject>,
       .kinds = VEZTeskZAQKYMFileHandler::m_lpbExpName,
       .kind_count = RowCount(VEZTeskZAQKYMFileHandler::m_lpbExpName),
       .operations = With({kGetProjectAttr, kGetProjectAttrRoughly, kConverters}),
       .packs_programs = true,
       .wildcard_table = false,
       .scan_rule = ScanRule::kBaseNames,
       .make_record = ZaqkyRecord,
       .make_read_only = nullptr,
       .project_file_kinds = ZaqkyProjectFileKinds<VEZTeskZAQKYMFileHandler>,
       .project_path_prefix = true},
      {.name = "univ",
       .label = "UNIV",
       .create = Create<VEZTeskUNIVFileHandler, GetDTeskUNIVFileHandlerObject>,
       .kinds = VEZTeskUNIVFileHandler::m_lpbExpName,
       .kind_count = RowCount(VEZTeskUNIVFileHandler::m_lpbExpName),
       .operations = With({kGetFileListByExtension, kFound, kGetAllFileList, kGetAllFileListSizeLimitation}),
       .packs_programs = false,
       .wildcard_table = false,
       .scan_rule = ScanRule::kCabinets,
       .make_record = NoRecord,
       .make_read_only = nullptr,
       .project_file_kinds = NoProjectFileKinds},
  };
  return formats;
}

// Ignores case for ASCII letters only, whatever the locale. Lengths are compared first, so "zaq"
// does not match "zaqm" and std::equal cannot run past the shorter name.
const Format* FindFormat(std::string_view name) {
  for (const Format& format : AllFormats()) {
    const bool same = name.size() == format.name.size() &&
                      std::equal(name.begin(), name.end(), format.name.begin(), [](char a, char b) {
                        // Only the given name is folded, so names in the table must be lower-case:
                        // "ZaqM" becomes "zaqm" and matches, while a capital in the table could
                        // never match.
                        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
                      });
    if (same) return &format;
  }
  // An empty or unknown name ends here; RequireFormat turns the null into a usage error.
  return nullptr;
}

}  // namespace dtesk::cli
