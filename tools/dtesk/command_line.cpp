#include "command_line.h"

#include "dtesk/version.h"

namespace dtesk::cli {

CommandLine::CommandLine()
    : app("dtesk: list, read, write and inventory controller project files"),
      commands(app, options) {
  app.set_version_flag("--version", DTeskRawFileVersion());
  app.require_subcommand(1);
  app.fallthrough();  // the global options may also follow the command
  // Options are spelt the same on every system: an argument that begins with '/' is a path
  // (CLI11 would take it for a Windows-style option on Windows). Subcommands inherit this.
  app.allow_windows_style_options(false);

  AddGlobalOptions(app, options);
  AddProjectCommands(commands);
  AddFileCommands(commands);
  AddHeaderCommands(commands);
  AddDirectoryCommands(commands);
  AddPackingCommands(commands);
  AddFormatsCommand(commands);
  AddScanCommand(commands);
}

}  // namespace dtesk::cli
