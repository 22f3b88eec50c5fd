#pragma once

#include <string>

#include "options.h"

namespace dtesk::cli {

struct ScanArguments {
  std::string dir = ".";
  int maxDepth = 64;
  bool brief = false;  // one line for each project and sub-project
};

// Walks the tree below args.dir once and reports every project and sub-project of every layout.
// Changes nothing on disk. Returns the exit status.
int RunScan(const GlobalOptions& options, const ScanArguments& args);

}  // namespace dtesk::cli
