// scan: the read-only inventory of a tree.

#include <memory>

#include "commands.h"
#include "numbers.h"
#include "scan.h"

namespace dtesk::cli {

// Defines the scan command and its options and leaves the whole run to RunScan, which receives the
// global options and the parsed arguments.
void AddScanCommand(CommandSet& set) {
  // Shared between this function and the callback: the options below write into it during parsing,
  // after this function has returned, and the callback's copy of the pointer keeps it alive until
  // then.
  auto args = std::make_shared<ScanArguments>();
  CLI::App* command =
      set.Add("scan", "list every project and sub-project of every layout below DIR",
              [&set, args] { return RunScan(set.options(), *args); });
  command->add_option("DIR", args->dir, "the directory to scan (the working directory by default)");
  AddNumberOption(command, "--max-depth", args->maxDepth, "directory levels below DIR to visit");
  command->add_flag("--brief", args->brief,
                    "one line for each project and sub-project: its names, titles and CPU");
  command
      ->add_option("--html", args->html,
                   "write the inventory to FILE as one self-contained HTML page: every entry in a "
                   "table that sorts by each column and filters by text, entries with a recorded "
                   "error marked, totals per format. Standard output then shows one summary "
                   "line, or with --json the usual object with \"html\" naming the page. The "
                   "page appears whole or not at all")
      ->type_name("FILE");
}

}  // namespace dtesk::cli
