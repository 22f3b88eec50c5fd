// The contract every command keeps: exit status, the one JSON object with its error object, usage
// errors that touch nothing, both path forms, the drive map and the code-page conversion of text.

#include <gtest/gtest.h>

#include "cli/dtesk_runner.h"

namespace dtesk::cli::testing {
namespace {

TEST(CliContract, RefusedCommandLinesExitTwoWithAMessageAndTouchNothing) {
  TempDir tree;
  tree.Write("P/Resource/Pou/Body/MAIN.haj", "x");
  tree.Write("P/a.cuv", "y");
  const std::string p = tree.path().string() + "/P";
  const auto before = Snapshot(tree.path());
  const std::vector<std::vector<std::string>> cases = {
      {"ls", p + "/", "5"},                        // no format
      {"-f", "zaqx", "ls", p + "/", "5"},          // unknown format
      {"-f", "zaqr", "ls", p + "/", "0xZZ"},       // not a number
      {"-f", "zaqr", "ls", p + "/", "93"},         // beyond the kind table
      {"-f", "zaqr", "rmdir", p, "--scope", "3"},  // no wildcard table
      {"-f", "univ", "clear", p, "--scope", "3"},
      {"-f", "zaqm", "unpack", p + "/a.cuv", "--kind", "5"},  // no program packing
      {"-f", "zaqe", "pack", p + "/a.cuv", "--kind", "5", "-o", p + "/b.cuv"},
      {"-f", "zaqr", "rmdir", p, "--drive", "C=/"},     // malformed drive
      {"-f", "zaqr", "rmdir", p, "--codepage", "437"},  // code page not offered
      {"-f", "zaqr", "frobnicate"},                     // no such command
      {"scan", p + "/missing"},
  };
  for (const auto& args : cases) {
    const RunResult run = RunDtesk(args);
    EXPECT_EQ(run.status, 2) << args[args.size() > 2 ? 2 : 0] << ": " << run.err;
    EXPECT_FALSE(run.err.empty());
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
  EXPECT_EQ(Snapshot(tree.path()), before);
}

TEST(CliContract, JsonCarriesTheAnswerAndTheErrorStateWithTheFieldsOfItsType) {
  TempDir tree;
  tree.Write("P/A.cuv", "abc");
  const std::string p = tree.path().string() + "/P/";

  const RunResult listed = RunDtesk({"-f", "ZaQr", "ls", p, "5", "--json"});  // any case
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.Json(), (nlohmann::json{{"ok", true}, {"error", nullptr}, {"list", {"A"}}}));

  const RunResult missing = RunDtesk({"--json", "-f", "zaqr", "rm", p, "5", "GONE"});
  EXPECT_EQ(missing.status, 1);
  const nlohmann::json file_error = missing.Json()["error"];
  EXPECT_EQ(file_error["type"], "file");
  for (const char* field : {"level", "kind", "cause", "osError", "file", "message"}) {
    EXPECT_TRUE(file_error.contains(field)) << field;
  }
  EXPECT_FALSE(file_error.contains("code"));
  EXPECT_EQ(file_error["level"], 5);
  EXPECT_EQ(file_error["osError"], 2);
  EXPECT_NE(file_error["file"].get<std::string>().find("GONE.cuv"), std::string::npos);

  const RunResult checked =
      RunDtesk({"--json", "-f", "zaqr", "check-name", "TOOLONGNAME.X", "--code", "7"});
  EXPECT_EQ(checked.status, 1);
  const nlohmann::json code_error = checked.Json()["error"];
  EXPECT_EQ(code_error["type"], "code");
  EXPECT_EQ(code_error["code"], 515);
  EXPECT_FALSE(code_error.contains("osError"));
  EXPECT_FALSE(code_error["message"].get<std::string>().empty());

  // An engine default, whether it records error 1 (the header readers without a table) or nothing
  // (GetFileInf): the unsupported error, and the same words in the text output.
  for (const auto& [command, operation] : std::vector<std::pair<std::string, std::string>>{
           {"header", "GetCommonHeader"}, {"inf", "GetFileInf"}}) {
    const RunResult unsupported = RunDtesk({"--json", "-f", "zaqr", command, p, "5", "A"});
    EXPECT_EQ(unsupported.status, 1);
    EXPECT_EQ(unsupported.Json()["error"],
              (nlohmann::json{{"type", "unsupported"},
                              {"operation", operation},
                              {"format", "ZAQR"},
                              {"message", "the ZAQR format does not support " + operation}}));
    const RunResult text = RunDtesk({"-f", "zaqr", command, p, "5", "A"});
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.err.find("the ZAQR format does not support " + operation), std::string::npos)
        << text.err;
  }
}

TEST(CliContract, PosixWindowsAndMappedPathsNameTheSameFiles) {
  TempDir tree;
  tree.Write("W/P/Main.cuv", "1");
  const std::string posix = tree.path().string() + "/W/P/";
  std::string windows = "C:" + posix;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  const std::string drive = "T:=" + tree.path().string() + "/W";

  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-f", "zaqr", "--json", "ls", posix, "5"},
           {"-f", "zaqr", "--json", "ls", windows, "5"},
           {"-f", "zaqr", "--json", "--drive", drive, "ls", "T:\\P\\", "5"},
           {"-f", "zaqr", "--json", "--drive", drive, "ls", "T:/p/",
            "5"},  // any case, either slash
       }) {
    const RunResult run = RunDtesk(args);
    EXPECT_EQ(run.status, 0) << args[4] << run.err;
    EXPECT_EQ(run.Json()["list"], nlohmann::json({"MAIN"})) << args[4];
  }
  // A relative POSIX path is taken from the working directory.
  const RunResult relative =
      RunDtesk({"-f", "zaqr", "--json", "ls", "P/", "5"}, {}, tree.path() / "W");
  EXPECT_EQ(relative.Json()["list"], nlohmann::json({"MAIN"}));
  // The copy reports the path as the handler sees it, through the mapped drive.
  const RunResult created =
      RunDtesk({"-f", "zaqkyn", "--json", "--drive", drive, "new", "T:\\", "NEW"});
  EXPECT_EQ(created.Json()["path"], "T:\\NEW");
  EXPECT_TRUE(fs::is_directory(tree.path() / "W" / "NEW"));
}

TEST(CliContract, TitlesCrossBetweenUtf8AndTheCodePage) {
  TempDir tree;
  const std::string root = tree.path().string();
  const std::string title = "充填ライン";
  const RunResult created = RunDtesk({"-f", "zaqr", "new", root, "PLANT1", "--title", title});
  ASSERT_EQ(created.status, 0) << created.err;
  // The information file holds the CP932 bytes of the title, padded with blanks.
  const std::string info = ReadFile(tree.path() / "ZAQR" / "USR" / "PLANT1" / "ZAQR.DAT");
  ASSERT_EQ(info.size(), 64u);
  EXPECT_EQ(info.substr(4, 10), "\x8f\x5b\x93\x55\x83\x89\x83\x43\x83\x93");

  const RunResult read = RunDtesk({"-f", "zaqr", "--json", "attr", root + "/ZAQR/USR/PLANT1"});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.Json()["projectTitle"], title);
  EXPECT_EQ(read.Json()["pathKind"], 3);

  // Bytes that do not convert show as U+FFFD, and the output stays valid UTF-8.
  std::string broken = info;
  broken[4] = '\x81';
  broken[5] = '\x20';  // a lead byte without its trail byte
  tree.Write("ZAQR/USR/PLANT1/ZAQR.DAT", broken);
  const RunResult shown = RunDtesk({"-f", "zaqr", "--json", "attr", root + "/ZAQR/USR/PLANT1"});
  const std::string shown_title = shown.Json()["projectTitle"];
  EXPECT_EQ(shown_title.rfind("\xEF\xBF\xBD", 0), 0u) << shown_title;

  // Text that the code page cannot hold is refused before anything is created.
  const RunResult refused =
      RunDtesk({"-f", "zaqr", "--codepage", "1252", "new", root, "P2", "--title", title});
  EXPECT_EQ(refused.status, 2);
  EXPECT_FALSE(fs::exists(tree.path() / "ZAQR" / "USR" / "P2"));
}

TEST(CliContract, TheHostLanguageReachesTheHandler) {
  // A ZAQE controller whose names mean one CPU code under the host language Japanese and another
  // under any other.
  TempDir tree;
  const std::string root = tree.path().string();
  ASSERT_EQ(RunDtesk({"-f", "zaqe", "new", root, "P", "--title", "t"}).status, 0);
  ASSERT_EQ(RunDtesk({"-f", "zaqe", "new", root + "/ZAQ/USR/P", "S", "--level", "2", "--cpu", "2"})
                .status,
            0);
  const std::string sub = root + "/ZAQ/USR/P/S";
  EXPECT_EQ(
      RunDtesk({"-f", "zaqe", "--json", "--language", "Japanese", "attr", sub}).Json()["cpuType"],
      2);
  EXPECT_EQ(RunDtesk({"-f", "zaqe", "--json", "attr", sub}).Json()["cpuType"], 17);
}

}  // namespace
}  // namespace dtesk::cli::testing
