#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "scan_layouts.h"

class GCDataTeskerManager;

namespace dtesk::cli {

// A directory whose entries the walk could not read, or that has no Windows path (a name on the
// way that the code page cannot express); the walk still goes below it as far as it can.
struct UnreadableDirectory {
  std::string posix_path;
  std::optional<CString> path;  // the Windows path, when there is one
  DWORD os_error = 0;           // the Windows error the file layer meets there
};

// What a walk of a tree found.
struct WalkResult {
  std::vector<ScanEntry> entries;  // in walk order
  std::size_t directories = 0;
  std::vector<UnreadableDirectory> unreadable;  // in walk order
};

// Walks the tree at the POSIX path `root` down to `max_depth` levels below it and asks every
// layout about each directory: a directory first, then its subdirectories in name order. Symbolic
// links are not followed, so the walk ends and visits every directory once. The subtrees of the
// root are shared out among a few threads, each with handlers of its own; the entries come back in
// the order a walk on one thread finds them.
WalkResult WalkTree(GCDataTeskerManager& manager, const std::string& root, int max_depth);

}  // namespace dtesk::cli
