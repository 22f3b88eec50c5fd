// The C run-time calls on Linux: temporary names kept private and reserved beside prepared links,
// and directory links.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/fs/crt.h"
#include "platform/fs/crt_outcome.h"
#include "support/os.h"
#include "support/temp_tree.h"

namespace {

using dtesk::test::TempTree;

// A reserved name is its owner's only; links prepared where the next names would go are not
// followed: those names are skipped.
TEST(CrtTest, TemporaryNamesArePrivateAndSkipPreparedLinks) {
  TempTree tree;
  const char* previous = std::getenv("TMPDIR");
  const std::string saved = previous ? previous : "";
  dtesk::test::SetEnvironment("TMPDIR", tree.Posix().c_str());
  char* first = crt::_tempnam(nullptr, "GCFile");
  ASSERT_NE(first, nullptr);
  const std::string taken = first;
  std::free(first);
  EXPECT_EQ(tree.Mode(taken.substr(taken.rfind('\\') + 1)), 0600u);
  const unsigned long number = std::stoul(taken.substr(taken.rfind("GCFile") + 6));
  for (unsigned long next = number + 1; next < number + 4; ++next) {
    const std::string link = tree.Posix("GCFile" + std::to_string(next));
    ASSERT_EQ(::symlink(tree.Posix("victim").c_str(), link.c_str()), 0);
  }
  char* name = crt::_tempnam(nullptr, "GCFile");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name), tree.Win("GCFile" + std::to_string(number + 4)));
  std::free(name);
  EXPECT_FALSE(tree.Exists("victim"));
  dtesk::test::SetEnvironment("TMPDIR", previous ? saved.c_str() : nullptr);
}

TEST(CrtTest, DirectoryLinksAreRemovedAsLinks) {
  TempTree tree;
  tree.WriteFile("target/keep.txt", "kept");
  ASSERT_EQ(::symlink(tree.Posix("target").c_str(), tree.Posix("link").c_str()), 0);
  crt::_finddata_t data{};
  const std::intptr_t handle = crt::_findfirst(tree.Win("LINK").c_str(), &data);
  ASSERT_NE(handle, -1);
  EXPECT_EQ(data.attrib & (crt::_A_SUBDIR | 0x400u), crt::_A_SUBDIR | 0x400u);
  crt::_findclose(handle);
  EXPECT_EQ(Call([&] { return crt::remove(tree.Win("link").c_str()); }).lastError, 5u);
  EXPECT_EQ(crt::_rmdir(tree.Win("link").c_str()), 0);
  EXPECT_FALSE(tree.Exists("link"));
  EXPECT_EQ(tree.ReadFile("target/keep.txt"), "kept");
}

}  // namespace
