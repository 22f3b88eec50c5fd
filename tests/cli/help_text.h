#pragma once

// What `dtesk --help` and `dtesk COMMAND --help` list, read back from their text, and where the
// build put the generated manual page and completion.

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "cli/dtesk_runner.h"

namespace dtesk::cli::testing {

struct HelpListing {
  std::set<std::string> options;      // every spelling: -f, --format, ...
  std::set<std::string> positionals;  // PATH, KIND, ...
  std::set<std::string> commands;     // the subcommands
};

// Reads the sections of a help text: each entry's first word, options split at their commas.
inline HelpListing ParseHelp(const std::string& text) {
  HelpListing listing;
  std::istringstream lines(text);
  std::set<std::string>* section = nullptr;
  for (std::string line; std::getline(lines, line);) {
    if (line == "Options:") {
      section = &listing.options;
    } else if (line == "Positionals:") {
      section = &listing.positionals;
    } else if (line == "Subcommands:") {
      section = &listing.commands;
    } else if (line.empty() || line[0] != ' ') {
      section = nullptr;
    } else if (section != nullptr && line.size() > 2 && line[2] != ' ') {
      std::istringstream words(line.substr(2, line.find(' ', 2) - 2));
      for (std::string word; std::getline(words, word, ',');) section->insert(word);
    }
  }
  return listing;
}

// The help of dtesk (no command) or of one command.
inline HelpListing Help(const std::string& command = {}) {
  std::vector<std::string> args;
  if (!command.empty()) args.push_back(command);
  args.push_back("--help");
  const RunResult run = RunDtesk(args);
  EXPECT_EQ(run.status, 0) << run.err;
  return ParseHelp(run.out);
}

inline std::filesystem::path BuildShare() {
  return DteskPath().parent_path().parent_path() / "share";
}

}  // namespace dtesk::cli::testing
