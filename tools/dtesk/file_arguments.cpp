/*
 * Declares the positional arguments shared by file commands and converts them afterwards. Parsing
 * writes through references into `args`, so that object must outlive the parse; conversion needs a
 * session, whose format decides which paths and kinds are accepted.
 */
#include "file_arguments.h"

#include "guards.h"
#include "numbers.h"

namespace dtesk::cli {

void AddFileArguments(CLI::App* command, FileArguments& args) {
  command->add_option("PROJECT", args.project, "the project path (ending with a separator)")
      ->required();
  command
      ->add_option_function<std::string>(
          "KIND", [&args](const std::string& text) { args.kind = ParseNumberAs<LONG>(text); },
          "the file kind")
      ->required();
  command->add_option("NAME", args.name, "the file name without extension")->required();
}

FileTarget ConvertFileArguments(const Session& session, const FileArguments& args) {
  CString project = ToHandlerPath(args.project);
  // Checked on the converted path, while the text as typed is kept for the error message.
  RequireProjectSeparator(session.format(), project, args.project);
  return {project, session.Kind(args.kind), ToHandlerText(args.name, "NAME")};
}

}  // namespace dtesk::cli
