#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dtesk/inventory.h"
#include "dtesk/types.h"
#include "options.h"

namespace dtesk::cli {

struct ScanArguments {
  std::string dir = ".";
  int maxDepth = 64;
  bool brief = false;               // one line for each project and sub-project
  std::optional<std::string> html;  // --html FILE: where the inventory page goes
};

// Walks the tree below args.dir once and reports every project and sub-project of every layout.
// Changes nothing on disk but the page that --html names. Returns the exit status.
int RunScan(const GlobalOptions& options, const ScanArguments& args);

// How the output names a path kind: "sub-project", "project", "invalid project", ...
std::string_view PathKindWord(LONG pathKind);

// An entry's CPU as the output shows it: the code in hex, then the model name when there is one.
std::string FormatCpu(const InventoryEntry& entry);

// "N projects and sub-projects in D directories", and how many could not be read when any.
std::string CountsLine(const InventoryResult& walk);

// The message of the file error the walk met at a directory it could not read.
std::string UnreadableMessage(const UnreadableDirectory& directory);

}  // namespace dtesk::cli
