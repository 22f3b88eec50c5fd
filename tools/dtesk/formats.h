#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dtesk/raw_file_handler.h"

namespace dtesk::cli {

// The handler operations a command may call, named as the interface names them. A format supports
// an operation when its handler (or the engine on its behalf) does the work; the others answer
// with the engine's default.
enum class Operation {
  kOpen,
  kRead,
  kWrite,
  kClose,
  kGetFileListByExtension,
  kGetFileList,
  kFound,
  kFoundWithTable,
  kGetAllFileList,
  kGetAllFileListSizeLimitation,
  kGetFileInf,
  kDelete,
  kGetProjectAttr,
  kGetProjectAttrRoughly,
  kConverters,
  kDeleteProjectDir,
  kClearProjectDir,
  kCopyProjectDir,
  kCreateProjectDir,
  kRenameProjectDir,
  kCheckDirString,
  kGetCommonHeader,
  kGetCommonHeaderWithTable,
  kGetTopComment,
  kGetTopCommentWithTable,
  kGetHeaderInfEx,
  kGetHeaderInfExWithTable,
  kCount
};

std::string_view OperationName(Operation operation);

using HandlerPtr = std::unique_ptr<VEZTeskRawFileHandler>;

// How scan finds the projects of a layout.
enum class ScanRule {
  kClassification,   // the handler's own classification of each directory (trees of projects)
  kBaseNames,        // a folder the handler classifies as holding projects, one per base name
  kProjectDatabase,  // a directory holding "ProjectDB.mdb" or "Resource\Pou\Body"
  kCabinets,         // a directory holding cabinet files
};

// What `new` puts into the format's project record.
struct ProjectFields {
  WORD level = 1;     // 1 project, 2 sub-project
  CString title;
  CString title2;
  CString cpu_name;
  WORD cpu_type = 0;
};

// A project record of the format's own type (null for a format that takes none), released with
// the pointer.
using ProjectRecord = std::shared_ptr<void>;

// One project layout: its command-line name, its handler and the tables that the commands need.
struct Format {
  std::string_view name;              // "zaqr", as -f takes it
  std::string_view label;             // "ZAQR", as output shows it
  HandlerPtr (*create)();             // a new handler of the format
  const S_RawFileInf* kinds;          // the handler's own kind table
  int kind_count;                     // its number of rows; a kind must be smaller
  std::vector<Operation> operations;  // what the format supports
  bool packs_programs;                // converter 1 packs and unpacks program files
  bool wildcard_table;                // scope 3 of the directory operations has a table to walk
  ScanRule scan_rule;
  ProjectRecord (*make_record)(const ProjectFields& fields);  // the record CreateProjectDir takes
  // Makes the handler leave everything on disk as it is (for scan); null when it already does.
  void (*make_read_only)(VEZTeskRawFileHandler& handler);
  // The kinds whose files mark a project by their base name (the layouts whose projects are sets
  // of files sharing one base name); empty for the others.
  std::vector<short> (*project_file_kinds)();
  // For the classified layouts: the name of the tool root (upper case) whose user directory "USR"
  // holds every project and sub-project; scan classifies only directories below one.
  std::string_view tree_root = {};
  // The file operations take the project path as a prefix of the file names by design (a folder
  // and a project's base name), so it need not end with a separator.
  bool project_path_prefix = false;

  bool Supports(Operation operation) const;
  bool ValidKind(int kind) const { return kind >= 0 && kind < kind_count && kinds[kind].bValid; }
};

const std::vector<Format>& AllFormats();

// The format named (any case), or nothing.
const Format* FindFormat(std::string_view name);

}  // namespace dtesk::cli
