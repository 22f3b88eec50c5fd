#pragma once

// What the library says about each of its six project layouts: the facts a host needs to pick a
// format, make its handler, and walk or build its trees, so that no host restates them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dtesk/export.h"

struct S_RawFileInf;
class VEZTeskRawFileHandler;

namespace dtesk {

// The handler operations a host may call, named as the interface names them. A format supports an
// operation when its handler (or the engine on its behalf) does the work; the others answer with
// the engine's default.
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

// The interface's name of an operation ("GetFileList (by extension)" for the listing of slot 32).
DTESK_API std::string_view OperationName(Operation operation);

// How the projects of a layout are found in a tree.
enum class LayoutRule {
  kClassification,   // the handler's own classification of each directory (trees of projects)
  kBaseNames,        // a folder the handler classifies as holding projects, one per base name
  kProjectDatabase,  // a directory holding "ProjectDB.mdb" or "Resource\Pou\Body"
  kCabinets,         // a directory holding cabinet files
};

// How a format's GetFileList searches for a kind below the project path.
enum class ListingShape {
  kRow,        // the kind's row: lpszDir + (lpszName, or "*") + lpszExt
  kChain,      // so every row of the kind's chain of wNextKind links but the heads of groups
  kPattern,    // lpszDir + lpszName + lpszExt; without a name, the caller's pattern (or nothing)
               // + lpszExt
  kExtension,  // "*." + lpszExt without its leading dot
};

// What a host puts into a format's project record for CreateProjectDir, as code-page text.
struct ProjectFields {
  std::uint16_t level = 1;  // 1 project, 2 sub-project
  std::string title;
  std::string title2;
  std::string cpuName;
  std::uint16_t cpuType = 0;
};

// A project record of the format's own type (null for a format that takes none), released with
// the pointer.
using ProjectRecord = std::shared_ptr<void>;

// One project layout.
struct FormatDescriptor {
  std::string_view name = {};           // "zaqr", as hosts name it
  std::string_view label = {};          // "ZAQR", as output shows it
  const S_RawFileInf* kinds = nullptr;  // the handler's own kind table
  std::size_t kindCount = 0;            // its number of rows; a kind must be smaller
  // A new handler of the format, owned by the caller; std::bad_alloc when none could be made.
  std::unique_ptr<VEZTeskRawFileHandler> (*create)() = nullptr;
  std::vector<Operation> operations = {};  // what the format supports
  bool packsPrograms = false;              // converter 1 packs and unpacks program files
  bool wildcardTable = false;  // scope 3 of the directory operations has a table to walk
  LayoutRule layoutRule = LayoutRule::kClassification;
  // For the classified layouts: the tool root's name (upper case) whose user directory holds every
  // project and sub-project; a classification finds them only below "<treeRoot>\<userDirectory>".
  std::string_view treeRoot = {};
  std::string_view userDirectory = {};
  // The upper-cased names of the information files that make a directory a project and a
  // sub-project of the layout's tree (empty for the layouts without them).
  std::vector<std::string_view> informationFiles = {};
  // The kinds whose files mark a project: by their base name for kBaseNames (projects are sets of
  // files sharing one base name), by being there at all for kCabinets; empty for the others.
  std::vector<short> projectFileKinds = {};
  // For kProjectDatabase: the entries, relative to a directory, of which any one makes it a
  // project.
  std::vector<std::string_view> projectMarks = {};
  // The file operations take the project path as a prefix of the file names by design (a folder
  // and a project's base name), so it need not end with a separator.
  bool projectPathPrefix = false;
  // What the listing of a kind searches for.
  ListingShape listingShape = ListingShape::kRow;
  // False for a kind whose listing drops some titles its searches find; null: every kind's listing
  // keeps every title it finds.
  bool (*listsEveryTitle)(short kind) = nullptr;
  // The record CreateProjectDir takes.
  ProjectRecord (*makeRecord)(const ProjectFields& fields) = nullptr;
  // Makes the handler leave every file it reads as it is; null when it already does.
  void (*makeReadOnly)(VEZTeskRawFileHandler& handler) = nullptr;

  DTESK_API bool Supports(Operation operation) const;
  // True for a kind inside the table whose row is valid.
  DTESK_API bool ValidKind(int kind) const;
};

// The six formats, in the order hosts list them: ZAQM, ZAQR, ZAQE, ZAQKYN, ZAQKYM, UNIV.
DTESK_API const std::vector<const FormatDescriptor*>& AllFormats();

// The format named (any case), or null.
DTESK_API const FormatDescriptor* FindFormat(std::string_view name);

}  // namespace dtesk
