// The manual page dtesk(1): it documents exactly the commands, arguments and options that dtesk's
// own help lists, and man renders it without a warning.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "cli/help_text.h"

namespace dtesk::cli::testing {
namespace {

// The roff source's text without its font changes and escapes.
std::string Plain(std::string text) {
  // Each of these escapes is three characters long. The search restarts after every erase and ends
  // when none is left.
  for (const char* font : {"\\fB", "\\fI", "\\fR"}) {
    for (std::size_t at; (at = text.find(font)) != std::string::npos;) text.erase(at, 3);
  }
  // Only the backslash goes, so "\-\-json" becomes "--json".
  for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// What the manual documents: the program's options (under OPTIONS) and, for each command (a .SS
// heading under COMMANDS), the arguments and options its .TP items name.
struct Documented {
  HelpListing program;
  std::map<std::string, HelpListing> commands;
};

// Reads the source in one pass. `current` is the listing that items go to, and `itemHead` marks
// the line right after a .TP, which holds the item's name.
Documented ReadManual(const std::string& source) {
  Documented documented;
  std::istringstream lines(source);
  std::string section;
  HelpListing* current = nullptr;
  bool itemHead = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(".SH ")) {
      section = line.substr(4);
      // Null outside OPTIONS, so items of other sections are passed over until a .SS under
      // COMMANDS sets a listing.
      current = section == "OPTIONS" ? &documented.program : nullptr;
    } else if (line.starts_with(".SS ") && section == "COMMANDS") {
      const std::string name = Plain(line.substr(4));
      documented.program.commands.insert(name);
      // Creates the entry even for a command without items, which the test must still find. Later
      // insertions into a std::map leave this pointer valid.
      current = &documented.commands[name];
    } else if (line == ".TP") {
      itemHead = true;
      // Skips the reset at the loop's end, so the flag lasts for the next line.
      continue;
    } else if (itemHead && current != nullptr) {
      if (line.starts_with("\\fI")) {
        current->positionals.insert(Plain(line));
      } else {
        // Cuts off the option's value, if it has one: "\fB\-f\fR, \fB\-\-format\fR \fINAME\fR"
        // becomes "-f, --format", then "-f" and "--format" once the blank after the comma is
        // dropped.
        std::istringstream names(Plain(line.substr(0, line.find(" \\fI"))));
        for (std::string name; std::getline(names, name, ',');) {
          current->options.insert(name.substr(name.find_first_not_of(' ')));
        }
      }
    }
    itemHead = false;
  }
  return documented;
}

TEST(Manual, DocumentsEveryCommandArgumentAndOptionOfTheHelp) {
  const std::filesystem::path manual = BuildShare() / "man/man1/dtesk.1";
  ASSERT_TRUE(std::filesystem::exists(manual)) << manual;
  const Documented documented = ReadManual(ReadFile(manual));

  const HelpListing program = Help();
  EXPECT_EQ(documented.program.options, program.options);
  EXPECT_EQ(documented.program.commands, program.commands);
  for (const std::string& command : program.commands) {
    SCOPED_TRACE(command);
    HelpListing help = Help(command);
    help.options.erase("-h");  // documented once, with the program's options
    help.options.erase("--help");
    const auto found = documented.commands.find(command);
    // Must stop the test here, since `found` is dereferenced below.
    ASSERT_NE(found, documented.commands.end());
    EXPECT_EQ(found->second.options, help.options);
    EXPECT_EQ(found->second.positionals, help.positionals);
  }
}

TEST(Manual, RendersWithoutWarnings) {
  const std::filesystem::path manual = BuildShare() / "man/man1/dtesk.1";
  if (std::system("command -v man >/dev/null 2>&1") != 0) GTEST_SKIP() << "man is not installed";
  TempDir work;
  const std::string warnings = (work.path() / "warnings").string();
  // The fixed width keeps line breaks independent of the terminal, as the searches below need
  // unbroken text.
  std::string command = "MANWIDTH=80 man --warnings -l '";
  // Only man's error output goes to the file; col -b removes the overstriking that would split up
  // words.
  command.append(manual.string()).append("' 2>'").append(warnings).append("' | col -b");
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string page;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) page.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(ReadFile(warnings), "");
  for (const char* heading : {"SYNOPSIS", "OPTIONS", "COMMANDS", "EXIT STATUS", "JSON OUTPUT"}) {
    // The newlines on both sides match a heading alone on its unindented line, not the word within
    // a sentence.
    EXPECT_NE(page.find(std::string("\n").append(heading).append("\n")), std::string::npos)
        << heading;
  }
  EXPECT_NE(page.find("dtesk [options] scan [DIR] [options]"), std::string::npos) << page;
}

}  // namespace
}  // namespace dtesk::cli::testing
