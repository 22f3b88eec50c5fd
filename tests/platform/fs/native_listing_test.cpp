#include "platform/fs/native_listing.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "support/temp_tree.h"

namespace {

using dtesk::platform::ListNativeDirectory;
using dtesk::platform::NativeEntry;
using dtesk::test::TempTree;

using Types = std::map<std::string, std::tuple<bool, bool>>;  // name -> isDirectory, isLink

// Every entry but "." and "..", spelt as on disk, with its type; a directory that cannot be read
// lists nothing and says so.
TEST(NativeListingTest, ListsEveryEntryWithItsType) {
  TempTree tree;
  tree.WriteFile("Dir/file.TXT");
  tree.WriteFile("Dir/Sub/below.txt");
  tree.MakeDir("Dir/Empty");
  std::vector<NativeEntry> entries;
  ASSERT_TRUE(ListNativeDirectory(tree.Posix("Dir"), false, entries));
  Types types;
  for (const NativeEntry& entry : entries)
    types.emplace(entry.name, std::tuple(entry.isDirectory, entry.isLink));
  const Types expected{
      {"file.TXT", {false, false}}, {"Sub", {true, false}}, {"Empty", {true, false}}};
  EXPECT_EQ(types, expected);

  entries.clear();
  ASSERT_TRUE(ListNativeDirectory(tree.Posix("Dir/Empty"), false, entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(ListNativeDirectory(tree.Posix("missing"), false, entries));
  EXPECT_FALSE(ListNativeDirectory(tree.Posix("Dir/file.TXT"), false, entries));
  EXPECT_TRUE(entries.empty());
}

// A path joined to a directory names the entry in it, the drive or file-system root included.
TEST(NativeListingTest, JoinedPathsNameTheEntries) {
  TempTree tree;
  tree.WriteFile("Dir/a b.txt");
  std::vector<NativeEntry> entries;
  const std::string joined = dtesk::platform::JoinNativePath(tree.Posix(), "Dir");
  ASSERT_TRUE(ListNativeDirectory(joined, false, entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "a b.txt");
  const std::string root = tree.Posix().substr(0, tree.Posix().find_first_of("/\\") + 1);
  EXPECT_EQ(dtesk::platform::JoinNativePath(root, "x"), root + "x");
}

}  // namespace
