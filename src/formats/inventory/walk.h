#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "dtesk/inventory.h"
#include "formats/inventory/layouts.h"

namespace dtesk::inventory {

// What a walk of a tree found.
struct WalkResult {
  std::vector<ScanEntry> entries;  // in walk order
  std::size_t directories = 0;
  std::vector<UnreadableDirectory> unreadable;  // in walk order
};

// The POSIX form of a Windows path through the drive map: the entry it resolves to, else the
// path mapped as it is; empty when it lies on no mapped drive.
std::string PosixPathOf(const CString& windowsPath);

// Walks the tree at the native path `root` (POSIX on Linux, a full Windows path on Windows) down to
// options.maxDepth levels below it and asks every layout about each directory: a directory first,
// then its subdirectories in name order. Symbolic links are not followed, so the walk ends and
// visits every directory once. The subtrees of the root are shared out among a few threads, each
// with handlers of its own; the entries come back in the order a walk on one thread finds them.
WalkResult WalkTree(const std::string& root, const InventoryOptions& options);

}  // namespace dtesk::inventory
