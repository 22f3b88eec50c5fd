// scan: every layout of a tree in one walk, and nothing on disk changed by it.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "cli/dtesk_runner.h"

namespace dtesk::cli::testing {
namespace {

// Content, mode, modification and change time of every entry below root (the root included).
std::map<std::string, std::string> Fingerprint(const fs::path& root) {
  std::map<std::string, std::string> entries;
  auto add = [&entries](const fs::path& path) {
    // lstat reports on a symbolic link itself, not on its target, so a link that was replaced
    // shows up and a dangling one can still be read.
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    // The change time is included because a program that rewrites a file can set the modification
    // time back, but not this one. The access time is left out on purpose: merely reading a file
    // may move it, and the scan is allowed to read.
    std::string facts = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_sec) +
                        "." + std::to_string(st.st_ctim.tv_nsec);
    // Only regular files have content to compare; a directory is covered by its time stamps, which
    // move when an entry in it is created, renamed or removed, even if a temporary file is gone
    // again by the end.
    if (S_ISREG(st.st_mode)) facts += " " + ReadFile(path);
    entries[path.string()] = facts;
  };
  // The iterator below yields only what lies under root, so root needs its own call.
  add(root);
  for (const auto& entry : fs::recursive_directory_iterator(root)) add(entry.path());
  return entries;
}

// The entries whose facts differ between two fingerprints, or that only one of them has.
std::vector<std::string> Changes(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  std::vector<std::string> changed;
  for (const auto& [path, facts] : before) {
    const auto now = after.find(path);
    if (now == after.end() || now->second != facts) changed.push_back(path);
  }
  // The first loop looks up only paths known before, so entries that appeared since need this
  // second pass. The result lists changed and vanished paths first, then the new ones, each group
  // in path order.
  for (const auto& [path, facts] : after) {
    if (!before.contains(path)) changed.push_back(path + " (new)");
  }
  return changed;
}

// The scan's projects by "format projectName/subProjectName".
std::map<std::string, nlohmann::json> ByPlace(const nlohmann::json& scan) {
  std::map<std::string, nlohmann::json> byPlace;
  // A project without a sub-project gets a key that ends in the slash, such as "zaqr PLANT1/",
  // next to "zaqr PLANT1/CPU1". Two entries with the same key leave only the later one in the map.
  for (const auto& entry : scan["projects"]) {
    byPlace[entry["format"].get<std::string>() + " " + entry["projectName"].get<std::string>() + "/" +
            entry["subProjectName"].get<std::string>()] = entry;
  }
  return byPlace;
}

// Runs one command that has to succeed. The assertion returns from this function only, so the
// caller goes on to its next statement; after such a failure in SetUp, GoogleTest does not run the
// test body. The failure message reads args[1] and args[2], so pass at least three arguments.
void Dtesk(const std::vector<std::string>& args, const std::string& input = {}) {
  const RunResult run = RunDtesk(args, input);
  ASSERT_EQ(run.status, 0) << args[1] << " " << args[2] << ": " << run.err;
}

// A tree with projects of all six layouts, built the way a user would.
class ScanTree : public ::testing::Test {
 protected:
  // Each project is created before the sub-project inside it, because the second command names the
  // directory that the first one made.
  void SetUp() override {
    const std::string root = tree_.path().string();
    Dtesk({"-f", "zaqr", "new", root, "PLANT1", "--title", "Bottling"});
    Dtesk({"-f", "zaqr", "new", root + "/ZAQR/USR/PLANT1", "CPU1", "--level", "2", "--cpu", "0x21",
           "--title", "Filler"});
    Dtesk({"-f", "zaqr", "put", root + "/ZAQR/USR/PLANT1/CPU1/", "5", "MAIN"}, "program");
    Dtesk({"-f", "zaqe", "new", root, "MIXER", "--title", "Mixer"});
    Dtesk({"-f", "zaqe", "new", root + "/ZAQ/USR/MIXER", "AXES", "--level", "2", "--cpu", "23",
           "--title", "Axes"});
    tree_.Write("ZAQ/USR/MIXER/AXES/HOBT.CNF", "OS=nothing here\n");  // malformed: no CPU= line
    // PRESS.RZT and PRESS.HUB share a base name and are expected as one entry with two counts,
    // while LIFT.RZT becomes an entry of its own.
    tree_.Write("press/PRESS.RZT", "p");
    tree_.Write("press/PRESS.HUB", "h");
    tree_.Write("press/LIFT.RZT", "l");
    tree_.Write("oven/OVEN.RZM", "o");
    tree_.Write("line/ProjectDB.mdb", "db");
    tree_.Write("line/Resource/Pou/Body/MAIN.haj", "main");
    tree_.Write("cabinets/SPARE.CAB", "cab");
    // Any change the scan made would move a time stamp past the coarse clock's current tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }

  // GoogleTest constructs a new fixture for each test, so no test sees files left in the tree by
  // another.
  TempDir tree_;
};

TEST_F(ScanTree, ReportsEveryLayoutAndChangesNothing) {
  const auto before = Fingerprint(tree_.path());
  const RunResult run = RunDtesk({"scan", tree_.path().string(), "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Comparing with an empty vector instead of testing empty() makes a failure print the paths that
  // changed.
  EXPECT_EQ(Changes(before, Fingerprint(tree_.path())), std::vector<std::string>{});
  EXPECT_TRUE(run.err.empty()) << "progress is only shown on a terminal: " << run.err;

  std::set<std::string> formats;
  const nlohmann::json scan = run.Json();
  // Not const, because operator[] is used for the lookups. A missing key then inserts a null
  // value, which fails the comparison. Inserting into a std::map leaves references to other
  // elements valid, so plant, cpu and axes survive later lookups.
  std::map<std::string, nlohmann::json> by_place = ByPlace(scan);
  // Walk order: a directory before what lies below it, subdirectories in name order, however the
  // walk is shared out.
  std::vector<std::vector<std::string>> walked;
  for (const auto& entry : scan["projects"]) {
    fs::path directory = entry["posixPath"].get<std::string>();
    // An entry may name a file, or a base name without its extension that does not exist as such.
    // It then counts at the place of its directory: oven/OVEN is compared as oven.
    if (!fs::is_directory(directory)) directory = directory.parent_path();
    // Paths are compared component by component. As plain strings "a-b" would sort before "a/b",
    // since '-' is less than '/', although the walk finishes everything below a first. Several
    // projects in one directory give equal neighbours, which is_sorted accepts.
    walked.emplace_back(directory.begin(), directory.end());
  }
  EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end())) << scan["projects"];
  for (const auto& entry : scan["projects"]) {
    formats.insert(entry["format"].get<std::string>());
    // A posixPath may lack the extension, as with a base name that exists only as .RZT or .RZM.
    EXPECT_TRUE(fs::exists(entry["posixPath"].get<std::string>()) ||
                fs::exists(entry["posixPath"].get<std::string>() + ".RZT") ||
                fs::exists(entry["posixPath"].get<std::string>() + ".RZM"))
        << entry;
  }
  EXPECT_EQ(formats, (std::set<std::string>{"zaqm", "zaqr", "zaqe", "zaqkyn", "zaqkym", "univ"}));

  const nlohmann::json& plant = by_place["zaqr PLANT1/"];
  EXPECT_EQ(plant["pathKind"], 3);
  EXPECT_EQ(plant["projectTitle"], "Bottling");
  const nlohmann::json& cpu = by_place["zaqr PLANT1/CPU1"];
  EXPECT_EQ(cpu["pathKind"], 2);
  // The command line gave the type as the text "0x21"; the scan must return it as a number, 33.
  EXPECT_EQ(cpu["cpuType"], 0x21);
  EXPECT_EQ(cpu["subProjectTitle"], "Filler");
  EXPECT_EQ(cpu["files"]["5"], 1);

  // The malformed motion file stays; the sub-project is reported with what the reader recorded.
  EXPECT_TRUE(fs::exists(tree_.path() / "ZAQ/USR/MIXER/AXES/HOBT.CNF"));
  const nlohmann::json& axes = by_place["zaqe MIXER/AXES"];
  EXPECT_EQ(axes["pathKind"], 8) << axes;
  EXPECT_EQ(axes["error"]["code"], 513) << axes;
  // The error in the sub-project must not cost the project above it its title.
  EXPECT_EQ(by_place["zaqe MIXER/"]["projectTitle"], "Mixer");

  EXPECT_EQ(by_place["zaqkyn press/"]["pathKind"], 3);
  // The whole object is compared, so a count for any further kind would fail here too.
  EXPECT_EQ(by_place["zaqkyn press/PRESS.RZT"]["files"], (nlohmann::json{{"5", 1}, {"64", 1}}));
  EXPECT_EQ(by_place["zaqkyn press/LIFT.RZT"]["pathKind"], 2);
  EXPECT_EQ(by_place["zaqkym oven/OVEN.RZM"]["pathKind"], 2);
  EXPECT_EQ(by_place["zaqm line/"]["files"]["5"], 1);
  EXPECT_EQ(by_place["univ cabinets/"]["files"]["121"], 1);
  // count is used because operator[] would insert the very key whose absence is checked.
  EXPECT_EQ(by_place.count("univ line/"), 0u);
}

// The scan skips the listings that cannot find anything in a directory; names spelt in another
// case, levels below the project and a tool root in lower case must still be found.
TEST(ScanNames, EntriesInAnyCaseAreCountedAsTheHandlersListThem) {
  TempDir tree;
  const std::string root = tree.path().string();
  Dtesk({"-f", "zaqr", "new", root, "PLANT1", "--title", "Bottling"});
  // The inner directory is renamed first, while its parent still has the upper-case name used in
  // both paths.
  fs::rename(tree.path() / "ZAQR/USR", tree.path() / "ZAQR/usr");
  fs::rename(tree.path() / "ZAQR", tree.path() / "zaqr");
  tree.Write("line/projectdb.MDB", "db");
  tree.Write("line/resource/pou/body/main.HAJ", "main");
  tree.Write("line/resource/pou/body/other.Haj", "other");
  tree.Write("cabinets/spare.Cab", "cab");
  tree.Write("press/press.rzt", "p");
  // A ZAQKY folder listing searches "<folder>\*<extension>" for the rows below lib\ and mac\ too.
  tree.Write("oven/OVEN.RZM", "o");
  tree.Write("oven/SPARE.cuv", "s");
  const RunResult run = RunDtesk({"scan", root, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::string, nlohmann::json> by_place = ByPlace(run.Json());
  EXPECT_EQ(by_place["zaqr PLANT1/"]["pathKind"], 3) << run.out;
  EXPECT_EQ(by_place["zaqm line/"]["files"]["5"], 2) << run.out;
  EXPECT_EQ(by_place["univ cabinets/"]["files"]["121"], 1) << run.out;
  EXPECT_EQ(by_place["zaqkyn press/"]["pathKind"], 3) << run.out;
  // The file on disk is press.rzt, yet the entry is looked up under the upper-case name.
  EXPECT_EQ(by_place["zaqkyn press/PRESS.RZT"]["files"]["5"], 1) << run.out;
  // Two files give five counts in total, so one file can count under more than one kind.
  EXPECT_EQ(by_place["zaqkym oven/"]["files"], (nlohmann::json{{"0", 2}, {"5", 1}, {"16", 1}, {"22", 1}}))
      << run.out;
}

// The counts the scan takes from a directory's names are those the handler's listing gives: names
// spelt twice, a directory that matches, a missing or a file-shaped subdirectory of a row, chains
// of rows and the numbered ZAQE kinds.
TEST(ScanCounts, EveryCountIsWhatTheHandlerLists) {
  TempDir tree;
  const std::string root = tree.path().string();
  Dtesk({"-f", "zaqr", "new", root, "PLANT1", "--title", "Bottling"});
  Dtesk({"-f", "zaqr", "new", root + "/ZAQR/USR/PLANT1", "CPU1", "--level", "2", "--cpu", "0x21",
         "--title", "Filler"});
  const std::string cpu = "ZAQR/USR/PLANT1/CPU1/";
  // MAIN.cuv and main.CUV are separate files on a case-sensitive file system. The others probe a
  // name that is only an extension, an extension that is not last, a directory whose own name
  // matches, and plain files called mac and sfc.
  for (const char* name : {"MAIN.cuv", "main.CUV", ".cuv", "a.cuv.bak", "PARAM.SYF", "param.syf",
                           "dir.cuv/inner.cuv", "lib/LIBRARY.cuv", "lib/other.cuv", "mac", "sfc"}) {
    tree.Write(cpu + name, "x");
  }
  Dtesk({"-f", "zaqe", "new", root, "MIXER", "--title", "Mixer"});
  Dtesk({"-f", "zaqe", "new", root + "/ZAQ/USR/MIXER", "DOSING", "--level", "2", "--cpu", "1",
         "--title", "Dosing"});
  for (const char* name : {"sfc12.bin", "SFC300.BIN", "sfct0.bin", "msequenc.BIN", "MSEQUENC.bin",
                           "mmicro.bin", "valves.DEV"}) {
    tree.Write(std::string("ZAQ/USR/MIXER/DOSING/") + name, "x");
  }
  tree.Write("line/ProjectDB.mdb", "db");
  tree.Write("line/Resource/param.vuf", "p");
  tree.Write("line/Resource/Others/x.xyj", "x");
  tree.Write("oven/OVEN.RZM", "o");
  tree.Write("oven/OVEN.cuv", "o");
  tree.Write("oven/SPARE.cuv", "s");
  const RunResult run = RunDtesk({"scan", root, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;

  struct Probe {
    std::string format;
    std::string place;  // below the tree, as the entry's posixPath
    std::vector<int> kinds;
  };
  // posixPath carries no trailing slash, so the one in cpu is cut off. The oven appears twice: as
  // a folder and as the base name OVEN inside it.
  const std::vector<Probe> probes = {
      {"zaqr", cpu.substr(0, cpu.size() - 1), {0, 1, 5, 16, 22, 32}},
      {"zaqe", "ZAQ/USR/MIXER/DOSING", {0, 5, 29, 67, 116, 117}},
      {"zaqm", "line", {0, 1, 3, 5, 16}},
      {"zaqkym", "oven", {0, 5, 16, 22}},
      {"zaqkym", "oven/OVEN", {0, 5, 16, 22}},
  };
  const nlohmann::json scan = run.Json();
  for (const Probe& probe : probes) {
    const std::string posix = root + "/" + probe.place;
    const nlohmann::json* entry = nullptr;
    for (const auto& candidate : scan["projects"]) {
      // Points into scan, which is const and outlives the loop, so the pointer stays valid.
      if (candidate["format"] == probe.format && candidate["posixPath"] == posix) entry = &candidate;
    }
    // Has to be fatal, since entry is dereferenced below.
    ASSERT_NE(entry, nullptr) << probe.format << " " << probe.place << "\n" << run.out;
    const bool by_base = probe.place == "oven/OVEN";
    for (int kind : probe.kinds) {
      // The trailing slash asks for the directory; without it the last component is taken as a
      // base name.
      std::vector<std::string> args = {"-f", probe.format, "--json", "ls", by_base ? posix : posix + "/",
                                       std::to_string(kind)};
      if (probe.format == "zaqkym" && !by_base) args.insert(args.end(), {"--pattern", "*"});
      const nlohmann::json listed = RunDtesk(args).Json();
      // A listing that does not report success counts as nothing found, so the scan must have no
      // files of that kind either.
      const std::size_t count = listed["ok"] == true ? listed["list"].size() : 0;
      const nlohmann::json& files = (*entry)["files"];
      const std::string key = std::to_string(kind);
      // The expected number comes from ls on the same tree, not from a constant. A kind missing
      // from files is treated as zero.
      EXPECT_EQ(files.contains(key) ? files[key].get<std::size_t>() : 0, count)
          << probe.format << " " << probe.place << " kind " << kind << ": " << listed;
    }
  }
}

TEST_F(ScanTree, PrintsAReadableTreeAndHonoursTheDepthLimit) {
  const RunResult tree = RunDtesk({"scan", tree_.path().string()});
  ASSERT_EQ(tree.status, 0) << tree.err;
  EXPECT_NE(tree.out.find("ZAQR project ZAQR/USR/PLANT1"), std::string::npos) << tree.out;
  // The two leading spaces are the indentation of a sub-project below its project.
  EXPECT_NE(tree.out.find("  ZAQR sub-project ZAQR/USR/PLANT1/CPU1"), std::string::npos) << tree.out;

  const RunResult shallow = RunDtesk({"scan", tree_.path().string(), "--max-depth", "1", "--json"});
  std::set<std::string> formats;
  const nlohmann::json scan = shallow.Json();
  for (const auto& entry : scan["projects"]) formats.insert(entry["format"].get<std::string>());
  // The press, oven, line and cabinets directories lie one level below the root. ZAQR/USR/PLANT1
  // and ZAQ/USR/MIXER lie three levels down, so zaqr and zaqe drop out.
  EXPECT_EQ(formats, (std::set<std::string>{"zaqm", "zaqkyn", "zaqkym", "univ"}));
}

TEST(ScanExamples, TheSampleTreeHoldsAllSixLayouts) {
  // The first parent_path drops the last component of the program's path and the other three climb
  // one directory each: from X/a/b/c/dtesk this gives X/examples.
  const fs::path examples = DteskPath().parent_path().parent_path().parent_path().parent_path() / "examples";
  // GTEST_SKIP returns from the test, so a build without the sample tree is reported as skipped,
  // not failed.
  if (!fs::is_directory(examples)) GTEST_SKIP() << "no sample tree at " << examples;
  const RunResult run = RunDtesk({"scan", examples.string(), "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::set<std::string> formats;
  const nlohmann::json scan = run.Json();
  for (const auto& entry : scan["projects"]) formats.insert(entry["format"].get<std::string>());
  EXPECT_EQ(formats, (std::set<std::string>{"zaqm", "zaqr", "zaqe", "zaqkyn", "zaqkym", "univ"}));
}

}  // namespace
}  // namespace dtesk::cli::testing
