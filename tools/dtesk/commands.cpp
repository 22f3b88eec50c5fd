/*
 * Keeps each subcommand with its work in the order added; after parsing, runs the first one that
 * was given, or returns 0 when none was.
 */
#include "commands.h"

namespace dtesk::cli {

CLI::App* CommandSet::Add(const std::string& name, const std::string& description,
                          std::function<int()> run) {
  CLI::App* command = app_.add_subcommand(name, description);
  commands_.push_back({command, std::move(run)});
  return command;
}

int CommandSet::RunChosen() const {
  for (const Command& command : commands_) {
    if (command.app->parsed()) return command.run();
  }
  return 0;
}

}  // namespace dtesk::cli
