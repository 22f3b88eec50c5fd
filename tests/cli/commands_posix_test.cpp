// One representative run of every command on every format: what the format's handler answers,
// and where the engine's default answers instead, the FALSE that the command passes on with the
// unsupported error.

#include <gtest/gtest.h>

#include <cctype>

#include "cli/dtesk_runner.h"

namespace dtesk::cli::testing {
namespace {

struct FormatCase {
  const char* format;
  int kind;                 // a valid kind of the format
  const char* file;         // where that kind's file MAIN lies below the project directory P
  const char* ls_pattern;   // what ls needs in the list first ("" for nothing)
  bool own_headers;         // the header readers without a table work
  bool file_information;    // inf works
  bool directory_listings;  // ls-ext, ls-all and the table-less found work
  int attr_kind;            // pathKind of P, or -1 where the format has no classification
  bool packs;               // pack and unpack run the format's converter
  const char* created;      // where `new ROOT NEWP` puts the project, below ROOT
  const char* info_file;    // the information file written there, "" for none
};

void PrintTo(const FormatCase& format, std::ostream* out) { *out << format.format; }

const FormatCase kFormats[] = {
    {"zaqm", 5, "Resource/Pou/Body/MAIN.haj", "", true, true, false, -1, false, "NEWP", ""},
    {"zaqr", 5, "MAIN.cuv", "", false, false, false, 6, true, "ZAQR/USR/NEWP", "ZAQR.DAT"},
    {"zaqe", 67, "MAIN.dev", "", false, false, false, 6, false, "ZAQ/USR/NEWP", "ZAQE.CNF"},
    {"zaqkyn", 5, "MAIN.RZT", "*", false, false, false, 3, true, "NEWP", ""},
    {"zaqkym", 5, "MAIN.RZM", "*", false, false, false, 3, true, "NEWP", ""},
    {"univ", 121, "MAIN.cab", "", false, false, true, -1, false, "NEWP", ""},
};

const std::string kContent = "(* pump control *)\r\nbody\n";

class EveryFormat : public ::testing::TestWithParam<FormatCase> {
 protected:
  void SetUp() override { tree_.Write(std::string("P/") + GetParam().file, kContent); }

  // dtesk -f FORMAT --json ARGS...; the JSON object it printed, with the exit status checked.
  nlohmann::json Run(std::vector<std::string> args, int status, const std::string& input = {}) {
    args.insert(args.begin(), {"-f", GetParam().format, "--json"});
    const RunResult run = RunDtesk(args, input);
    EXPECT_EQ(run.status, status) << args[3] << " " << run.out << run.err;
    return run.Json();
  }
  std::string Project() const { return (tree_.path() / "P").string() + "/"; }
  std::string Kind() const { return std::to_string(GetParam().kind); }
  // The error of an operation that the format leaves to the engine's default.
  nlohmann::json Unsupported(const std::string& operation) const {
    std::string label = GetParam().format;
    for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {{"type", "unsupported"},
            {"operation", operation},
            {"format", label},
            {"message", "the " + label + " format does not support " + operation}};
  }
  fs::path File() const { return tree_.path() / "P" / GetParam().file; }

  TempDir tree_;
};

TEST_P(EveryFormat, SingleFileCommands) {
  const FormatCase& f = GetParam();
  std::vector<std::string> ls = {"ls", Project(), Kind()};
  if (*f.ls_pattern) ls.insert(ls.end(), {"--pattern", f.ls_pattern});
  EXPECT_EQ(Run(ls, 0)["list"], nlohmann::json({"MAIN"}));

  EXPECT_EQ(Run({"found", Project(), Kind(), "MAIN", "--table"}, 0)["found"], true);
  EXPECT_EQ(Run({"found", Project(), Kind(), "NONE", "--table"}, 0)["found"], false);
  const nlohmann::json found =
      Run({"found", Project(), Kind(), "MAIN"}, f.directory_listings ? 0 : 1);
  EXPECT_EQ(found["found"], f.directory_listings ? nlohmann::json(true) : nlohmann::json(nullptr));
  EXPECT_EQ(found["error"], f.directory_listings ? nlohmann::json(nullptr) : Unsupported("Found"));

  const nlohmann::json inf = Run({"inf", Project(), Kind(), "MAIN"}, f.file_information ? 0 : 1);
  if (f.file_information) {
    EXPECT_EQ(inf["size"], kContent.size());
  }

  const nlohmann::json cat = Run({"cat", Project(), Kind(), "MAIN"}, 0);
  EXPECT_EQ(cat["length"], kContent.size());
  EXPECT_EQ(cat["data"], "KCogcHVtcCBjb250cm9sICopDQpib2R5Cg==");
  const RunResult raw = RunDtesk({"-f", f.format, "cat", Project(), Kind(), "MAIN"});
  EXPECT_EQ(raw.out, kContent);

  EXPECT_EQ(Run({"put", Project(), Kind(), "MAIN"}, 0, "new content")["written"], 11);
  EXPECT_EQ(ReadFile(File()), "new content");
  // Input that cannot be read to its end leaves the file as it was: it is read before the open.
  const RunResult unread =
      RunDtesk({"-f", f.format, "put", Project(), Kind(), "MAIN"}, {}, {}, "/");
  EXPECT_EQ(unread.status, 2) << unread.err;
  EXPECT_EQ(ReadFile(File()), "new content");

  Run({"rm", Project(), Kind(), "MAIN"}, 0);
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_EQ(Run({"rm", Project(), Kind(), "MAIN"}, 1)["error"]["type"], "file");
}

// ソ (83 5C in the code page, E3 82 BD on disk) ends the project's name with the byte of '\'. A
// POSIX path with its trailing '/' keeps the separator in its Windows form, so every command acts
// below the project and nothing is read from, written to or removed from its sibling "Pソ...".
TEST_P(EveryFormat, FileCommandsStayInsideAProjectEndingInATrailBackslash) {
  const FormatCase& f = GetParam();
  const std::string name = "P\xE3\x82\xBD";
  tree_.Write(name + "/" + f.file, kContent);
  const fs::path decoy = tree_.Write(name + f.file, "sibling");
  const std::string project = (tree_.path() / name).string() + "/";
  std::vector<std::string> ls = {"ls", project, Kind()};
  if (*f.ls_pattern) ls.insert(ls.end(), {"--pattern", f.ls_pattern});
  EXPECT_EQ(Run(ls, 0)["list"], nlohmann::json({"MAIN"}));
  EXPECT_EQ(Run({"put", project, Kind(), "MAIN"}, 0, "new content")["written"], 11);
  EXPECT_EQ(ReadFile(tree_.path() / name / f.file), "new content");
  Run({"rm", project, Kind(), "MAIN"}, 0);
  EXPECT_FALSE(fs::exists(tree_.path() / name / f.file));
  EXPECT_EQ(ReadFile(decoy), "sibling");
}

TEST_P(EveryFormat, HeaderCommands) {
  const FormatCase& f = GetParam();
  const int own = f.own_headers ? 0 : 1;
  const nlohmann::json header = Run({"header", Project(), Kind(), "MAIN"}, own);
  if (!f.own_headers) {
    EXPECT_EQ(header["error"], Unsupported("GetCommonHeader"));
  }
  const std::string hex = Run({"header", Project(), Kind(), "MAIN", "--table"}, 0)["header"];
  EXPECT_EQ(hex.substr(0, 8), "282a2070");  // "(* p"

  Run({"header-info", Project(), Kind(), "MAIN"}, own);
  const nlohmann::json info = Run({"header-info", Project(), Kind(), "MAIN", "--table"}, 0);
  EXPECT_EQ(info["type5"], 0xFFFF);

  Run({"comment", Project(), Kind(), "MAIN"}, own);
  EXPECT_EQ(Run({"comment", Project(), Kind(), "MAIN", "--table"}, 0)["comment"], " pump control ");
  EXPECT_EQ(Run({"comment", Project(), Kind(), "MAIN", "--table", "--size", "5"}, 0)["comment"],
            " pum");
}

TEST_P(EveryFormat, DirectoryCommands) {
  const FormatCase& f = GetParam();
  const fs::path copy = tree_.path() / "COPY";
  Run({"cp", (tree_.path() / "P").string(), copy.string()}, 0);  // the target is created first
  EXPECT_EQ(ReadFile(copy / f.file), kContent);
  Run({"clear", copy.string(), "--scope", "2"}, 0);  // files only
  EXPECT_TRUE(fs::exists(copy / f.file) == (std::string(f.file).find('/') != std::string::npos));
  Run({"rmdir", copy.string()}, 0);
  EXPECT_FALSE(fs::exists(copy));
  Run({"mv", (tree_.path() / "P").string(), "MOVED"}, 0);
  EXPECT_EQ(ReadFile(tree_.path() / "MOVED" / f.file), kContent);

  Run({"check-name", "GOODNAME", "--code", "7"}, 0);
  EXPECT_EQ(Run({"check-name", "TOOLONGNAME.X", "--code", "7"}, 1)["error"]["code"], 515);

  const nlohmann::json created =
      Run({"new", tree_.path().string(), "NEWP", "--title", "New plant"}, 0);
  const fs::path made = tree_.path() / f.created;
  EXPECT_TRUE(fs::is_directory(made)) << created;
  if (*f.info_file) {
    EXPECT_TRUE(fs::exists(made / f.info_file));
  }
  if (!*f.info_file) {
    EXPECT_TRUE(fs::is_empty(made));
  }
}

TEST_P(EveryFormat, ListingAndAttributeCommands) {
  const FormatCase& f = GetParam();
  const std::string dir = (File().parent_path()).string() + "/";
  const nlohmann::json by_extension =
      Run({"ls-ext", dir, File().extension().string().substr(1)}, f.directory_listings ? 0 : 1);
  if (f.directory_listings) {
    EXPECT_EQ(by_extension["list"], nlohmann::json({"MAIN"}));
  }

  const nlohmann::json all = Run({"ls-all", dir}, f.directory_listings ? 0 : 1);
  if (f.directory_listings) {
    ASSERT_EQ(all["count"], 1);
    EXPECT_EQ(all["entries"][0]["name"], "MAIN.cab");
    EXPECT_EQ(all["entries"][0]["size"], kContent.size());
    EXPECT_EQ(all["entries"][0]["tag"], 10);
    EXPECT_EQ(Run({"ls-all", dir, "--size-limit", "4"}, 0)["overSizeCount"], 1);
    EXPECT_EQ(Run({"ls-all", dir, "--plain"}, 0)["count"], 1);
  }

  const nlohmann::json attr = Run({"attr", (tree_.path() / "P").string()}, f.attr_kind < 0 ? 1 : 0);
  if (f.attr_kind >= 0) {
    EXPECT_EQ(attr["pathKind"], f.attr_kind) << attr;
  }
  for (const char* key :
       {"path", "pathKind", "modifiedTime", "leafName", "cpuType", "cpuName", "projectName",
        "subProjectName", "projectTitle", "subProjectTitle", "extraText"}) {
    EXPECT_TRUE(attr.contains(key)) << key;
  }
}

// A program of kind 5 packed on disk: header block, second block, records without their repeated
// length byte, end byte. Unpacking restores the repeated bytes; packing gives the file back.
TEST_P(EveryFormat, PackingCommands) {
  const FormatCase& f = GetParam();
  const std::string packed(
      "\x03\xAA\xBB"
      "\x02\xCC"
      "\x04"
      "ab"
      "\x03"
      "x"
      "\x00",
      11);
  const std::string plain(
      "\x03\xAA\xBB"
      "\x02\xCC"
      "\x04"
      "ab\x04"
      "\x03"
      "x\x03",
      12);
  const fs::path packed_file = tree_.Write("PROG.bin", packed);
  const std::string out = (tree_.path() / "PROG.plain").string();
  const std::string repacked = (tree_.path() / "AGAIN.bin").string();
  const int status = f.packs ? 0 : 2;
  const RunResult unpacked =
      RunDtesk({"-f", f.format, "unpack", packed_file.string(), "--kind", "5", "-o", out});
  EXPECT_EQ(unpacked.status, status) << unpacked.err;
  const RunResult again = RunDtesk({"-f", f.format, "pack", out, "--kind", "5", "-o", repacked});
  EXPECT_EQ(again.status, status) << again.err;
  if (f.packs) {
    EXPECT_EQ(ReadFile(out), plain);
    EXPECT_EQ(ReadFile(repacked), packed);
    EXPECT_EQ(RunDtesk({"-f", f.format, "unpack", packed_file.string(), "--kind", "5"}).out, plain);
    // One file as input and output: converted in place, not truncated before it is read.
    const std::string in_place = tree_.Write("SAME.bin", packed).string();
    EXPECT_EQ(RunDtesk({"-f", f.format, "unpack", in_place, "--kind", "5", "-o", in_place}).status,
              0);
    EXPECT_EQ(ReadFile(in_place), plain);
    EXPECT_EQ(RunDtesk({"-f", f.format, "pack", in_place, "--kind", "5", "-o", in_place}).status,
              0);
    EXPECT_EQ(ReadFile(in_place), packed);
  } else {
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(repacked));
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, EveryFormat, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.format); });

TEST(FormatsCommand, ListsEachTableWithItsValidKindsAndOperations) {
  const RunResult run = RunDtesk({"formats", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::string, std::pair<int, std::size_t>> sizes;
  const nlohmann::json listing = run.Json();
  for (const auto& format : listing["formats"]) {
    sizes[format["name"]] = {format["tableSize"], format["validKinds"].size()};
    EXPECT_FALSE(format["operations"].empty());
  }
  const std::map<std::string, std::pair<int, std::size_t>> expected = {
      {"zaqe", {119, 35}}, {"zaqkyn", {93, 7}}, {"zaqkym", {94, 42}},
      {"zaqr", {93, 42}},  {"zaqm", {129, 64}}, {"univ", {128, 2}}};
  EXPECT_EQ(sizes, expected);
}

}  // namespace
}  // namespace dtesk::cli::testing
