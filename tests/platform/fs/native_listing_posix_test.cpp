#include "platform/fs/native_listing.h"

#include <gtest/gtest.h>

#include <unistd.h>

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

Types TypesOf(const std::vector<NativeEntry>& entries) {
  Types types;
  for (const NativeEntry& entry : entries)
    types.emplace(entry.name, std::tuple(entry.isDirectory, entry.isLink));
  return types;
}

// Every entry but "." and "..", spelt as on disk, a link marked as one and as a directory when it
// leads to one; a directory that cannot be read lists nothing and says so.
TEST(NativeListingTest, ListsEveryEntryWithItsType) {
  TempTree tree;
  tree.WriteFile("Dir/file.TXT");
  tree.MakeDir("Dir/Sub");
  ASSERT_EQ(::symlink("Sub", tree.Posix("Dir/SubLink").c_str()), 0);
  ASSERT_EQ(::symlink("file.TXT", tree.Posix("Dir/FileLink").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", tree.Posix("Dir/Dangling").c_str()), 0);
  std::vector<NativeEntry> entries;
  ASSERT_TRUE(ListNativeDirectory(tree.Posix("Dir"), false, entries));
  const Types expected{{"file.TXT", {false, false}},
                       {"Sub", {true, false}},
                       {"SubLink", {true, true}},
                       {"FileLink", {false, true}},
                       {"Dangling", {false, true}}};
  EXPECT_EQ(TypesOf(entries), expected);

  entries.clear();
  EXPECT_FALSE(ListNativeDirectory(tree.Posix("missing"), false, entries));
  EXPECT_FALSE(ListNativeDirectory(tree.Posix("Dir/file.TXT"), false, entries));
  EXPECT_TRUE(entries.empty());
}

TEST(NativeListingTest, JoinsWithTheSystemSeparator) {
  EXPECT_EQ(dtesk::platform::JoinNativePath("/", "tmp"), "/tmp");
  EXPECT_EQ(dtesk::platform::JoinNativePath("/tmp/a", "b c"), "/tmp/a/b c");
}

}  // namespace
