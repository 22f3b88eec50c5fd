// scan --html: the inventory page's escaping and content, and how the command writes it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/dtesk_runner.h"
#include "dtesk/format_descriptor.h"
#include "dtesk/path_kinds.h"
#include "scan_page.h"

namespace dtesk::cli::testing {
namespace {

// Tests the HTML page at two levels. The first tests call EscapeHtml and InventoryPage in-process
// on values built by hand, with HostileWalk as the shared input, and look for exact fragments of
// the returned text. The fixture's tests run the command through RunDtesk on a copied tree and
// compare the page file, the exit status and the JSON output. Most checks count a fragment with
// Occurrences, so a duplicate fails as well as an absence.
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search resumes one byte after each match, so overlapping matches count too: "aa" occurs
  // twice in "aaa". An empty part would match at every position, including the end.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

std::string Replacements(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += kReplacement;
  return text;
}

// One literal in the table is split after \xFF because a hex escape takes every hex digit that
// follows, and the letter b is one.
TEST(ScanPageEscaping, MarkupBecomesTextAndEveryByteBecomesUtf8) {
  const struct {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"PLANT1 line 2", "PLANT1 line 2"},
      {"</script><b>", "&lt;/script&gt;&lt;b&gt;"},
      {"a&b \"c\" 'd'", "a&amp;b &quot;c&quot; &#39;d&#39;"},
      {"&lt;", "&amp;lt;"},
      {"\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
      // Not UTF-8: one U+FFFD for each byte that is not part of a well-formed character.
      {"a\xFF"
       "b",
       "a" + Replacements(1) + "b"},
      {"\x93\xFA<", Replacements(2) + "&lt;"},  // code page 932 text
      {"\xE6\x97", Replacements(2)},            // cut short at the end
      {"\xE6\x97<", Replacements(2) + "&lt;"},  // cut short by markup
      {"\xC0\xBC", Replacements(2)},            // '<' in an overlong form
      {"\xED\xA0\x80", Replacements(3)},        // a surrogate
      {"\xF4\x90\x80\x80", Replacements(4)},    // beyond U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeHtml(c.text), c.escaped) << c.text;
}

InventoryEntry Entry(std::string_view format, std::string path, std::string posixPath,
                     std::int32_t pathKind) {
  InventoryEntry entry;
  entry.format = FindFormat(format);
  entry.path = std::move(path);
  entry.posixPath = std::move(posixPath);
  entry.pathKind = pathKind;
  // Both kinds start out equal; a caller that needs them to differ overwrites exactPathKind
  // afterwards, as HostileWalk does for its damaged entry.
  entry.exactPathKind = pathKind;
  return entry;
}

// A walk with names and titles that hold markup, a recorded error and an unreadable directory.
InventoryResult HostileWalk() {
  InventoryResult walk;
  // Set independently of the three entries below, so the summary sentence can only get its 9 from
  // this field.
  walk.directories = 9;
  InventoryEntry project = Entry("zaqr", "C:\\srv\\plc\\ZAQR\\USR\\P<1>", "/srv/plc/ZAQR/USR/P<1>",
                                 attributes::kProject);
  project.projectName = "P<1>";
  project.projectTitle = "</script><b>";
  // Pairs of file kind and count. The total of 1 + 2 = 3 is expected both as the cell's sort value
  // and in the totals row for the format.
  project.files = {{0, 1}, {5, 2}};
  // The stray \xFF goes into the POSIX path only, and must come out as U+FFFD inside a title
  // attribute.
  InventoryEntry sub = Entry("zaqr", project.path + "\\CPU1", project.posixPath + "/CPU1\xFF",
                             attributes::kSubProject);
  sub.projectName = "P<1>";
  sub.subProjectName = "CPU1";
  sub.subProjectTitle = "\x93\xfa\x96\x7b & 'more'";  // code page 932
  // 0x21 is 33 in decimal: the page shows 0x0021 but sorts the cell by 33.
  sub.cpuType = 0x21;
  sub.cpuName = "ZQ-12";
  InventoryEntry damaged = Entry("zaqe", "C:\\srv\\plc\\ZAQ\\USR\\TANK", "/srv/plc/ZAQ/USR/TANK",
                                 attributes::kInvalidProject);
  damaged.exactPathKind = attributes::kUnreadableInformationFile;
  damaged.error = RecordedError{RecordedError::Type::kFile,    0, 5, 0, 5, 5, "C:\\srv\\<x>.cnf",
                                "<img src=x onerror=alert(1)>"};
  // The order matters: the page numbers its rows 1 to 3 in this order, and the row checks index
  // them by it.
  walk.entries = {project, sub, damaged};
  walk.unreadable = {UnreadableDirectory{"/srv/plc/<locked>", "C:\\srv\\plc\\<locked>", 5}};
  return walk;
}

TEST(ScanPageContent, TreeTextIsEscapedEverywhereAndNeverReachesTheScript) {
  const std::string page = InventoryPage(HostileWalk(), "/srv/plc/<root>");
  // One script element, whose end no title can bring forward, and no markup from the tree.
  EXPECT_EQ(Occurrences(page, "<script"), 1u);
  EXPECT_EQ(Occurrences(page, "</script"), 1u);
  for (const std::string markup : {"<b>", "<img", "<1>", "<root>", "<locked>", "<x>"})
    EXPECT_EQ(Occurrences(page, markup), 0u) << markup;
  for (const std::string text :
       {"<td>&lt;/script&gt;&lt;b&gt;</td>", "<td>P&lt;1&gt;</td>",
        "<span class=\"message\">&lt;img src=x onerror=alert(1)&gt;</span>",
        "<title>Inventory of /srv/plc/&lt;root&gt;</title>",
        "<td>\xE6\x97\xA5\xE6\x9C\xAC &amp; &#39;more&#39;</td>",  // converted from the code page
        "title=\"/srv/plc/ZAQR/USR/P&lt;1&gt;/CPU1\xEF\xBF\xBD\"",
        "<td>/srv/plc/&lt;locked&gt;</td>", "<td data-sort=\"33\">0x0021 ZQ-12</td>"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
  // find gives the first closing tag, and everything from there on must be the page's fixed
  // ending. A title that closed the script early would leave a longer tail and fail here.
  EXPECT_EQ(page.substr(page.find("</script>")), "</script>\n</body>\n</html>\n");
}

TEST(ScanPageContent, LoadsNothingFromAnywhere) {
  // The empty walk covers the page's fixed parts alone; the hostile one adds text taken from a
  // tree.
  for (const InventoryResult& walk : {InventoryResult{}, HostileWalk()}) {
    const std::string page = InventoryPage(walk, "/srv");
    EXPECT_EQ(Occurrences(page, "Content-Security-Policy\" content=\"default-src 'none';"), 1u);
    // The quote in src=" is needed: the hostile message legitimately leaves src=x in the page as
    // escaped text, which must not count as a reference.
    for (const std::string reference : {"src=\"", "href=", "url(", "@import", "://"})
      EXPECT_EQ(Occurrences(page, reference), 0u) << reference;
  }
}

TEST(ScanPageContent, MarksErrorsAndCountsEachFormat) {
  const std::string page = InventoryPage(HostileWalk(), "/srv/plc");
  // Rows of the entries' table, in walk order: only the damaged one is marked.
  std::vector<std::string> rows;
  // The cut runs to the end of the page, not of this table, which is why the row of the unreadable
  // directory is collected as well.
  const std::string body = page.substr(page.find("<table id=\"entries\">"));
  for (std::size_t at = body.find("\n<tr"); at != std::string::npos;
       at = body.find("\n<tr", at + 1))
    rows.push_back(body.substr(at + 1, body.find('\n', at + 1) - at - 1));
  // Has to be an ASSERT, since the checks below index rows[0] to rows[3].
  ASSERT_EQ(rows.size(), 4u);  // the unreadable table's row follows
  EXPECT_TRUE(rows[0].starts_with("<tr><td>1</td><td>ZAQR</td><td title=\"pathKind 3\">project"));
  EXPECT_TRUE(rows[1].starts_with("<tr><td>2</td><td>ZAQR</td>"));
  EXPECT_TRUE(rows[2].starts_with("<tr class=\"error\"><td>3</td><td>ZAQE</td>"));
  EXPECT_NE(rows[2].find("invalid project (exact: unreadable)"), std::string::npos);
  EXPECT_NE(rows[2].find("file error, OS error 5"), std::string::npos);
  EXPECT_NE(
      rows[0].find("<td data-sort=\"3\" title=\"kind 0: 1 file, kind 5 (*.cuv): 2 files\">0:1 "
                   "5:2</td>"),
      std::string::npos)
      << rows[0];
  EXPECT_TRUE(rows[3].starts_with("<tr class=\"error\"><td>/srv/plc/&lt;locked&gt;</td>"));

  // Format, entries, projects, sub-projects, with an error, files; every format has its row.
  for (const std::string totals :
       {"<tr><th scope=\"row\">ZAQM</th><td>0</td><td>0</td><td>0</td><td>0</td><td>0</td></tr>",
        "<tr><th scope=\"row\">ZAQR</th><td>2</td><td>1</td><td>1</td><td>0</td><td>3</td></tr>",
        "<tr class=\"error\"><th scope=\"row\">ZAQE</th><td>1</td><td>0</td><td>0</td><td>1</td>",
        "<th scope=\"row\">UNIV</th>",
        "<th scope=\"row\">All formats</th><td>3</td><td>1</td><td>1</td><td>1</td><td>3</td>"}) {
    // The damaged entry counts under entries and errors but not under projects, so the ZAQE row
    // reads 1, 0, 0, 1.
    EXPECT_EQ(Occurrences(page, totals), 1u) << totals;
  }
  // Unlike the totals table, this sentence includes the invalid project in its 3.
  EXPECT_EQ(Occurrences(page,
                        "3 projects and sub-projects in 9 directories (1 could not be read); "
                        "1 with a recorded error"),
            1u);
}

// The examples' tree and where the page of it goes.
struct ScanPageCommand : ::testing::Test {
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests can rely on a non-empty path.
    if (examples.empty()) GTEST_SKIP() << "no sample tree beside the build";
  }
  TempDir tree;
  // Members are initialised in declaration order, so tree must stay above examples, and out above
  // page.
  const fs::path examples = CopyOfExamples(tree);
  // Separate from the scanned tree, so the page never becomes part of the scan and its directory
  // can be checked for leftovers.
  TempDir out;
  const fs::path page = out.path() / "inventory.html";
};

TEST_F(ScanPageCommand, WritesEveryEntryAndTellsWhereOnOneLine) {
  // The temporary stream closes at the end of this statement, so the old content is on disk before
  // the command has to replace it.
  std::ofstream(page) << "an older page";
  const RunResult run = RunDtesk({"scan", examples.string(), "--html", page.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("inventory page written to " + page.string() + ": "));
  EXPECT_EQ(Occurrences(run.out, "\n"), 1u) << run.out;
  const std::string html = ReadFile(page);
  const nlohmann::json scan = RunDtesk({"scan", examples.string(), "--json"}).Json();
  // Keeps the loop below from passing on an empty list.
  ASSERT_GE(scan["projects"].size(), 14u);
  for (const auto& entry : scan["projects"]) {
    // The surrounding > and </td> demand a whole cell, so a project's path is not also counted
    // inside the paths of its sub-projects.
    EXPECT_EQ(Occurrences(html, ">" + EscapeHtml(entry["path"].get<std::string>()) + "</td>"), 1u)
        << entry["path"];
  }
  // Marked rows start with <tr class= and totals rows with <tr><th, so equality also means that no
  // entry of the sample tree is marked as an error.
  EXPECT_EQ(Occurrences(html, "<tr><td>"), scan["projects"].size());
  EXPECT_EQ(fs::directory_iterator(out.path())->path(), page);  // nothing left beside it
}

TEST_F(ScanPageCommand, JsonIsTheSameObjectNamingThePage) {
  const RunResult plain = RunDtesk({"scan", examples.string(), "--json"});
  const RunResult run = RunDtesk({"--json", "scan", examples.string(), "--html", page.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  nlohmann::json withPage = run.Json();
  EXPECT_EQ(withPage["html"], page.string());
  // With the one extra key removed, the rest must equal the plain scan's object.
  withPage.erase("html");
  EXPECT_EQ(withPage, plain.Json());
  EXPECT_TRUE(fs::is_regular_file(page));
}

TEST_F(ScanPageCommand, APageThatCannotBeCreatedFailsTheRunAndLeavesNothing) {
  const struct {
    fs::path file;
    int status;
    int osError;  // 0: a refused command line
  } cases[] = {
      {out.path() / "missing" / "page.html", 1, 3},
      {out.path(), 1, 5},  // a directory
      {"", 2, 0},
  };
  for (const auto& c : cases) {
    const RunResult run =
        RunDtesk({"scan", examples.string(), "--html", c.file.string(), "--json"});
    EXPECT_EQ(run.status, c.status) << c.file << run.out;
    const nlohmann::json result = run.Json();
    EXPECT_EQ(result["ok"], false);
    // A failed write must not return the scan's result next to the error.
    EXPECT_FALSE(result.contains("projects")) << result;
    if (c.osError != 0) {
      EXPECT_EQ(result["error"]["type"], "file");
      EXPECT_EQ(result["error"]["osError"], c.osError) << result;
    } else {
      EXPECT_EQ(result["error"]["type"], "usage");
    }
  }
  // Checked after all three runs: neither a page nor the absent parent directory may have been
  // created.
  EXPECT_TRUE(fs::is_empty(out.path()));
}

}  // namespace
}  // namespace dtesk::cli::testing
