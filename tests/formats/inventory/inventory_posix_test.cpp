#include <gtest/gtest.h>

#include <string>

#include "dtesk/inventory.h"
#include "platform/fs/saved_directory.h"
#include "support/temp_tree.h"

namespace dtesk {
namespace {

using test::TempTree;

// A Linux name that is neither UTF-8 nor code-page text has no Windows name: its directory is
// listed as unreadable, and the walk goes on below it, where nothing has a Windows name either.
TEST(InventoryPosixTest, ListsDirectoriesWithoutAWindowsNameAsUnreadable) {
  const platform::SavedCurrentDirectory savedDirectory;
  TempTree tree;
  tree.MakeDir("bad\xff/cab");
  tree.WriteFile("bad\xff/cab/X.CAB");

  const InventoryResult result = Inventory(tree.Posix(""), InventoryOptions());

  EXPECT_TRUE(result.entries.empty());
  ASSERT_EQ(result.unreadable.size(), 2u);
  EXPECT_EQ(result.unreadable[0].posixPath, tree.Posix("bad\xff"));
  EXPECT_EQ(result.unreadable[1].posixPath, tree.Posix("bad\xff/cab"));
  for (const UnreadableDirectory& directory : result.unreadable) {
    EXPECT_FALSE(directory.path);
    EXPECT_EQ(directory.osError, 123u);
  }
}

}  // namespace
}  // namespace dtesk
