/*
 * Lists one directory that holds a file, a subdirectory and three symbolic links, and compares the
 * directory and link flags of every entry with a table.
 */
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

// A link is marked as one, and as a directory when it leads to one.
TEST(NativeListingPosixTest, MarksLinksByWhatTheyLeadTo) {
  TempTree tree;
  tree.WriteFile("Dir/file.TXT");
  tree.MakeDir("Dir/Sub");
  // A relative target is resolved from the directory the link sits in, so "Sub" means Dir/Sub
  // whatever the current directory is.
  ASSERT_EQ(::symlink("Sub", tree.Posix("Dir/SubLink").c_str()), 0);
  ASSERT_EQ(::symlink("file.TXT", tree.Posix("Dir/FileLink").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", tree.Posix("Dir/Dangling").c_str()), 0);
  std::vector<NativeEntry> entries;
  ASSERT_TRUE(ListNativeDirectory(tree.Posix("Dir"), false, entries));
  std::map<std::string, std::tuple<bool, bool>> types;  // name -> isDirectory, isLink
  for (const NativeEntry& entry : entries)
    types.emplace(entry.name, std::tuple(entry.isDirectory, entry.isLink));
  // The flags are independent: SubLink has both, while Dangling has no target to take a type from
  // and must still be listed, as a link only.
  const std::map<std::string, std::tuple<bool, bool>> expected{{"file.TXT", {false, false}},
                                                               {"Sub", {true, false}},
                                                               {"SubLink", {true, true}},
                                                               {"FileLink", {false, true}},
                                                               {"Dangling", {false, true}}};
  EXPECT_EQ(types, expected);
}

}  // namespace
