#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

#include "options.h"

namespace dtesk::cli {

// The subcommands of dtesk. Each command group adds its commands with the work to do when the
// command is chosen; main runs the chosen one after the whole line has been parsed.
class CommandSet {
 public:
  CommandSet(CLI::App& app, GlobalOptions& options) : app_(app), options_(options) {}

  CLI::App* Add(const std::string& name, const std::string& description, std::function<int()> run);
  const GlobalOptions& options() const { return options_; }

  // Runs the command given on the command line and returns the exit status.
  int RunChosen() const;

 private:
  struct Command {
    CLI::App* app;
    std::function<int()> run;
  };
  CLI::App& app_;
  GlobalOptions& options_;
  std::vector<Command> commands_;
};

void AddProjectCommands(CommandSet& set);    // attr, new
void AddFileCommands(CommandSet& set);       // ls, ls-ext, ls-all, found, inf, cat, put, rm
void AddHeaderCommands(CommandSet& set);     // header, header-info, comment
void AddDirectoryCommands(CommandSet& set);  // cp, clear, rmdir, mv, check-name
void AddPackingCommands(CommandSet& set);    // pack, unpack
void AddFormatsCommand(CommandSet& set);     // formats
void AddScanCommand(CommandSet& set);        // scan

}  // namespace dtesk::cli
