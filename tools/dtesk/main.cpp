#include <CLI/CLI.hpp>

#include <iostream>

#include "commands.h"
#include "dtesk/version.h"
#include "output.h"
#include "platform/core/exceptions.h"
#include "usage_error.h"

using dtesk::cli::kExitUsage;

int main(int argc, char** argv) {
  CLI::App app{"dtesk: list, read, write and inventory controller project files"};
  app.set_version_flag("--version", DTeskRawFileVersion());
  app.require_subcommand(1);
  app.fallthrough();  // the global options may also follow the command

  dtesk::cli::GlobalOptions options;
  dtesk::cli::AddGlobalOptions(app, options);
  dtesk::cli::CommandSet commands(app, options);
  dtesk::cli::AddProjectCommands(commands);
  dtesk::cli::AddFileCommands(commands);
  dtesk::cli::AddHeaderCommands(commands);
  dtesk::cli::AddDirectoryCommands(commands);
  dtesk::cli::AddPackingCommands(commands);
  dtesk::cli::AddFormatsCommand(commands);
  dtesk::cli::AddScanCommand(commands);

  // A number that does not parse is raised as a UsageError from inside the parser as well.
  try {
    app.parse(argc, argv);
    return commands.RunChosen();
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "dtesk: " << e.what() << "\n";
    return kExitUsage;
  } catch (const dtesk::cli::UsageError& e) {
    std::cerr << "dtesk: " << e.what() << "\n";
    return kExitUsage;
  } catch (CException* e) {
    // An MFC-style exception that an operation lets through (closing a file may throw one).
    char message[512] = "";
    e->GetErrorMessage(message, sizeof message);
    e->Delete();
    std::cerr << "dtesk: the operation raised an exception: " << message << "\n";
    return dtesk::cli::kExitFalse;
  } catch (const std::exception& e) {
    std::cerr << "dtesk: " << e.what() << "\n";
    return dtesk::cli::kExitFalse;
  }
}
