// scan: every layout of a tree in one walk, and nothing on disk changed by it.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <set>
#include <sstream>
#include <thread>

#include "cli/dtesk_runner.h"

namespace dtesk::cli::testing {
namespace {

// Content, mode, modification and change time of every entry below root (the root included).
std::map<std::string, std::string> Fingerprint(const fs::path& root) {
  std::map<std::string, std::string> entries;
  auto add = [&entries](const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    std::string facts = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec) + " " +
                        std::to_string(st.st_ctim.tv_sec) + "." +
                        std::to_string(st.st_ctim.tv_nsec);
    if (S_ISREG(st.st_mode)) facts.append(" ").append(ReadFile(path));
    entries[path.string()] = facts;
  };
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
  for (const auto& [path, facts] : after) {
    if (!before.contains(path)) changed.push_back(path + " (new)");
  }
  return changed;
}

// The scan's projects by "format projectName/subProjectName".
std::map<std::string, nlohmann::json> ByPlace(const nlohmann::json& scan) {
  std::map<std::string, nlohmann::json> byPlace;
  for (const auto& entry : scan["projects"]) {
    byPlace[entry["format"].get<std::string>() + " " + entry["projectName"].get<std::string>() +
            "/" + entry["subProjectName"].get<std::string>()] = entry;
  }
  return byPlace;
}

// The directories of the tree at root (the root included) down to `depth` levels below it; symbolic
// links are not followed.
std::size_t DirectoriesIn(const fs::path& root, int depth = INT_MAX) {
  std::size_t count = 1;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it.depth() < depth && it->is_directory() && !it->is_symlink()) ++count;
  }
  return count;
}

void Dtesk(const std::vector<std::string>& args, const std::string& input = {}) {
  const RunResult run = RunDtesk(args, input);
  ASSERT_EQ(run.status, 0) << args[1] << " " << args[2] << ": " << run.err;
}

// A tree with projects of all six layouts, built the way a user would.
class ScanTree : public ::testing::Test {
 protected:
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

  TempDir tree_;
};

TEST_F(ScanTree, ReportsEveryLayoutAndChangesNothing) {
  const auto before = Fingerprint(tree_.path());
  const RunResult run = RunDtesk({"scan", tree_.path().string(), "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Changes(before, Fingerprint(tree_.path())), std::vector<std::string>{});
  EXPECT_TRUE(run.err.empty()) << "progress is only shown on a terminal: " << run.err;

  std::set<std::string> formats;
  const nlohmann::json scan = run.Json();
  std::map<std::string, nlohmann::json> by_place = ByPlace(scan);
  // Walk order: a directory before what lies below it, subdirectories in name order, however the
  // walk is shared out.
  std::vector<std::vector<std::string>> walked;
  for (const auto& entry : scan["projects"]) {
    fs::path directory = entry["posixPath"].get<std::string>();
    if (!fs::is_directory(directory)) directory = directory.parent_path();
    walked.emplace_back(directory.begin(), directory.end());
  }
  EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end())) << scan["projects"];
  for (const auto& entry : scan["projects"]) {
    formats.insert(entry["format"].get<std::string>());
    EXPECT_TRUE(fs::exists(entry["posixPath"].get<std::string>()) ||
                fs::exists(entry["posixPath"].get<std::string>() + ".RZT") ||
                fs::exists(entry["posixPath"].get<std::string>() + ".RZM"))
        << entry;
  }
  EXPECT_EQ(formats, (std::set<std::string>{"zaqm", "zaqr", "zaqe", "zaqkyn", "zaqkym", "univ"}));
  EXPECT_EQ(scan["unreadable"], nlohmann::json::array());
  EXPECT_EQ(scan["directories"], DirectoriesIn(tree_.path()));

  const nlohmann::json& plant = by_place["zaqr PLANT1/"];
  EXPECT_EQ(plant["pathKind"], 3);
  EXPECT_EQ(plant["projectTitle"], "Bottling");
  const nlohmann::json& cpu = by_place["zaqr PLANT1/CPU1"];
  EXPECT_EQ(cpu["pathKind"], 2);
  EXPECT_EQ(cpu["cpuType"], 0x21);
  EXPECT_EQ(cpu["subProjectTitle"], "Filler");
  EXPECT_EQ(cpu["files"]["5"], 1);

  // The malformed motion file stays; the sub-project is reported with what the reader recorded.
  EXPECT_TRUE(fs::exists(tree_.path() / "ZAQ/USR/MIXER/AXES/HOBT.CNF"));
  const nlohmann::json& axes = by_place["zaqe MIXER/AXES"];
  EXPECT_EQ(axes["pathKind"], 8) << axes;
  EXPECT_EQ(axes["error"]["code"], 513) << axes;
  EXPECT_EQ(by_place["zaqe MIXER/"]["projectTitle"], "Mixer");

  EXPECT_EQ(by_place["zaqkyn press/"]["pathKind"], 3);
  EXPECT_EQ(by_place["zaqkyn press/PRESS.RZT"]["files"], (nlohmann::json{{"5", 1}, {"64", 1}}));
  EXPECT_EQ(by_place["zaqkyn press/LIFT.RZT"]["pathKind"], 2);
  EXPECT_EQ(by_place["zaqkym oven/OVEN.RZM"]["pathKind"], 2);
  EXPECT_EQ(by_place["zaqm line/"]["files"]["5"], 1);
  EXPECT_EQ(by_place["univ cabinets/"]["files"]["121"], 1);
  EXPECT_EQ(by_place.count("univ line/"), 0u);
}

// The scan skips the listings that cannot find anything in a directory; names spelt in another
// case, levels below the project and a tool root in lower case must still be found.
TEST(ScanNames, EntriesInAnyCaseAreCountedAsTheHandlersListThem) {
  TempDir tree;
  const std::string root = tree.path().string();
  Dtesk({"-f", "zaqr", "new", root, "PLANT1", "--title", "Bottling"});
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
  EXPECT_EQ(by_place["zaqkyn press/PRESS.RZT"]["files"]["5"], 1) << run.out;
  EXPECT_EQ(by_place["zaqkym oven/"]["files"],
            (nlohmann::json{{"0", 2}, {"5", 1}, {"16", 1}, {"22", 1}}))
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
      if (candidate["format"] == probe.format && candidate["posixPath"] == posix)
        entry = &candidate;
    }
    ASSERT_NE(entry, nullptr) << probe.format << " " << probe.place << "\n" << run.out;
    const bool by_base = probe.place == "oven/OVEN";
    for (int kind : probe.kinds) {
      std::vector<std::string> args = {
          "-f", probe.format, "--json", "ls", by_base ? posix : posix + "/", std::to_string(kind)};
      if (probe.format == "zaqkym" && !by_base) args.insert(args.end(), {"--pattern", "*"});
      const nlohmann::json listed = RunDtesk(args).Json();
      const std::size_t count = listed["ok"] == true ? listed["list"].size() : 0;
      const nlohmann::json& files = (*entry)["files"];
      const std::string key = std::to_string(kind);
      EXPECT_EQ(files.contains(key) ? files[key].get<std::size_t>() : 0, count)
          << probe.format << " " << probe.place << " kind " << kind << ": " << listed;
    }
  }
}

TEST_F(ScanTree, PrintsAReadableTreeAndHonoursTheDepthLimit) {
  const RunResult tree = RunDtesk({"scan", tree_.path().string()});
  ASSERT_EQ(tree.status, 0) << tree.err;
  EXPECT_NE(tree.out.find("ZAQR project ZAQR/USR/PLANT1"), std::string::npos) << tree.out;
  EXPECT_NE(tree.out.find("  ZAQR sub-project ZAQR/USR/PLANT1/CPU1"), std::string::npos)
      << tree.out;
  const std::string count = std::to_string(DirectoriesIn(tree_.path()));
  EXPECT_NE(tree.out.find(" in " + count + " directories\n"), std::string::npos) << tree.out;

  const RunResult shallow = RunDtesk({"scan", tree_.path().string(), "--max-depth", "1", "--json"});
  std::set<std::string> formats;
  const nlohmann::json scan = shallow.Json();
  for (const auto& entry : scan["projects"]) formats.insert(entry["format"].get<std::string>());
  EXPECT_EQ(formats, (std::set<std::string>{"zaqm", "zaqkyn", "zaqkym", "univ"}));
  EXPECT_EQ(scan["directories"], DirectoriesIn(tree_.path(), 1));
}

// A ZAQR project with one sub-project and a ZAQE project with a controller and a motion
// sub-project, as `new` makes them.
void MakeClassifiedProjects(const std::string& root) {
  Dtesk({"-f", "zaqr", "new", root, "PLANT1", "--title", "Bottling"});
  Dtesk({"-f", "zaqr", "new", root + "/ZAQR/USR/PLANT1", "CPU1", "--level", "2", "--cpu", "0x21",
         "--title", "Filler"});
  Dtesk({"-f", "zaqe", "new", root, "MIXER", "--title", "Mixer"});
  Dtesk({"-f", "zaqe", "new", root + "/ZAQ/USR/MIXER", "DOSING", "--level", "2", "--cpu", "1",
         "--title", "Dosing", "--title2", "Station A"});
  Dtesk({"-f", "zaqe", "new", root + "/ZAQ/USR/MIXER", "AXES", "--level", "2", "--cpu", "23",
         "--title", "Axes"});
}

// The scan's entries by "format posixPath".
std::map<std::string, nlohmann::json> ByPosixPath(const nlohmann::json& scan) {
  std::map<std::string, nlohmann::json> by_path;
  for (const auto& entry : scan["projects"]) {
    by_path[entry["format"].get<std::string>() + " " + entry["posixPath"].get<std::string>()] =
        entry;
  }
  return by_path;
}

std::set<std::string> Keys(const std::map<std::string, nlohmann::json>& entries) {
  std::set<std::string> keys;
  for (const auto& [key, entry] : entries) keys.insert(key);
  return keys;
}

bool IsAtProjectLevel(const nlohmann::json& path_kind) {
  return path_kind == 2 || path_kind == 3 || path_kind == 8 || path_kind == 9;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// --brief: each entry's heading and facts on one line, in the tree's order and indentation, and a
// recorded failure on the line of its entry.
TEST(ScanBrief, OneLineForEachEntryWithItsFactsAndFailure) {
  TempDir tree;
  const std::string root = tree.path().string();
  MakeClassifiedProjects(root);
  Dtesk({"-f", "zaqe", "new", root, "TANK"});
  fs::remove(tree.path() / "ZAQ/USR/TANK/ZAQE.CNF");
  fs::create_directory(tree.path() / "ZAQ/USR/TANK/ZAQE.CNF");
  const RunResult full = RunDtesk({"scan", root});
  const RunResult brief = RunDtesk({"scan", root, "--brief"});
  ASSERT_EQ(brief.status, 0) << brief.err;
  const nlohmann::json scan = RunDtesk({"scan", root, "--json"}).Json();

  std::vector<std::string> expected;  // heading ": " facts, from the full tree
  for (const std::string& line : Lines(full.out)) {
    const std::size_t depth = line.find_first_not_of(' ');
    if (line.compare(depth, 8, "project ") == 0) {
      expected.back() += ": " + line.substr(depth);
    } else if (line.compare(depth, 9, "reported:") == 0) {
      expected.back() += "; " + line.substr(depth, line.rfind(" ({") - depth);
    } else if (line.compare(depth + 1, 2, ":\\") != 0 &&  // the Windows path
               line.compare(depth, 15, "files per kind:") != 0 &&
               line.compare(depth, 21, "exact classification:") != 0) {
      expected.push_back(line);
    }
  }
  EXPECT_EQ(Lines(brief.out), expected);
  EXPECT_EQ(Lines(brief.out).size(), scan["projects"].size() + 1);
  EXPECT_NE(brief.out.find("ZAQE invalid project ZAQ/USR/TANK: project TANK; reported: "),
            std::string::npos)
      << brief.out;
}

// Every length an information file can be cut to, from empty to whole: its directory stays in the
// inventory at a project level, so do the ones around and below it, and the cut file is left as
// it is.
TEST(ScanDamage, NoCutOfAnInformationFileLosesAProject) {
  TempDir tree;
  const std::string root = tree.path().string();
  MakeClassifiedProjects(root);
  const RunResult whole_run = RunDtesk({"scan", root, "--json"});
  ASSERT_EQ(whole_run.status, 0) << whole_run.err;
  const std::set<std::string> expected = Keys(ByPosixPath(whole_run.Json()));
  ASSERT_EQ(expected.size(), 5u) << whole_run.out;

  for (const std::string file : {"ZAQR/USR/PLANT1/ZAQR.DAT", "ZAQR/USR/PLANT1/CPU1/ZAQ.DAT",
                                 "ZAQ/USR/MIXER/ZAQE.CNF", "ZAQ/USR/MIXER/DOSING/ZAQE.CNF",
                                 "ZAQ/USR/MIXER/AXES/ZAQE.CNF", "ZAQ/USR/MIXER/AXES/HOBT.CNF"}) {
    const std::string whole = ReadFile(tree.path() / file);
    const std::string format = file.starts_with("ZAQR/") ? "zaqr" : "zaqe";
    const std::string place = format + " " + (tree.path() / file).parent_path().string();
    for (std::size_t length = 0; length <= whole.size(); ++length) {
      const std::string cut = whole.substr(0, length);
      tree.Write(file, cut);
      const RunResult run = RunDtesk({"scan", root, "--json"});
      ASSERT_EQ(run.status, 0) << file << " cut to " << length << ": " << run.err;
      std::map<std::string, nlohmann::json> found = ByPosixPath(run.Json());
      EXPECT_EQ(Keys(found), expected) << file << " cut to " << length;
      EXPECT_TRUE(IsAtProjectLevel(found[place]["pathKind"]))
          << file << " cut to " << length << ": " << found[place];
      EXPECT_EQ(ReadFile(tree.path() / file), cut) << file << " cut to " << length;
    }
    tree.Write(file, whole);
  }
}

// A directory whose information file the exact classification does not take is reported with the
// lenient pathKind, the exact one and what the classification recorded.
TEST(ScanDamage, DamagedProjectsKeepBothClassificationsAndTheRecordedFailure) {
  TempDir tree;
  const std::string root = tree.path().string();
  MakeClassifiedProjects(root);
  Dtesk({"-f", "zaqr", "new", root + "/ZAQR/USR/PLANT1", "CPU9", "--level", "2", "--cpu", "0x7777",
         "--cpu-name", "X"});
  Dtesk({"-f", "zaqr", "new", root, "PLANT2", "--title", "Empty"});
  Dtesk({"-f", "zaqr", "new", root + "/ZAQR/USR/PLANT2", "CPU1", "--level", "2", "--cpu", "0x21"});
  tree.Write("ZAQR/USR/PLANT2/ZAQR.DAT", "");
  Dtesk({"-f", "zaqr", "new", root + "/ZAQR/USR/PLANT1", "CPU2", "--level", "2", "--cpu", "0x21"});
  fs::remove(tree.path() / "ZAQR/USR/PLANT1/CPU2/ZAQ.DAT");
  fs::create_directory(tree.path() / "ZAQR/USR/PLANT1/CPU2/ZAQ.DAT");  // cannot be opened as a file
  Dtesk({"-f", "zaqe", "new", root, "TANK"});
  fs::remove(tree.path() / "ZAQ/USR/TANK/ZAQE.CNF");
  fs::create_directory(tree.path() / "ZAQ/USR/TANK/ZAQE.CNF");
  tree.Write("stray/ZAQR.DAT", ReadFile(tree.path() / "ZAQR/USR/PLANT1/ZAQR.DAT"));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // past the coarse clock's tick
  const auto before = Fingerprint(tree.path());
  const RunResult run = RunDtesk({"scan", root, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Changes(before, Fingerprint(tree.path())), std::vector<std::string>{});
  std::map<std::string, nlohmann::json> found = ByPosixPath(run.Json());

  struct Expected {
    std::string place;  // "format directory below the tree"
    int path_kind;
    int exact_path_kind;
    int os_error;  // of the recorded file error; 0: nothing recorded
  };
  const std::vector<Expected> table = {
      {"zaqr ZAQR/USR/PLANT1/CPU9", 8, 6, 0},   // a CPU code outside the table
      {"zaqr ZAQR/USR/PLANT2", 9, 6, 0},        // an empty project file
      {"zaqr ZAQR/USR/PLANT2/CPU1", 2, 6, 0},   // below it
      {"zaqr ZAQR/USR/PLANT1/CPU2", 8, 10, 5},  // an information file that cannot be read
      {"zaqe ZAQ/USR/TANK", 9, 9, 5},
      {"zaqr stray", 6, 6, 0},  // a project file outside any tree
  };
  for (const Expected& row : table) {
    const std::size_t space = row.place.find(' ');
    const std::string key =
        row.place.substr(0, space) + " " + root + "/" + row.place.substr(space + 1);
    ASSERT_TRUE(found.contains(key)) << row.place << "\n" << run.out;
    const nlohmann::json& entry = found[key];
    EXPECT_EQ(entry["pathKind"], row.path_kind) << entry;
    EXPECT_EQ(entry["exactPathKind"], row.exact_path_kind) << entry;
    if (row.os_error == 0) {
      EXPECT_TRUE(entry["error"].is_null()) << entry;
    } else {
      EXPECT_EQ(entry["error"]["type"], "file") << entry;
      EXPECT_EQ(entry["error"]["osError"], row.os_error) << entry;
    }
  }
  EXPECT_EQ(found["zaqr " + root + "/ZAQR/USR/PLANT1/CPU9"]["cpuType"], 0);
  EXPECT_EQ(found["zaqr " + root + "/ZAQR/USR/PLANT1"]["exactPathKind"], 3);

  const RunResult text = RunDtesk({"scan", root});
  EXPECT_NE(text.out.find("ZAQR invalid project ZAQR/USR/PLANT2\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("exact classification: directory (pathKind 6)"), std::string::npos)
      << text.out;
}

// A folder of ZAQKY project files that its classification names no project (no file has the
// archive attribute) is still reported, and so is each project in it.
TEST(ScanDamage, AFolderOfProjectFilesIsReportedWhateverItsClassification) {
  TempDir tree;
  for (const char* name : {"press/PRESS.RZT", "press/PRESS.HUB", "press/LIFT.RZT"}) {
    const fs::path file = tree.Write(name, "x");
    ASSERT_EQ(setxattr(file.c_str(), "user.DOSATTRIB", "0x0", 3, 0), 0) << file;
  }
  const RunResult run = RunDtesk({"scan", tree.path().string(), "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::string, nlohmann::json> found = ByPosixPath(run.Json());
  const std::string press = "zaqkyn " + tree.path().string() + "/press";
  EXPECT_EQ(Keys(found), (std::set<std::string>{press, press + "/LIFT", press + "/PRESS"}))
      << run.out;
  EXPECT_EQ(found[press]["projectName"], "") << found[press];
  EXPECT_EQ(found[press + "/PRESS"]["pathKind"], 2);
}

// A FIFO where an information file, a project file or a marker is expected: the file layer refuses
// to open it, and the directory is reported as damaged. The first scan runs while the test holds
// both ends of each FIFO with data waiting in it, so a layer that opened and read one would not
// hold it up; the second, with nobody at the other end, finds the same.
TEST(ScanDamage, AFifoInPlaceOfAFileIsReportedAsDamaged) {
  TempDir tree;
  const std::string root = tree.path().string();
  MakeClassifiedProjects(root);
  tree.Write("press/PRESS.RZT");
  tree.Write("line/Resource/param.vuf");
  tree.Write("cabinets/readme");
  struct Row {
    std::string file;  // below the tree, replaced by a FIFO
    std::string format;
    bool recorded;  // the classification opens it and records the refusal
  };
  const std::vector<Row> table = {
      {"ZAQR/USR/PLANT1/ZAQR.DAT", "zaqr", true},
      {"ZAQR/USR/PLANT1/CPU1/ZAQ.DAT", "zaqr", true},
      {"ZAQ/USR/MIXER/DOSING/ZAQE.CNF", "zaqe", true},
      {"ZAQ/USR/MIXER/AXES/HOBT.CNF", "zaqe", true},
      {"press/LIFT.RZT", "zaqkyn", false},
      {"line/ProjectDB.mdb", "zaqm", false},
      {"cabinets/SPARE.CAB", "univ", false},
  };
  std::vector<int> held;
  for (const Row& row : table) {
    const fs::path fifo = tree.path() / row.file;
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << fifo;
    const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0) << fifo;
    const std::string waiting(16384, 'x');
    ASSERT_EQ(write(fd, waiting.data(), waiting.size()), static_cast<ssize_t>(waiting.size()));
    held.push_back(fd);
  }
  const RunResult run = RunDtesk({"scan", root, "--json"});
  for (const int fd : held) close(fd);
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::string, nlohmann::json> found = ByPosixPath(run.Json());
  const RunResult unheld = RunDtesk({"scan", root, "--json"});
  ASSERT_EQ(unheld.status, 0) << unheld.err;
  EXPECT_EQ(ByPosixPath(unheld.Json()), found);
  for (const Row& row : table) {
    const std::string place = row.format + " " + (tree.path() / row.file).parent_path().string();
    ASSERT_TRUE(found.contains(place)) << row.file << "\n" << run.out;
    const nlohmann::json& entry = found[place];
    if (!row.recorded) continue;
    EXPECT_TRUE(IsAtProjectLevel(entry["pathKind"])) << row.file << ": " << entry;
    EXPECT_EQ(entry["error"]["osError"], 5) << row.file << ": " << entry;
  }
  EXPECT_TRUE(found.contains("zaqkyn " + root + "/press/LIFT")) << run.out;
}

// A directory whose Windows path is too long for the handlers' listings: the project files and
// cabinets its names show are not lost with the listing's failure.
TEST(ScanDamage, FilesAListingFailsOverAreReportedWithTheFailure) {
  TempDir tree;
  const std::string deep = std::string(200, 'l') + "/" + std::string(60, 'm');
  for (const char* name : {"/P.RZT", "/A.CAB", "/ProjectDB.mdb"}) tree.Write(deep + name, "x");
  const RunResult run = RunDtesk({"scan", tree.path().string(), "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::string, nlohmann::json> found = ByPosixPath(run.Json());
  const std::string place = (tree.path() / deep).string();
  for (const std::string format : {"zaqkyn", "univ", "zaqm"}) {
    ASSERT_TRUE(found.contains(format + " " + place)) << format << "\n" << run.out;
  }
  EXPECT_FALSE(found["zaqkyn " + place]["error"].is_null()) << found["zaqkyn " + place];
  EXPECT_EQ(found["univ " + place]["error"]["osError"], 206) << found["univ " + place];
}

// Makes `levels` nested directories named `name` below `parent`, each opened relative to the one
// above, so the deepest paths may be longer than a path the system takes.
void MakeChain(int parent, const std::string& name, int levels) {
  if (levels == 0) return;
  ASSERT_EQ(mkdirat(parent, name.c_str(), 0755), 0);
  const int child = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(child, 0);
  MakeChain(child, name, levels - 1);
  close(child);
}

void RemoveChain(int parent, const std::string& name, int levels) {
  if (levels == 0) return;
  const int child = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (child < 0) return;
  RemoveChain(child, name, levels - 1);
  close(child);
  unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// The directories the walk meets but cannot read: names that the code page cannot express, and a
// path longer than the system takes. Each is listed with its error; the projects beside them are
// still found.
TEST(ScanUnreadable, EveryDirectoryThatCannotBeReadIsListedWithItsError) {
  TempDir tree;
  const std::string root = tree.path().string();
  Dtesk({"-f", "zaqr", "new", root, "PLANT1", "--title", "Bottling"});
  fs::create_directories(tree.path() / "\xff\xfe" / "inner");  // not UTF-8, not code page 932
  fs::create_directory(tree.path() / "a:b");                   // a character Windows forbids
  const std::string long_name(200, 'd');
  constexpr int kLevels = 22;  // about 4400 bytes below the tree
  const int root_fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(root_fd, 0);
  MakeChain(root_fd, long_name, kLevels);

  const RunResult run = RunDtesk({"scan", root, "--json"});
  const RunResult text = RunDtesk({"scan", root});
  RemoveChain(root_fd, long_name, kLevels);
  close(root_fd);
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json scan = run.Json();
  EXPECT_EQ(ByPlace(scan)["zaqr PLANT1/"]["pathKind"], 3) << run.out;

  std::map<std::string, nlohmann::json> unreadable;  // by the POSIX path below the tree
  for (const auto& directory : scan["unreadable"]) {
    const std::string posix = directory["posixPath"].get<std::string>();
    unreadable[posix.substr(std::min(posix.size(), root.size() + 1))] = directory;
  }
  ASSERT_EQ(unreadable.size(), 4u) << scan["unreadable"];
  for (const std::string& name :
       {std::string("a:b"), std::string("\uFFFD\uFFFD"), std::string("\uFFFD\uFFFD/inner")}) {
    const nlohmann::json& directory = unreadable[name];
    EXPECT_TRUE(directory["path"].is_null()) << name << ": " << directory;
    EXPECT_EQ(directory["osError"], 123) << name << ": " << directory;
    EXPECT_EQ(directory["cause"], 3) << name << ": " << directory;
    EXPECT_FALSE(directory["message"].get<std::string>().empty()) << directory;
  }
  const auto deep = std::find_if(unreadable.begin(), unreadable.end(), [](const auto& item) {
    return item.first.starts_with(std::string(200, 'd'));
  });
  ASSERT_NE(deep, unreadable.end()) << scan["unreadable"];
  EXPECT_GT(deep->first.size(), 4096u);
  EXPECT_EQ(deep->second["osError"], 206) << deep->second;
  EXPECT_TRUE(deep->second["path"].get<std::string>().ends_with("\\" + long_name)) << deep->second;
  EXPECT_NE(
      deep->second["message"].get<std::string>().find(deep->second["path"].get<std::string>()),
      std::string::npos)
      << deep->second;

  EXPECT_NE(text.out.find("could not be read: " + root + "/a:b\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("(4 could not be read)"), std::string::npos) << text.out;
}

TEST(ScanExamples, TheSampleTreeHoldsAllSixLayouts) {
  const TempDir dir;
  const fs::path examples = CopyOfExamples(dir);
  if (examples.empty()) GTEST_SKIP() << "no sample tree beside the build";
  const RunResult run = RunDtesk({"scan", examples.string(), "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::set<std::string> formats;
  const nlohmann::json scan = run.Json();
  for (const auto& entry : scan["projects"]) formats.insert(entry["format"].get<std::string>());
  EXPECT_EQ(formats, (std::set<std::string>{"zaqm", "zaqr", "zaqe", "zaqkyn", "zaqkym", "univ"}));
}

}  // namespace
}  // namespace dtesk::cli::testing
