// scan: the read-only inventory of a tree.

#include <memory>

#include "commands.h"
#include "numbers.h"
#include "scan.h"

namespace dtesk::cli {

void AddScanCommand(CommandSet& set) {
  auto args = std::make_shared<ScanArguments>();
  CLI::App* command =
      set.Add("scan", "list every project and sub-project of every layout below DIR",
              [&set, args] { return RunScan(set.options(), *args); });
  command->add_option("DIR", args->dir, "the directory to scan (the working directory by default)");
  AddNumberOption(command, "--max-depth", args->maxDepth, "directory levels below DIR to visit");
  command->add_flag("--brief", args->brief,
                    "one line for each project and sub-project: its names, titles and CPU");
}

}  // namespace dtesk::cli
