#pragma once

// The arguments of the commands that address one file (project path, kind and name), as given and
// as the handler takes them.

#include <CLI/CLI.hpp>
#include <string>

#include "dtesk/cstring.h"
#include "dtesk/types.h"
#include "session.h"

namespace dtesk::cli {

struct FileArguments {
  std::string project;
  LONG kind = 0;
  std::string name;
};

// Adds PROJECT, KIND and NAME to `command`, all required, read into `args`.
void AddFileArguments(CLI::App* command, FileArguments& args);

// The converted arguments of one file command.
struct FileTarget {
  CString project;
  short kind;
  CString name;
};

// `args` as the handler takes them for the session's format; a project path, kind or name it
// cannot take is refused with a UsageError.
FileTarget ConvertFileArguments(const Session& session, const FileArguments& args);

}  // namespace dtesk::cli
