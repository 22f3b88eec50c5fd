// The guards of the command line and its answers where something goes wrong: what is refused
// before anything is touched, the one JSON object of every refused or failed run, and the hints
// that say what to do.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "cli/dtesk_runner.h"

namespace dtesk::cli::testing {
namespace {

// A ZAQR project P1 with a sub-project CPU1 and a ZAQE project M with a sub-project S, made by
// dtesk itself, below one temporary directory; each has a title of its own.
class ToolTrees : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-f", "zaqr", "new", Root(), "P1", "--title", "Line one"},
             {"-f", "zaqr", "new", Zaqr(), "CPU1", "--level", "2", "--cpu", "0x22", "--title",
              "Filler"},
             {"-f", "zaqe", "new", Root(), "M", "--title", "Mixer"},
             {"-f", "zaqe", "new", Zaqe(), "S", "--level", "2", "--cpu", "23", "--title", "Axes"},
         }) {
      const RunResult made = RunDtesk(args);
      ASSERT_EQ(made.status, 0) << made.err;
    }
    tree_.Write("P1FILES/MAIN.cuv", "program");
  }
  std::string Root() const { return tree_.path().string(); }
  std::string Zaqr() const { return Root() + "/ZAQR/USR/P1"; }
  std::string Zaqe() const { return Root() + "/ZAQ/USR/M"; }
  std::string Files() const { return Root() + "/P1FILES/"; }
  nlohmann::json Attr(const std::string& format, const std::string& path) const {
    return RunDtesk({"-f", format, "--json", "attr", path}).Json();
  }

  TempDir tree_;
};

TEST_F(ToolTrees, RefusedCommandLinesPrintOneUsageObjectAndTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string says;  // a part of the message that tells what to do
  };
  const std::string no_separator = Root() + "/P1FILES";
  const Case cases[] = {
      {{"-f", "zaqr", "cat", Files(), "5", "MAIN", "--bogus"}, "bogus"},
      {{"-f", "zaqr", "cat", Files()}, "required"},
      {{"-f", "zaqx", "ls", Files(), "5"}, "unknown format"},
      // cat reads: no access bits, no creation, no truncation
      {{"-f", "zaqr", "cat", Files(), "5", "MAIN", "--mode", "0x1000"}, "reading only"},
      {{"-f", "zaqr", "cat", Files(), "5", "MAIN", "--mode", "0x2000"}, "reading only"},
      {{"-f", "zaqr", "cat", Files(), "5", "MAIN", "--mode", "1"}, "reading only"},
      {{"-f", "zaqr", "cat", Files(), "5", "MAIN", "--mode", "0x0012"}, "reading only"},
      {{"-f", "zaqr", "cat", Files(), "5", "MAIN", "--mode", "0x1011"}, "reading only"},
      // a project path that file names would be glued to
      {{"-f", "zaqr", "cat", no_separator, "5", "MAIN"}, "add '/'"},
      {{"-f", "zaqr", "rm", no_separator, "5", "MAIN"}, "add '/'"},
      {{"-f", "zaqr", "ls", no_separator, "5"}, "add '/'"},
      {{"-f", "univ", "ls-ext", no_separator, "cuv"}, "add '/'"},
      {{"-f", "zaqm", "found", no_separator, "5", "MAIN", "--table"}, "add '/'"},
      {{"-f", "zaqr", "header", no_separator, "5", "MAIN", "--table"}, "add '/'"},
      {{"-f", "zaqr", "put", no_separator, "5", "MAIN"}, "add '/'"},
      // new over what is already a project or sub-project, whichever way the parent is named
      {{"-f", "zaqr", "new", Root(), "P1", "--title", "X"}, "--update"},
      {{"-f", "zaqr", "new", Root() + "/ZAQR", "p1", "--title", "X"}, "--update"},
      {{"-f", "zaqr", "new", Zaqr(), "CPU1", "--level", "2", "--title", "X"}, "--update"},
      {{"-f", "zaqe", "new", Root() + "/ZAQ/USR", "M", "--title", "X"}, "--update"},
      {{"-f", "zaqe", "new", Zaqe(), "S", "--level", "2", "--title", "X"}, "--update"},
      // a copy target whose parent is missing, a drive that is not mapped
      {{"-f", "zaqr", "cp", Zaqr(), Root() + "/NO/SUCH/COPY"}, "create it first"},
      {{"-f", "zaqr", "ls", "Q:\\WORK\\", "5"}, "--drive Q:=DIR"},
      {{"-f", "zaqr", "rmdir", "Q:\\WORK"}, "--drive Q:=DIR"},
  };
  const auto before = Snapshot(tree_.path());
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    const RunResult run = RunDtesk(args, "input");
    const std::string& command = c.args[2];
    EXPECT_EQ(run.status, 2) << command << ": " << run.out << run.err;
    const nlohmann::json object = run.Json();
    EXPECT_EQ(object.size(), 2u) << command << ": " << object;
    EXPECT_EQ(object["ok"], false) << command;
    const nlohmann::json& error = object["error"];
    EXPECT_EQ(error.size(), 2u) << command << ": " << error;
    EXPECT_EQ(error["type"], "usage") << command;
    EXPECT_NE(error.value("message", std::string()).find(c.says), std::string::npos)
        << command << ": " << error;
    EXPECT_EQ(Snapshot(tree_.path()), before) << command;
  }
}

TEST_F(ToolTrees, NewRewritesAProjectThatIsThereOnlyWithUpdate) {
  struct Case {
    std::string format;
    std::vector<std::string> args;  // the creation of the existing directory, title last
    std::string path;
    std::string key;  // where attr shows the title
  };
  const Case cases[] = {
      {"zaqr", {"new", Root(), "P1", "--title"}, Zaqr(), "projectTitle"},
      {"zaqr",
       {"new", Zaqr(), "CPU1", "--level", "2", "--cpu", "0x22", "--title"},
       Zaqr() + "/CPU1",
       "subProjectTitle"},
      {"zaqe", {"new", Root(), "M", "--title"}, Zaqe(), "projectTitle"},
      {"zaqe",
       {"new", Zaqe(), "S", "--level", "2", "--cpu", "23", "--title"},
       Zaqe() + "/S",
       "subProjectTitle"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-f", c.format};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("Renamed");
    const std::string before = Attr(c.format, c.path)[c.key];
    EXPECT_EQ(RunDtesk(args).status, 2) << c.path;
    EXPECT_EQ(Attr(c.format, c.path)[c.key], before) << c.path;
    args.push_back("--update");
    const RunResult updated = RunDtesk(args);
    EXPECT_EQ(updated.status, 0) << c.path << updated.err;
    EXPECT_EQ(Attr(c.format, c.path)[c.key], "Renamed") << c.path;
  }
  // A new project next to them, and a project over a directory that holds none, go ahead.
  EXPECT_EQ(RunDtesk({"-f", "zaqr", "new", Root(), "P2", "--title", "t"}).status, 0);
  EXPECT_EQ(RunDtesk({"-f", "zaqr", "new", Root() + "/ZAQR/USR", "P1FILES", "--title", "t"}).status,
            0);
  EXPECT_EQ(RunDtesk({"-f", "zaqr", "new", Root(), "P1FILES", "--title", "t"}).status, 2);
}

TEST_F(ToolTrees, AttrKeepsAMalformedMotionFileUnlessAskedToDeleteIt) {
  const fs::path motion = fs::path(Zaqe()) / "S" / "HOBT.CNF";
  const std::string truncated = ReadFile(motion).substr(0, 5);
  tree_.Write("ZAQ/USR/M/S/HOBT.CNF", truncated);
  for (const std::vector<std::string>& form : std::vector<std::vector<std::string>>{
           {"attr", Zaqe() + "/S"}, {"attr", Zaqe() + "/S", "--lenient"}}) {
    std::vector<std::string> args = {"-f", "zaqe", "--json"};
    args.insert(args.end(), form.begin(), form.end());
    const RunResult kept = RunDtesk(args);
    EXPECT_EQ(kept.Json()["error"]["code"], 513) << kept.out;
    EXPECT_EQ(ReadFile(motion), truncated);
  }
  EXPECT_EQ(RunDtesk({"-f", "zaqe", "attr", Zaqe() + "/S", "--delete-malformed"}).status, 0);
  EXPECT_FALSE(fs::exists(motion));
}

TEST_F(ToolTrees, CatOpensWithEveryReadModeAndLeavesTheFile) {
  for (const char* mode : {"0", "0x10", "0x20", "0x30", "0x40", "0x80", "0xC0"}) {
    const RunResult read = RunDtesk({"-f", "zaqr", "cat", Files(), "5", "MAIN", "--mode", mode});
    EXPECT_EQ(read.status, 0) << mode << read.err;
    EXPECT_EQ(read.out, "program") << mode;
  }
  EXPECT_EQ(ReadFile(tree_.path() / "P1FILES" / "MAIN.cuv"), "program");
}

TEST(CliGuards, APrefixProjectPathStaysForTheFormatsThatTakeOne) {
  // A ZAQKY project path may end in a project's base name: its files are that name + extension.
  TempDir tree;
  tree.Write("LINE/PRESS.RZT", "p");
  const RunResult listed =
      RunDtesk({"-f", "zaqkyn", "--json", "ls", (tree.path() / "LINE" / "PRESS").string(), "5"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.Json()["list"], nlohmann::json({"PRESS"}));
}

TEST(CliGuards, PutRefusesInputLongerThanAFileCanHoldBeforeOpening) {
  TempDir tree;
  const fs::path file = tree.Write("P/MAIN.cuv", "kept");
  // A sparse file one byte longer than the largest file: measured, never read.
  const fs::path input = tree.path() / "huge.bin";
  { std::ofstream create(input); }
  fs::resize_file(input, 0x80000000ull);
  const RunResult run =
      RunDtesk({"-f", "zaqr", "--json", "put", (tree.path() / "P").string() + "/", "5", "MAIN"}, {},
               {}, input);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.Json()["error"]["type"], "usage");
  EXPECT_EQ(ReadFile(file), "kept");
}

// Every spelling of a drive root is refused by the library before it touches anything, and the
// command line says why. The drive is a scratch directory.
TEST(CliAnswers, ADriveRootIsRefusedWithTheAccessErrorAndAHint) {
  TempDir tree;
  tree.Write("ROOT/loose.txt", "no project's file");
  tree.Write("ROOT/P/MAIN.cuv", "program");
  tree.Write("SRC/a.cuv", "a");
  const std::string drive = "T:=" + (tree.path() / "ROOT").string();
  const std::string source = (tree.path() / "SRC").string();
  const auto before = Snapshot(tree.path());
  const std::vector<std::vector<std::string>> cases = {
      {"rmdir", "T:\\", "--scope", "1"},
      {"rmdir", "T:"},
      {"clear", "T:\\."},
      {"clear", "T:\\..\\", "--scope", "2"},
      {"cp", source, "T:\\P\\.."},
      {"mv", "T:\\", "NEW"},
  };
  for (const auto& args : cases) {
    std::vector<std::string> line = {"-f", "zaqm", "--drive", drive, "--json"};
    line.insert(line.end(), args.begin(), args.end());
    const RunResult run = RunDtesk(line);
    EXPECT_EQ(run.status, 1) << args[0] << " " << args[1] << run.err;
    const nlohmann::json error = run.Json()["error"];
    EXPECT_EQ(error["type"], "file") << args[1];
    EXPECT_EQ(error["osError"], 5) << args[1];
    EXPECT_EQ(error["cause"], 5) << args[1];
    EXPECT_EQ(error["kind"], 0) << args[1];
    EXPECT_NE(error.value("hint", std::string()).find("drive root"), std::string::npos) << error;
    EXPECT_EQ(Snapshot(tree.path()), before) << args[0] << " " << args[1];
  }
  const RunResult text = RunDtesk({"-f", "zaqm", "--drive", drive, "rmdir", "T:\\"});
  EXPECT_NE(text.err.find("hint: a drive root"), std::string::npos) << text.err;
}

TEST(CliAnswers, FailuresExplainThemselvesAndSayWhatToDo) {
  TempDir tree;
  const fs::path plain = tree.Write("notes.txt", "plain text, never packed\n");
  for (const bool json : {true, false}) {
    std::vector<std::string> args = {"-f", "zaqr", "unpack", plain.string(), "--kind", "5"};
    if (json) args.push_back("--json");
    const RunResult run = RunDtesk(args);
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string said = json ? run.Json()["error"].value("hint", std::string()) : run.err;
    EXPECT_NE(said.find("packed"), std::string::npos) << said;
    EXPECT_NE(said.find("cat"), std::string::npos) << said;
  }
  // A directory renamed onto a name that is taken: error 183, in words of its own.
  tree.Write("A/x", "");
  tree.Write("B/y", "");
  const RunResult taken =
      RunDtesk({"-f", "zaqr", "--json", "mv", (tree.path() / "A").string(), "B"});
  const nlohmann::json error = taken.Json()["error"];
  EXPECT_EQ(error["osError"], 183);
  EXPECT_EQ(error["message"].get<std::string>().rfind(
                "A file or directory of that name already exists.", 0),
            0u)
      << error;
}

// Memory exhaustion anywhere is the memory error, with --json one object. The child runs with a
// small address space and is handed more input than that to hold; address sanitizer reserves more
// address space than that limit allows, and so does memcheck (which preloads its own library into
// every program it runs), so the check runs in the other builds and runs.
TEST(CliAnswers, MemoryExhaustionIsTheMemoryError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address sanitizer cannot run under a small address-space limit";
#else
  if (const char* preload = std::getenv("LD_PRELOAD");
      preload != nullptr && std::strstr(preload, "vgpreload") != nullptr) {
    GTEST_SKIP() << "memcheck cannot run under a small address-space limit";
  }
  TempDir tree;
  tree.Write("P/MAIN.cuv", "kept");
  const fs::path input = tree.path() / "big.bin";
  { std::ofstream create(input); }
  fs::resize_file(input, 512ull << 20);
  const fs::path output = tree.path() / "out.json";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{256ull << 20, 256ull << 20};
    setrlimit(RLIMIT_AS, &limit);
    freopen(input.c_str(), "r", stdin);
    freopen(output.c_str(), "w", stdout);
    const std::string dtesk = DteskPath().string();
    const std::string project = (tree.path() / "P").string() + "/";
    execl(dtesk.c_str(), dtesk.c_str(), "-f", "zaqr", "--json", "put", project.c_str(), "5", "MAIN",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const nlohmann::json object = nlohmann::json::parse(ReadFile(output), nullptr, false);
  ASSERT_TRUE(object.is_object()) << ReadFile(output);
  EXPECT_EQ(object["ok"], false);
  EXPECT_EQ(object["error"]["type"], "memory");
  EXPECT_EQ(object["error"]["level"], 5);
  EXPECT_FALSE(object["error"]["message"].get<std::string>().empty());
  EXPECT_EQ(ReadFile(tree.path() / "P" / "MAIN.cuv"), "kept");
#endif
}

}  // namespace
}  // namespace dtesk::cli::testing
