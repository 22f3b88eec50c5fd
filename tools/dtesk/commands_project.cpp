// attr and new: classification and creation of project directories.

#include <memory>

#include "commands.h"
#include "dtesk/path_helpers.h"
#include "dtesk/path_kinds.h"
#include "numbers.h"
#include "session.h"

namespace dtesk::cli {

namespace {

// Implements attr and new, each run with a session of its own. attr sends a path and optional
// names through the handler's classification and reports the values it leaves behind. new builds a
// project record from the options and has the handler create the directory. Before that, new may
// work out where the directory will land and classify that place through a separate handler; this
// check must come before CreateProjectDir, because it is there to protect information files the
// creation would rewrite.
struct AttrArguments {
  std::string path;
  bool deleteMalformed = false;
  bool lenient = false;
  // Passed on by the lenient form of the query alone; the strict form has no such parameter.
  short strict = 0;
  std::string projectName;
  std::string subprojectName;
  std::string projectTitle;
};

// The path, the two names and the project title are both input and output: they go in with the
// values from the command line and are reported as the handler left them. rough chooses the
// handler call and the operation in the report together.
int RunAttr(const GlobalOptions& options, const AttrArguments& args, bool rough) {
  Session session(options);
  CString path = ToHandlerPath(args.path);
  CString projectName = ToHandlerText(args.projectName, "--project-name");
  CString subprojectName = ToHandlerText(args.subprojectName, "--subproject-name");
  CString projectTitle = ToHandlerText(args.projectTitle, "--project-title");
  LONG pathKind = 0;
  CTime modified;
  CString leafName, cpuName, subprojectTitle, extraText;
  USHORT cpuType = 0;

  VEZTeskRawFileHandler& handler = session.handler();
  // A query leaves the files it reads as they are, unless told to let the handler delete what it
  // finds malformed.
  if (!args.deleteMalformed && session.format().makeReadOnly != nullptr) {
    session.format().makeReadOnly(handler);
  }
  Report report =
      session.NewReport(rough ? Operation::kGetProjectAttrRoughly : Operation::kGetProjectAttr);
  // With --lenient the strict value is 0, with --strict 3 it is 3, and with neither option the
  // strict call below is used.
  const BOOL answer =
      rough ? handler.GetProjectAttrRoughly(&path, &pathKind, &modified, &leafName, &cpuType,
                                            &cpuName, &projectName, &subprojectName, &projectTitle,
                                            &subprojectTitle, args.lenient ? short{0} : args.strict,
                                            &extraText)
            : handler.GetProjectAttr(&path, &pathKind, &modified, &leafName, &cpuType, &cpuName,
                                     &projectName, &subprojectName, &projectTitle, &subprojectTitle,
                                     &extraText);
  // Filled in before the answer is looked at, so a refused query still reports its values; a path
  // kind the handler never set shows as 0.
  Json& out = report.outputs();
  out["path"] = ToUtf8(path);
  out["pathKind"] = pathKind;
  out["modifiedTime"] = static_cast<std::int64_t>(modified.GetTime());
  out["leafName"] = ToUtf8(leafName);
  out["cpuType"] = cpuType;
  out["cpuName"] = ToUtf8(cpuName);
  out["projectName"] = ToUtf8(projectName);
  out["subProjectName"] = ToUtf8(subprojectName);
  out["projectTitle"] = ToUtf8(projectTitle);
  out["subProjectTitle"] = ToUtf8(subprojectTitle);
  out["extraText"] = ToUtf8(extraText);
  return session.Finish(report, answer);
}

void AddAttr(CommandSet& set) {
  auto args = std::make_shared<AttrArguments>();
  // The callback is created before the --strict option exists, so it captures this shared slot,
  // which is filled further down and read when the command runs.
  auto strict = std::make_shared<CLI::Option*>();
  CLI::App* command =
      set.Add("attr", "classify a path and read its project attributes", [&set, args, strict] {
        // The count is tested, not the value, because --strict 0 equals the default and could not
        // otherwise be told from an absent option. It has to select the lenient form too.
        return RunAttr(set.options(), *args, args->lenient || (*strict)->count() > 0);
      });
  command->add_option("PATH", args->path, "the path to classify")->required();
  CLI::Option* lenient =
      command->add_flag("--lenient", args->lenient, "lenient classification (strict 0)");
  *strict =
      AddNumberOption(command, "--strict", args->strict, "lenient form with this strict value");
  // Both options set the strict value of the same call, so the parser rejects a command line that
  // gives the two together.
  lenient->excludes(*strict);
  command->add_option("--project-name", args->projectName, "projectName on entry");
  command->add_option("--subproject-name", args->subprojectName, "subProjectName on entry");
  command->add_option("--project-title", args->projectTitle,
                      "projectTitle on entry (a folder tag)");
  command->add_flag(
      "--delete-malformed", args->deleteMalformed,
      "let the handler delete a malformed configuration file it reads, as it does by default");
}

// With the defaults, new creates a project (level 1) and writes its information files (type 2).
struct NewArguments {
  std::string path;
  std::string name;
  LONG type = 2;
  WORD level = 1;
  std::string title;
  std::string title2;
  WORD cpu = 0;
  std::string cpuName;
  bool noInfo = false;
  bool update = false;
};

// The one creation type for which RunNew looks for an existing project first.
constexpr LONG kWriteInformationFiles = 2;
constexpr WORD kSubProjectLevel = 2;

// The path kind of path as the handler's classification finds it (strict, or lenient with strict
// 0), leaving every file it reads as it is; 0 when it cannot classify it.
LONG ClassifyReadOnly(const Format& format, CString path, bool lenient) {
  // A fresh handler is made for each query, so switching it to read-only leaves the session's
  // handler, which does the creating, as it was.
  HandlerPtr handler = format.create();
  if (format.makeReadOnly != nullptr) format.makeReadOnly(*handler);
  LONG pathKind = 0;
  CTime modified;
  CString leafName, cpuName, projectName, subprojectName, projectTitle, subprojectTitle;
  USHORT cpuType = 0;
  const BOOL classified =
      lenient ? handler->GetProjectAttrRoughly(&path, &pathKind, &modified, &leafName, &cpuType,
                                               &cpuName, &projectName, &subprojectName,
                                               &projectTitle, &subprojectTitle, 0, nullptr)
              : handler->GetProjectAttr(&path, &pathKind, &modified, &leafName, &cpuType, &cpuName,
                                        &projectName, &subprojectName, &projectTitle,
                                        &subprojectTitle, nullptr);
  // A path kind set by a refused call is dropped, so callers need to test for 0 only.
  return classified ? pathKind : 0;
}

CString JoinPath(CString directory, const CString& name) {
  if (!dtesk::host::EndsWithBackslash(directory)) directory += '\\';
  return directory + name;
}

// Where CreateProjectDir puts the new directory: a sub-project right in the parent, a project in
// the user directory of the parent's tool tree, as the parent's lenient classification says.
CString CreationTarget(const Format& format, const CString& parent, const CString& name,
                       WORD level) {
  // A sub-project needs no look at the parent; any other level is placed as a project by the rules
  // below.
  if (level == kSubProjectLevel) return JoinPath(parent, name);
  const LONG parentKind = ClassifyReadOnly(format, parent, true);
  const CString userDirectory(format.userDirectory);
  if (parentKind == dtesk::attributes::kToolRoot)
    return JoinPath(JoinPath(parent, userDirectory), name);
  // An unclassified parent, or one that is itself the user directory, takes the project directly.
  if (parentKind == 0 || parentKind == dtesk::attributes::kUserDirectory)
    return JoinPath(parent, name);
  // Any other kind of parent gets the full chain. With parent C:\work, tree root T, user directory
  // U and name P, the target is C:\work\T\U\P.
  return JoinPath(JoinPath(JoinPath(parent, CString(format.treeRoot)), userDirectory), name);
}

// A creation that writes information files over a project or sub-project that is already there
// loses its titles and CPU records: refused unless --update asks for exactly that.
void RefuseToRewriteAProject(const Format& format, const CString& parent, const CString& name,
                             WORD level) {
  // The target is worked out and classified only for formats laid out by classification; for the
  // others this check does nothing.
  if (format.layoutRule != LayoutRule::kClassification) return;
  const CString target = CreationTarget(format, parent, name, level);
  // The target is classified strictly, while CreationTarget classifies the parent leniently. Only
  // a project or sub-project found here stops the creation.
  const LONG kind = ClassifyReadOnly(format, target, false);
  if (kind != dtesk::attributes::kProject && kind != dtesk::attributes::kSubProject) return;
  throw UsageError("'" + ToUtf8(target) + "' already holds a " + std::string(format.label) +
                   (kind == dtesk::attributes::kProject ? " project" : " sub-project") +
                   ": new would rewrite its information files and lose its title and CPU records; "
                   "add --update to rewrite them with the values given");
}

int RunNew(const GlobalOptions& options, const NewArguments& args) {
  Session session(options);
  CString path = ToHandlerPath(args.path);
  CString name = ToHandlerText(args.name, "NAME");
  ProjectFields fields;
  fields.level = args.level;
  // The record is given the text as converted for the handler, not as it was typed.
  fields.title = std::string(ToHandlerText(args.title, "--title").View());
  fields.title2 = std::string(ToHandlerText(args.title2, "--title2").View());
  fields.cpuName = std::string(ToHandlerText(args.cpuName, "--cpu-name").View());
  fields.cpuType = args.cpu;
  const auto makeRecord = session.format().makeRecord;
  // The record is null with --no-info and for formats that have no makeRecord. Both cases also
  // skip the check below, which guards against rewriting files from a record.
  const ProjectRecord record = args.noInfo || makeRecord == nullptr ? nullptr : makeRecord(fields);
  if (record != nullptr && args.type == kWriteInformationFiles && !args.update) {
    RefuseToRewriteAProject(session.format(), path, name, args.level);
  }

  Report report = session.NewReport(Operation::kCreateProjectDir);
  // The record stays owned here and is lent to the handler for the call. The path goes in by
  // address and is reported afterwards, so the report shows what the handler made of it.
  const BOOL answer = session.handler().CreateProjectDir(&path, &name, args.type, record.get());
  report.outputs()["path"] = ToUtf8(path);
  return session.Finish(report, answer);
}

void AddNew(CommandSet& set) {
  auto args = std::make_shared<NewArguments>();
  CLI::App* command = set.Add("new", "create a project directory with its information files",
                              [&set, args] { return RunNew(set.options(), *args); });
  command->add_option("PATH", args->path, "the directory in or below which to create")->required();
  command->add_option("NAME", args->name, "the new directory's name")->required();
  AddNumberOption(command, "--type", args->type, "creation type (2 writes the information files)");
  AddNumberOption(command, "--level", args->level, "1 project, 2 sub-project");
  command->add_option("--title", args->title, "title");
  command->add_option("--title2", args->title2, "second title (of the sub-projects that keep one)");
  AddNumberOption(command, "--cpu", args->cpu, "host CPU code of a sub-project");
  command->add_option("--cpu-name", args->cpuName, "CPU model name for a code outside the table");
  command->add_flag("--no-info", args->noInfo, "pass no project record");
  command->add_flag(
      "--update", args->update,
      "rewrite the information files of a project or sub-project that is already there");
}

}  // namespace

// Registers both commands on the set; nothing runs until one of them is chosen on the command
// line.
void AddProjectCommands(CommandSet& set) {
  AddAttr(set);
  AddNew(set);
}

}  // namespace dtesk::cli
