// cp, clear, rmdir, mv, check-name: whole project directories and their names.

#include <memory>

#include "commands.h"
#include "guards.h"
#include "numbers.h"
#include "session.h"

namespace dtesk::cli {

namespace {

// How far a walk goes, shared by cp, clear and rmdir; the values here apply when the option is not
// given.
struct WalkArguments {
  LONG scope = 1;
  LONG depth = 16;
};

// The options write into args while the line is parsed, so args must outlive this call; the
// callers keep it in a shared_ptr that the command's lambda also holds.
void AddWalkOptions(CLI::App* command, WalkArguments& args) {
  AddNumberOption(command, "--scope", args.scope,
                  "1 whole tree, 2 files of the directory, 3 the format's wildcard table");
  AddNumberOption(command, "--depth", args.depth, "nesting depth allowed (16)");
}

// Scope 3 walks the format's wildcard table; a format without one would answer TRUE for a walk
// that did nothing, so the command line is refused instead.
void CheckScope(const Session& session, LONG scope) {
  // Only 3 is tested against the format; other values go on to the handler as given.
  if (scope == 3 && !session.format().wildcardTable) {
    throw UsageError("scope 3 needs a project wildcard table, which " +
                     std::string(session.format().label) + " does not have");
  }
}

// The wildcard argument of the directory operations: an empty table. Formats with a table of their
// own pass it in its place; the others never walk it (scope 3 is refused for them).
const S_PrjFileWild kNoWildcards[] = {{nullptr, nullptr, 0, 0, 0}};

struct PathWalkArguments {
  std::string path;
  WalkArguments walk;
};

using DirectoryOperation = int (VEZTeskRawFileHandler::*)(CString*, LONG, LONG,
                                                          const S_PrjFileWild**);

// Adds a command that takes one PATH and walks it; clear and rmdir differ only in the handler
// method. The lambda runs from RunChosen(), after this function has returned, which is why it owns
// a share of args, while set is held by reference and must still exist then.
void AddPathWalk(CommandSet& set, const char* name, const char* description, Operation operation,
                 DirectoryOperation call) {
  auto args = std::make_shared<PathWalkArguments>();
  CLI::App* command = set.Add(name, description, [&set, args, operation, call] {
    Session session(set.options());
    CheckScope(session, args->walk.scope);
    CString path = ToHandlerPath(args->path);
    // The handler takes the address of the pointer, so a local one is needed.
    const S_PrjFileWild* wildcards = kNoWildcards;
    Report report = session.NewReport(operation);
    const BOOL answer =
        (session.handler().*call)(&path, args->walk.scope, args->walk.depth, &wildcards);
    return session.Finish(report, answer);
  });
  command->add_option("PATH", args->path, "the project directory")->required();
  AddWalkOptions(command, args->walk);
}

// Adds cp, which cannot use AddPathWalk because CopyProjectDir takes two paths and the target may
// have to be made first.
void AddCp(CommandSet& set) {
  struct Arguments {
    std::string source;
    std::string target;
    WalkArguments walk;
  };
  auto args = std::make_shared<Arguments>();
  CLI::App* command = set.Add("cp", "copy a project directory", [&set, args] {
    Session session(set.options());
    // Comes before the directory is made below: a refused scope leaves no new DST behind.
    CheckScope(session, args->walk.scope);
    CString source = ToHandlerPath(args->source);
    CString target = ToHandlerPath(args->target);
    RequireTargetParent(target, args->target);
    // The copy fills an existing target and never creates it.
    EnsurePlainDirectory(target);
    const S_PrjFileWild* wildcards = kNoWildcards;
    Report report = session.NewReport(Operation::kCopyProjectDir);
    const BOOL answer = session.handler().CopyProjectDir(&source, &target, args->walk.scope,
                                                         args->walk.depth, &wildcards);
    return session.Finish(report, answer);
  });
  command->add_option("SRC", args->source, "the project directory to copy")->required();
  command->add_option("DST", args->target, "the target directory (created when missing)")
      ->required();
  AddWalkOptions(command, args->walk);
}

// Adds mv. NEWNAME stands for the last component of PATH and is not a path itself, so it goes
// through ToHandlerText where PATH goes through ToHandlerPath.
void AddMv(CommandSet& set) {
  struct Arguments {
    std::string path;
    std::string newName;
  };
  auto args = std::make_shared<Arguments>();
  CLI::App* command = set.Add("mv", "give a project directory a new name", [&set, args] {
    Session session(set.options());
    CString path = ToHandlerPath(args->path);
    CString newName = ToHandlerText(args->newName, "NEWNAME");
    Report report = session.NewReport(Operation::kRenameProjectDir);
    const BOOL answer = session.handler().RenameProjectDir(&path, &newName, 0);
    return session.Finish(report, answer);
  });
  command->add_option("PATH", args->path, "the directory to rename")->required();
  command->add_option("NEWNAME", args->newName, "its new last component")->required();
}

// Adds check-name, which asks about a name alone. The format code comes from --code, not from the
// session's format, and since that option is required the initial 0 never serves as a default.
void AddCheckName(CommandSet& set) {
  struct Arguments {
    std::string name;
    LONG code = 0;
  };
  auto args = std::make_shared<Arguments>();
  CLI::App* command =
      set.Add("check-name", "check a directory name for a format code", [&set, args] {
        Session session(set.options());
        CString name = ToHandlerText(args->name, "NAME");
        Report report = session.NewReport(Operation::kCheckDirString);
        const BOOL answer = session.handler().CheckDirString(&name, args->code);
        return session.Finish(report, answer);
      });
  command->add_option("NAME", args->name, "the directory name")->required();
  AddNumberOption(command, "--code", args->code, "format code: 6, 7 or 8")->required();
}

}  // namespace

void AddDirectoryCommands(CommandSet& set) {
  AddCp(set);
  // ClearProjectDir and DeleteProjectDir have the same signature, so the compiler would accept a
  // wrong pair: the Operation and the method in each call must name the same work, or the report
  // would describe another one.
  AddPathWalk(set, "clear", "empty a project directory", Operation::kClearProjectDir,
              &VEZTeskRawFileHandler::ClearProjectDir);
  AddPathWalk(set, "rmdir", "delete a project directory", Operation::kDeleteProjectDir,
              &VEZTeskRawFileHandler::DeleteProjectDir);
  AddMv(set);
  AddCheckName(set);
}

}  // namespace dtesk::cli
