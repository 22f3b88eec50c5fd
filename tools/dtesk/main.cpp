#include <CLI/CLI.hpp>

#include <cstring>
#include <iostream>
#include <new>

#include "commands.h"
#include "dtesk/exceptions.h"
#include "dtesk/version.h"
#include "options.h"
#include "output.h"
#include "system.h"
#include "usage_error.h"

using dtesk::cli::EmitFailure;
using dtesk::cli::Json;
using dtesk::cli::kExitFalse;
using dtesk::cli::kExitUsage;

namespace {

// Whether the line asks for JSON, looked up in argv itself so that a line the parser refuses
// (before it has set the flag) is answered in JSON as well.
bool AsksForJson(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--json") == 0) return true;
  }
  return false;
}

// An MFC-style exception that an operation lets through (closing a file may throw one).
Json DescribeException(CException* e) {
  if (dynamic_cast<CMemoryException*>(e) != nullptr) return dtesk::cli::MemoryErrorObject();
  char message[512] = "";
  e->GetErrorMessage(message, sizeof message);
  if (auto* file = dynamic_cast<CFileException*>(e)) {
    return Json{{"type", "file"},
                {"level", 5},
                {"kind", 0},
                {"cause", file->m_cause},
                {"osError", file->m_lOsError},
                {"file", dtesk::cli::ToUtf8(file->m_strFileName)},
                {"message", std::string("the operation raised an exception: ") + message}};
  }
  return Json{{"type", "exception"},
              {"message", std::string("the operation raised an exception: ") + message}};
}

}  // namespace

int main(int argc, char** argv) {
  dtesk::cli::PrepareStandardStreams();
  const bool json = AsksForJson(argc, argv);
  try {
    CLI::App app{"dtesk: list, read, write and inventory controller project files"};
    app.set_version_flag("--version", DTeskRawFileVersion());
    app.require_subcommand(1);
    app.fallthrough();  // the global options may also follow the command
    // Options are spelt the same on every system: an argument that begins with '/' is a path
    // (CLI11 would take it for a Windows-style option on Windows). Subcommands inherit this.
    app.allow_windows_style_options(false);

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
      return EmitFailure(json, dtesk::cli::UsageErrorObject(e.what()), kExitUsage);
    }
  } catch (const dtesk::cli::UsageError& e) {
    return EmitFailure(json, dtesk::cli::UsageErrorObject(e.what()), kExitUsage);
  } catch (const std::bad_alloc&) {
    return EmitFailure(json, dtesk::cli::MemoryErrorObject(), kExitFalse);
  } catch (CException* e) {
    const Json error = DescribeException(e);
    e->Delete();
    return EmitFailure(json, error, kExitFalse);
  } catch (const std::exception& e) {
    return EmitFailure(json, Json{{"type", "exception"}, {"message", e.what()}}, kExitFalse);
  }
}
