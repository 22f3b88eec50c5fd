// The bash completion of dtesk, driven as bash drives it: the script sourced, COMP_WORDS and
// COMP_CWORD set, _dtesk called, COMPREPLY read back.

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "cli/help_text.h"

namespace dtesk::cli::testing {
namespace {

// Each test passes a command line as a list of words to a bash child process and compares the
// replies, as a set, with what it expects. The expected replies come from the program's own help
// or from a fixed table. Words pass through two shells, the one popen starts and the bash it runs,
// so each is single-quoted first, and a quote inside a word closes the string, adds an escaped
// quote and reopens it.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// COMPREPLY for the command line words, completing the last one, run in the directory cwd.
std::set<std::string> Complete(const std::vector<std::string>& words, const fs::path& cwd) {
  const fs::path script = BuildShare() / "bash-completion/completions/dtesk";
  std::string command = "cd ";
  command += Quoted(cwd.string());
  // The script text is single-quoted, so the outer shell leaves its $ signs for the inner bash.
  // There the script path is $1, and after the shift only the words remain. For dtesk -f '' that
  // makes three words and COMP_CWORD 2, the empty last one.
  command +=
      " && bash --norc --noprofile -c 'source \"$1\"; shift; COMP_WORDS=(\"$@\"); "
      "COMP_CWORD=$(($# - 1)); _dtesk; printf \"%s\\n\" \"${COMPREPLY[@]}\"' bash ";
  command += Quoted(script.string());
  for (const std::string& word : words) command.append(" ").append(Quoted(word));
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  std::set<std::string> replies;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // printf writes one blank line even when COMPREPLY is empty; dropping it lets "no replies"
    // compare equal to {}.
    if (!line.empty()) replies.insert(line);
  }
  return replies;
}

using Replies = std::set<std::string>;

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(BuildShare() / "bash-completion/completions/dtesk"));
    work_.Write("PLANT1/ZAQR.DAT");
    work_.Write("PLANT2/ZAQR.DAT");
    // The blank in this name shows whether a reply with a space stays in one piece.
    work_.Write("PLANT 3/ZAQR.DAT");
  }
  Replies Run(const std::vector<std::string>& words) const { return Complete(words, work_.path()); }

  TempDir work_;
};

TEST_F(Completion, CommandsAndOptionsAreThoseOfTheHelp) {
  const HelpListing program = Help();
  EXPECT_EQ(Run({"dtesk", ""}), program.commands);
  for (const std::string& command : program.commands) {
    SCOPED_TRACE(command);
    // After a command, both its own options and the program-wide ones must be offered.
    Replies expected = Help(command).options;
    expected.insert(program.options.begin(), program.options.end());
    EXPECT_EQ(Run({"dtesk", "-f", "zaqr", command, "-"}), expected);
  }
}

TEST_F(Completion, ValuesArgumentsAndTheWordsBeforeThem) {
  struct Case {
    std::vector<std::string> words;
    Replies expected;
  };
  // The last word is the one being completed, so after the pieces --format and = the replies are
  // bare names such as zaqkyn, without the option in front.
  const Case cases[] = {
      {{"dtesk", "-f", ""}, {"zaqm", "zaqr", "zaqe", "zaqkyn", "zaqkym", "univ"}},
      {{"dtesk", "--format", "zaqk"}, {"zaqkyn", "zaqkym"}},
      {{"dtesk", "--codepage", "9"}, {"932", "936", "949", "950"}},
      {{"dtesk", "--language", "J"}, {"Japanese"}},
      {{"dtesk", "-f", "zaqr", "l"}, {"ls", "ls-ext", "ls-all"}},
      // an option's value is not taken for the command
      {{"dtesk", "--drive", "T:=/srv", "--codepage", "932", "-f", "zaqr", "header"},
       {"header", "header-info"}},
      // bash's pieces of L:=DIR and --format=NAME
      {{"dtesk", "--drive", "T", ":=", "/srv", "--format", "=", "zaqr", "header-"},
       {"header-info"}},
      {{"dtesk", "--format", "=", "zaqk"}, {"zaqkyn", "zaqkym"}},
      {{"dtesk", "-f", "zaqr", "attr", "--le"}, {"--lenient"}},
      {{"dtesk", "scan", "--max-depth", ""}, {}},  // a number
      {{"dtesk", "-f", "zaqr", "ls", "PL"}, {"PLANT1", "PLANT2", "PLANT 3"}},
      {{"dtesk", "-f", "zaqr", "unpack", "-o", "PLANT1/"}, {"PLANT1/ZAQR.DAT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    EXPECT_EQ(Run(c.words), c.expected);
  }
}

}  // namespace
}  // namespace dtesk::cli::testing
