#pragma once

// The inventory of a tree: one walk that asks every format about each directory, with the rules
// each format's descriptor gives, and reports every project and sub-project with its facts and the
// number of files of each kind. Nothing on disk is changed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dtesk/export.h"

class GCDataTeskerManager;
class VEZTeskErrorHandler;

namespace dtesk {

struct FormatDescriptor;

// What a handler's error state held. Text is in the handlers' code page.
struct RecordedError {
  enum class Type { kCode, kFile, kMemory };
  Type type = Type::kCode;
  std::uint32_t code = 0;  // kCode: the general error code
  int level = 0;
  int kind = 0;              // kFile: the file kind the failure was recorded under
  int cause = 0;             // kFile: the file exception's cause
  std::int32_t osError = 0;  // kFile: the Windows error code
  std::string file;          // kFile: the file name recorded
  std::string message;       // the error state's message
};

// The handler's error state, or nothing when it holds no error.
DTESK_API std::optional<RecordedError> RecordedErrorOf(VEZTeskErrorHandler& handler);

// One project or sub-project.
struct InventoryEntry {
  const FormatDescriptor* format = nullptr;
  std::string path;       // Windows path of the directory, or of a project's base name (code page)
  std::string posixPath;  // its POSIX path via the drive map ("" if none); Windows: its full path
  std::int32_t pathKind = 0;
  // What the exact classification answered. pathKind is the lenient classification's where the
  // exact one did not find a project or sub-project (a damaged, short or unreadable information
  // file); none for the layouts without a classification.
  std::optional<std::int32_t> exactPathKind;
  std::string projectName;  // the classification's outputs, in the code page
  std::string subProjectName;
  std::string projectTitle;
  std::string subProjectTitle;
  std::string extraText;
  std::uint16_t cpuType = 0;
  std::string cpuName;
  bool byRule = false;                 // found by the layout's rule, not by a classification
  std::map<int, std::size_t> files;    // kind -> number of files the handler lists (none: omitted)
  std::optional<RecordedError> error;  // what the classification recorded
};

// A directory whose entries could not be read, or not to their end, or that has no Windows path
// (a name on the way that the code page cannot express); the walk still goes below it as far as
// it can.
struct UnreadableDirectory {
  std::string posixPath;
  std::optional<std::string> path;  // the Windows path (code page), when there is one
  std::uint32_t osError = 0;        // the Windows error the file layer meets there
};

struct InventoryOptions {
  int maxDepth = 64;  // levels below the root that are walked
  // The host objects the handlers consult (the language); may be null.
  GCDataTeskerManager* manager = nullptr;
  // Called on the walk's first thread after each directory it reads, with the totals of every
  // thread so far (directories, projects); may be empty.
  std::function<void(std::size_t directories, std::size_t projects)> progress;
};

struct InventoryResult {
  std::vector<InventoryEntry> entries;  // in walk order
  std::size_t directories = 0;
  std::vector<UnreadableDirectory> unreadable;  // in walk order
};

// Walks the tree at the POSIX directory `root` (absolute, on a mapped drive; on Windows a full
// Windows path) and asks every format about each directory: a directory first, then its
// subdirectories in byte order of their names, down to options.maxDepth levels below the root.
// Symbolic links are not followed, so every directory is visited once. The subtrees of the root
// are shared out among a few threads, each with handlers of its own; the entries come back in the
// order a walk on one thread finds them.
DTESK_API InventoryResult Inventory(const std::string& root, const InventoryOptions& options);

}  // namespace dtesk
