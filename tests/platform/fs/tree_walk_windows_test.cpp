// What a walk's directory handle guarantees on Windows, where no descriptor-relative calls exist:
// the directory it holds stays where it is while the walk is in it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dtesk/last_error.h"
#include "platform/fs/crt.h"
#include "platform/fs/tree_walk.h"
#include "support/os.h"
#include "support/temp_tree.h"

namespace {

using dtesk::platform::DirectoryHandle;
using dtesk::test::TempTree;

// Renaming or removing a held directory is a sharing violation: the handle shares no deletion.
// Wine does not hold a directory's handles to their sharing: it renames a held directory at once,
// and removes one (as Windows does only where every handle shares deletion) when the last handle
// closes.
TEST(TreeWalkOnWindows, AHandleKeepsItsDirectoryInPlace) {
  const bool wine = dtesk::test::RunningUnderWine();
  TempTree tree;
  tree.MakeDir("Held/Sub");
  tree.MakeDir("Empty");
  {
    DirectoryHandle held, empty;
    ASSERT_EQ(held.Open(tree.Win("Held").c_str()), 0u);
    ASSERT_EQ(empty.Open(tree.Win("Empty").c_str()), 0u);
    SetLastError(0);
    const int renamed = crt::rename(tree.Win("Held").c_str(), tree.Win("Moved").c_str());
    const DWORD renameError = GetLastError();
    SetLastError(0);
    const int removed = crt::_rmdir(tree.Win("Empty").c_str());
    const DWORD removeError = GetLastError();
    if (wine) {
      EXPECT_EQ(renamed, 0) << "Wine renames a held directory";
      EXPECT_EQ(removed, 0) << "Wine removes a held directory once its handle closes";
      EXPECT_TRUE(tree.Exists("Empty"));
    } else {
      EXPECT_EQ(renamed, -1);
      EXPECT_EQ(renameError, 32u);
      EXPECT_EQ(removed, -1);
      EXPECT_EQ(removeError, 32u);
    }
  }
  const std::vector<std::string> left =
      wine ? std::vector<std::string>{"Moved"} : std::vector<std::string>{"Empty", "Held"};
  EXPECT_EQ(tree.List(), left);
}

}  // namespace
