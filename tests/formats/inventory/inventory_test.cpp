#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "dtesk/format_descriptor.h"
#include "dtesk/inventory.h"
#include "dtesk/path_kinds.h"
#include "dtesk/raw_file_handler.h"
#include "platform/fs/saved_directory.h"
#include "support/temp_tree.h"

namespace dtesk {
namespace {

namespace fs = std::filesystem;
using test::TempTree;

// Every entry below the root with its content ("/" for a directory).
std::map<std::string, std::string> Contents(const TempTree& tree) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(tree.Posix(""))) {
    const std::string relative = fs::relative(entry.path(), tree.Posix("")).string();
    if (entry.is_directory()) {
      contents[relative] = "/";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      contents[relative] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return contents;
}

// A ZAQR project PLANT1 with the sub-project CPU1, made by the library itself.
void MakeZaqrProject(const TempTree& tree) {
  const FormatDescriptor& zaqr = *FindFormat("zaqr");
  const auto handler = zaqr.create();
  const struct {
    std::string parent;
    const char* name;
    ProjectFields fields;
  } levels[] = {{tree.Win(""), "PLANT1", {1, "Plant", "", "", 0}},
                {tree.Win("ZAQR/USR/PLANT1"), "CPU1", {2, "Cell", "", "", 0x21}}};
  for (const auto& level : levels) {
    CString parent = level.parent.c_str();
    CString name = level.name;
    const ProjectRecord record = zaqr.makeRecord(level.fields);
    ASSERT_TRUE(handler->CreateProjectDir(&parent, &name, 2, record.get())) << level.name;
  }
}

struct Found {
  std::string label;
  std::string where;  // below the root
  std::int32_t pathKind;
  bool operator==(const Found&) const = default;
};

std::vector<Found> Listed(const InventoryResult& result, const TempTree& tree) {
  std::vector<Found> found;
  for (const InventoryEntry& entry : result.entries) {
    found.push_back({std::string(entry.format->label),
                     fs::path(entry.posixPath).lexically_relative(tree.Posix("")).generic_string(),
                     entry.pathKind});
  }
  return found;
}

class InventoryTest : public ::testing::Test {
 protected:
  platform::SavedCurrentDirectory savedDirectory;
  TempTree tree;
};

// Each layout by its own rule, in the order of a walk on one thread whatever the threads, down to
// the depth asked, with nothing on disk changed.
TEST_F(InventoryTest, FindsEveryLayoutInWalkOrderAndChangesNothing) {
  MakeZaqrProject(tree);
  tree.WriteFile("press/PRESS.RZT", "program");
  tree.WriteFile("db/ProjectDB.mdb");
  tree.WriteFile("cab/X.CAB");
  tree.MakeDir("deep/a/b/c");
  const auto before = Contents(tree);

  using namespace attributes;
  const std::vector<Found> everything = {{"ZAQR", "ZAQR/USR/PLANT1", kProject},
                                         {"ZAQR", "ZAQR/USR/PLANT1/CPU1", kSubProject},
                                         {"UNIV", "cab", kProject},
                                         {"ZAQM", "db", kProject},
                                         {"ZAQKYN", "press", kProject},
                                         {"ZAQKYN", "press/PRESS", kSubProject}};
  const struct {
    int maxDepth;
    std::size_t directories;
    std::vector<Found> found;
  } cases[] = {{64, 12, everything},
               {2, 8, {everything[2], everything[3], everything[4], everything[5]}},
               {0, 1, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.maxDepth));
    InventoryOptions options;
    options.maxDepth = c.maxDepth;
    const InventoryResult result = Inventory(tree.Posix(""), options);
    EXPECT_EQ(Listed(result, tree), c.found);
    EXPECT_EQ(result.directories, c.directories);
    EXPECT_TRUE(result.unreadable.empty());
  }
  EXPECT_EQ(Contents(tree), before);
}

// Below a sub-project only a tree of its own holds projects again (a ZAQE project needs no
// information file); a directory there that holds an information file is reported as what the
// lenient classification makes of it, one without is not.
TEST_F(InventoryTest, FindsProjectsOnlyAtTheLevelsOfATree) {
  MakeZaqrProject(tree);
  const std::string sub = "ZAQR/USR/PLANT1/CPU1/";
  tree.MakeDir(sub + "ARCHIVE/ZAQR/USR/OLD/DEEPER");
  fs::copy_file(tree.Posix("ZAQR/USR/PLANT1/ZAQR.DAT"),
                tree.Posix(sub + "ARCHIVE/ZAQR/USR/OLD/ZAQR.DAT"));
  tree.MakeDir(sub + "ARCHIVE/ZAQ/USR/BARE/S");
  tree.MakeDir(sub + "DOC/OLDER");
  fs::copy_file(tree.Posix(sub + "ZAQ.DAT"), tree.Posix(sub + "DOC/ZAQ.DAT"));

  const InventoryResult result = Inventory(tree.Posix(""), InventoryOptions());

  using namespace attributes;
  const std::vector<Found> expected = {{"ZAQR", "ZAQR/USR/PLANT1", kProject},
                                       {"ZAQR", "ZAQR/USR/PLANT1/CPU1", kSubProject},
                                       {"ZAQE", sub + "ARCHIVE/ZAQ/USR/BARE", kProject},
                                       {"ZAQR", sub + "ARCHIVE/ZAQR/USR/OLD", kProject},
                                       {"ZAQR", sub + "DOC", kOutside}};
  EXPECT_EQ(Listed(result, tree), expected);
  for (const InventoryEntry& entry : result.entries) EXPECT_FALSE(entry.error) << entry.path;
}

// A project whose information files are damaged is still reported, with what the exact
// classification said and what it recorded.
TEST_F(InventoryTest, ReportsDamagedProjects) {
  MakeZaqrProject(tree);
  tree.WriteFile("ZAQR/USR/PLANT2/ZAQR.DAT", "");
  fs::remove(tree.Posix("ZAQR/USR/PLANT1/CPU1/ZAQ.DAT"));
  tree.MakeDir("ZAQR/USR/PLANT1/CPU1/ZAQ.DAT");

  InventoryOptions options;
  std::size_t calls = 0;
  options.progress = [&](std::size_t directories, std::size_t) {
    ++calls;
    EXPECT_GE(directories, calls);
  };
  const InventoryResult result = Inventory(tree.Posix(""), options);

  ASSERT_EQ(result.entries.size(), 3u);
  const InventoryEntry& sub = result.entries[1];
  EXPECT_EQ(sub.pathKind, attributes::kInvalidSubProject);
  EXPECT_EQ(sub.exactPathKind, attributes::kUnreadableInformationFile);
  ASSERT_TRUE(sub.error);
  EXPECT_EQ(sub.error->type, RecordedError::Type::kFile);
  EXPECT_EQ(sub.error->osError, 5);
  EXPECT_FALSE(sub.error->message.empty());
  const InventoryEntry& project = result.entries[2];
  EXPECT_EQ(fs::path(project.posixPath), fs::path(tree.Posix("ZAQR/USR/PLANT2")));
  EXPECT_EQ(project.pathKind, attributes::kInvalidProject);
  EXPECT_EQ(project.exactPathKind, attributes::kOutside);
  EXPECT_TRUE(result.unreadable.empty());
  EXPECT_GT(calls, 0u);
}

}  // namespace
}  // namespace dtesk
