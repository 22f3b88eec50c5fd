#pragma once

// How a walk removes: a tree cleared through directory handles, and the three ways a clear can
// remove a file compared on one fixture (RemoveFileMadeWritable by path, the same through a handle
// on the file's directory, and crt::_chmod then crt::remove).

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dtesk/last_error.h"
#include "platform/fs/crt.h"
#include "platform/fs/tree_walk.h"
#include "support/temp_tree.h"

namespace {

// Removes everything below `directory` through handles, as a tree delete does; a subdirectory's
// handle is closed before the subdirectory is removed (on Windows it keeps it from removal).
DWORD Clear(const dtesk::platform::DirectoryHandle& directory) {
  std::vector<dtesk::platform::WalkEntry> entries;
  if (DWORD error = directory.List(entries)) return error;
  for (const dtesk::platform::WalkEntry& entry : entries) {
    DWORD error = 0;
    if (entry.type == dtesk::platform::EntryType::directory) {
      {
        dtesk::platform::DirectoryHandle child;
        error = directory.OpenChild(entry.name.c_str(), child);
        if (!error) error = Clear(child);
      }
      if (!error) error = directory.RemoveDirectory(entry.name.c_str());
    } else if (entry.type == dtesk::platform::EntryType::directoryLink) {
      error = directory.RemoveDirectory(entry.name.c_str());
    } else {
      directory.MakeWritable(entry.name.c_str());
      error = directory.RemoveFile(entry.name.c_str());
    }
    if (error) return error;
  }
  return 0;
}

// The directories of the tree holding one copy of the fixture each, one per way of removing.
constexpr const char* kRemovalSides[] = {"PATH", "HANDLE", "OLD"};

// Removes each of `names` from PATH by path, from HANDLE through a handle, and from OLD by _chmod
// (skipped for `links`, whose target it would change) then remove: the same answer each way, and
// the same entries, modes and stored attributes left.
void ExpectRemovalsAgree(const dtesk::test::TempTree& tree, const std::vector<std::string>& names,
                         const std::set<std::string>& links = {}) {
  dtesk::platform::DirectoryHandle handle;
  ASSERT_EQ(handle.Open(tree.Win("HANDLE").c_str()), 0u);
  for (const std::string& name : names) {
    const std::string byPath = tree.Win("PATH\\" + name);
    const std::string byHandle = tree.Win("HANDLE\\" + name);
    const std::string oldPath = tree.Win("OLD\\" + name);
    const DWORD answer = dtesk::platform::RemoveFileMadeWritable(byPath);
    EXPECT_EQ(answer == 0 ? 0u : GetLastError(), answer) << name;
    const DWORD handleAnswer = handle.RemoveFileMadeWritable(name, byHandle);
    EXPECT_EQ(handleAnswer == 0 ? 0u : GetLastError(), handleAnswer) << name;
    if (!links.count(name)) crt::_chmod(oldPath.c_str(), crt::_S_IREAD | crt::_S_IWRITE);
    const DWORD expected = crt::remove(oldPath.c_str()) == 0 ? 0u : GetLastError();
    EXPECT_EQ(answer, expected) << name;
    EXPECT_EQ(handleAnswer, expected) << name;
  }
  for (const std::string side : {"PATH", "HANDLE"}) {
    EXPECT_EQ(tree.List(side), tree.List("OLD")) << side;
    for (const std::string& name : tree.List("OLD")) {
      EXPECT_EQ(tree.Mode(side + "/" + name), tree.Mode("OLD/" + name)) << side << " " << name;
      EXPECT_EQ(tree.DosAttributeValue(side + "/" + name), tree.DosAttributeValue("OLD/" + name))
          << side << " " << name;
    }
  }
}

}  // namespace
