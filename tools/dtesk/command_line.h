#pragma once

#include <CLI/CLI.hpp>

#include "commands.h"
#include "options.h"

namespace dtesk::cli {

// The whole command line of dtesk: the program's options and every command, defined once for
// main to parse and for the manual page and the shell completion to describe.
struct CommandLine {
  CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  CLI::App app;
  GlobalOptions options;
  CommandSet commands;
};

}  // namespace dtesk::cli
