// A command whose writing fails leaves every file it would have written as it was: an -o file, a
// file written with put, a copy's files, a new project's information file, a scan's page.

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "dtesk_runner.h"

namespace dtesk::cli::testing {
namespace {

// Every name below `directory`, hidden ones (a private file left behind) included, sorted.
std::vector<std::string> Names(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    names.push_back(fs::relative(entry.path(), directory).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A kind 5 program whose second record ends early: the converter refuses it.
const std::string kDamagedProgram(
    "\x03\xAA\xBB"
    "\x02\xCC"
    "\x04"
    "a",
    7);

TEST(FailedWrites, AFailedUnpackLeavesTheOutputAsItWas) {
  TempDir tree;
  const std::string damaged = tree.Write("t.cuv", kDamagedProgram).string();
  const fs::path kept = tree.Write("k", "precious\n");
  for (const fs::path& out : {kept, tree.path() / "absent"}) {
    const RunResult run =
        RunDtesk({"-f", "zaqr", "--json", "unpack", damaged, "--kind", "5", "-o", out.string()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.Json()["error"]["code"], 513);
  }
  EXPECT_EQ(ReadFile(kept), "precious\n");
  EXPECT_EQ(Names(tree.path()), (std::vector<std::string>{"k", "t.cuv"}));
}

// A tmpfs of 1 MiB, mounted over a directory of a temporary tree for the test's lifetime.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(disk());
    if (::mount("tmpfs", disk().c_str(), "tmpfs", 0, "size=1m") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs (" << std::strerror(errno) << "); needs root";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(disk().c_str(), MNT_DETACH);
  }
  fs::path disk() const { return tree_.path() / "disk"; }

  TempDir tree_;
  bool mounted_ = false;
};

TEST_F(FullDisk, PutOverAFileKeepsItAndReportsTheFullDisk) {
  const std::string old(100, 'o');
  const fs::path file = disk() / "P" / "MAIN.dev";
  fs::create_directories(file.parent_path());
  std::ofstream(file) << old;
  const RunResult run =
      RunDtesk({"-f", "zaqe", "--json", "put", (disk() / "P").string() + "/", "67", "MAIN"},
               std::string(3 * 1024 * 1024, 'n'));
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.Json()["error"]["osError"], 112);
  EXPECT_EQ(ReadFile(file), old);
  EXPECT_EQ(Names(disk()), (std::vector<std::string>{"P", "P/MAIN.dev"}));
}

TEST_F(FullDisk, ACopyThatRunsOutOfSpaceLeavesOnlyWholeFiles) {
  const std::string content(300 * 1024, 'c');
  for (const char* name : {"A.cuv", "B.cuv", "C.cuv", "D.cuv", "E.cuv"})
    tree_.Write(std::string("SRC/") + name, content);
  fs::create_directory(disk() / "DST");
  const RunResult run = RunDtesk({"-f", "zaqr", "--json", "cp", (tree_.path() / "SRC").string(),
                                  (disk() / "DST").string(), "--scope", "1"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.Json()["error"]["osError"], 112);
  const std::vector<std::string> copied = Names(disk() / "DST");
  EXPECT_FALSE(copied.empty());
  EXPECT_LT(copied.size(), 5u);
  for (const std::string& name : copied)
    EXPECT_EQ(ReadFile(disk() / "DST" / name), content) << name;
}

TEST_F(FullDisk, ANewProjectOnAFullDiskGetsNoInformationFile) {
  fs::create_directory(disk() / "work");
  {
    std::ofstream fill(disk() / "fill");
    const std::string block(64 * 1024, 'f');
    while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  const RunResult run =
      RunDtesk({"-f", "zaqr", "--json", "new", (disk() / "work").string(), "PLANT2"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_FALSE(fs::exists(disk() / "work" / "ZAQR" / "USR" / "PLANT2" / "ZAQR.DAT"));
  for (const std::string& name : Names(disk() / "work")) {
    EXPECT_TRUE(fs::is_directory(disk() / "work" / name)) << name;
  }
}

TEST_F(FullDisk, AScanPageThatDoesNotFitKeepsTheOldPage) {
  tree_.Write("plc/zaqm/PUMP/ProjectDB.mdb", "db");
  const fs::path page = disk() / "inventory.html";
  std::ofstream(page) << "the page of yesterday";
  {
    std::ofstream fill(disk() / "fill");
    const std::string block(64 * 1024, 'f');
    while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  const RunResult run =
      RunDtesk({"--json", "scan", (tree_.path() / "plc").string(), "--html", page.string()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.Json()["error"]["osError"], 112) << run.out;
  EXPECT_EQ(ReadFile(page), "the page of yesterday");
  EXPECT_EQ(Names(disk()), (std::vector<std::string>{"fill", "inventory.html"}));
}

}  // namespace
}  // namespace dtesk::cli::testing
