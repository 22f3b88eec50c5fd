#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "scan_layouts.h"

class GCDataTeskerManager;

namespace dtesk::cli {

// What a walk of a tree found.
struct WalkResult {
  std::vector<ScanEntry> entries;  // in walk order
  std::size_t directories = 0;
  std::size_t unreachable = 0;  // directories that cannot be read or have no Windows path
};

// Walks the tree at the POSIX path `root` down to `max_depth` levels below it and asks every
// layout about each directory: a directory first, then its subdirectories in name order. Symbolic
// links are not followed, so the walk ends and visits every directory once. The subtrees of the
// root are shared out among a few threads, each with handlers of its own; the entries come back in
// the order a walk on one thread finds them.
WalkResult WalkTree(GCDataTeskerManager& manager, const std::string& root, int max_depth);

}  // namespace dtesk::cli
