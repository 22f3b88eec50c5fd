// attr and new: classification and creation of project directories.

#include <memory>

#include "commands.h"
#include "dtesk/path_helpers.h"
#include "numbers.h"
#include "session.h"

namespace dtesk::cli {

namespace {

struct AttrArguments {
  std::string path;
  bool delete_malformed = false;
  bool lenient = false;
  short strict = 0;
  std::string project_name;
  std::string subproject_name;
  std::string project_title;
};

int RunAttr(const GlobalOptions& options, const AttrArguments& args, bool rough) {
  Session session(options);
  CString path = ToHandlerPath(args.path);
  CString project_name = ToHandlerText(args.project_name, "--project-name");
  CString subproject_name = ToHandlerText(args.subproject_name, "--subproject-name");
  CString project_title = ToHandlerText(args.project_title, "--project-title");
  LONG path_kind = 0;
  CTime modified;
  CString leaf_name, cpu_name, subproject_title, extra_text;
  USHORT cpu_type = 0;

  VEZTeskRawFileHandler& handler = session.handler();
  // A query leaves the files it reads as they are, unless told to let the handler delete what it
  // finds malformed.
  if (!args.delete_malformed && session.format().make_read_only != nullptr) {
    session.format().make_read_only(handler);
  }
  Report report = session.NewReport(rough ? Operation::kGetProjectAttrRoughly : Operation::kGetProjectAttr);
  const BOOL answer =
      rough ? handler.GetProjectAttrRoughly(&path, &path_kind, &modified, &leaf_name, &cpu_type,
                                            &cpu_name, &project_name, &subproject_name,
                                            &project_title, &subproject_title,
                                            args.lenient ? short{0} : args.strict, &extra_text)
            : handler.GetProjectAttr(&path, &path_kind, &modified, &leaf_name, &cpu_type, &cpu_name,
                                     &project_name, &subproject_name, &project_title,
                                     &subproject_title, &extra_text);
  Json& out = report.outputs();
  out["path"] = ToUtf8(path);
  out["pathKind"] = path_kind;
  out["modifiedTime"] = static_cast<std::int64_t>(modified.GetTime());
  out["leafName"] = ToUtf8(leaf_name);
  out["cpuType"] = cpu_type;
  out["cpuName"] = ToUtf8(cpu_name);
  out["projectName"] = ToUtf8(project_name);
  out["subProjectName"] = ToUtf8(subproject_name);
  out["projectTitle"] = ToUtf8(project_title);
  out["subProjectTitle"] = ToUtf8(subproject_title);
  out["extraText"] = ToUtf8(extra_text);
  return session.Finish(report, answer);
}

void AddAttr(CommandSet& set) {
  auto args = std::make_shared<AttrArguments>();
  auto strict = std::make_shared<CLI::Option*>();
  CLI::App* command = set.Add("attr", "classify a path and read its project attributes", [&set, args, strict] {
    return RunAttr(set.options(), *args, args->lenient || (*strict)->count() > 0);
  });
  command->add_option("PATH", args->path, "the path to classify")->required();
  CLI::Option* lenient =
      command->add_flag("--lenient", args->lenient, "lenient classification (strict 0)");
  *strict = AddNumberOption(command, "--strict", args->strict, "lenient form with this strict value");
  lenient->excludes(*strict);
  command->add_option("--project-name", args->project_name, "projectName on entry");
  command->add_option("--subproject-name", args->subproject_name, "subProjectName on entry");
  command->add_option("--project-title", args->project_title, "projectTitle on entry (a folder tag)");
  command->add_flag("--delete-malformed", args->delete_malformed,
                    "let the handler delete a malformed file it reads (ZAQE: HOBT.CNF), as it does by default");
}

struct NewArguments {
  std::string path;
  std::string name;
  LONG type = 2;
  WORD level = 1;
  std::string title;
  std::string title2;
  WORD cpu = 0;
  std::string cpu_name;
  bool no_info = false;
  bool update = false;
};

constexpr LONG kWriteInformationFiles = 2;
constexpr WORD kSubProjectLevel = 2;
constexpr LONG kProjectPathKind = 3;
constexpr LONG kSubProjectPathKind = 2;
constexpr LONG kToolRootPathKind = 5;
constexpr LONG kUserDirectoryPathKind = 4;

// The path kind of path as the handler's classification finds it (strict, or lenient with strict
// 0), leaving every file it reads as it is; 0 when it cannot classify it.
LONG ClassifyReadOnly(const Format& format, CString path, bool lenient) {
  HandlerPtr handler = format.create();
  if (format.make_read_only != nullptr) format.make_read_only(*handler);
  LONG path_kind = 0;
  CTime modified;
  CString leaf_name, cpu_name, project_name, subproject_name, project_title, subproject_title;
  USHORT cpu_type = 0;
  const BOOL classified =
      lenient ? handler->GetProjectAttrRoughly(&path, &path_kind, &modified, &leaf_name, &cpu_type,
                                               &cpu_name, &project_name, &subproject_name,
                                               &project_title, &subproject_title, 0, nullptr)
              : handler->GetProjectAttr(&path, &path_kind, &modified, &leaf_name, &cpu_type,
                                        &cpu_name, &project_name, &subproject_name, &project_title,
                                        &subproject_title, nullptr);
  return classified ? path_kind : 0;
}

CString JoinPath(CString directory, const CString& name) {
  if (!dtesk::host::EndsWithBackslash(directory)) directory += '\\';
  return directory + name;
}

// Where CreateProjectDir puts the new directory: a sub-project right in the parent, a project in
// the user directory of the parent's tool tree, as the parent's lenient classification says.
CString CreationTarget(const Format& format, const CString& parent, const CString& name, WORD level) {
  if (level == kSubProjectLevel) return JoinPath(parent, name);
  const LONG parent_kind = ClassifyReadOnly(format, parent, true);
  if (parent_kind == kToolRootPathKind) return JoinPath(JoinPath(parent, "USR"), name);
  if (parent_kind == 0 || parent_kind == kUserDirectoryPathKind) return JoinPath(parent, name);
  return JoinPath(JoinPath(JoinPath(parent, CString(std::string(format.tree_root))), "USR"), name);
}

// A creation that writes information files over a project or sub-project that is already there
// loses its titles and CPU records: refused unless --update asks for exactly that.
void RefuseToRewriteAProject(const Format& format, const CString& parent, const CString& name,
                             WORD level) {
  if (format.scan_rule != ScanRule::kClassification) return;
  const CString target = CreationTarget(format, parent, name, level);
  const LONG kind = ClassifyReadOnly(format, target, false);
  if (kind != kProjectPathKind && kind != kSubProjectPathKind) return;
  throw UsageError("'" + ToUtf8(target) + "' already holds a " + std::string(format.label) +
                   (kind == kProjectPathKind ? " project" : " sub-project") +
                   ": new would rewrite its information files and lose its title and CPU records; "
                   "add --update to rewrite them with the values given");
}

int RunNew(const GlobalOptions& options, const NewArguments& args) {
  Session session(options);
  CString path = ToHandlerPath(args.path);
  CString name = ToHandlerText(args.name, "NAME");
  ProjectFields fields;
  fields.level = args.level;
  fields.title = ToHandlerText(args.title, "--title");
  fields.title2 = ToHandlerText(args.title2, "--title2");
  fields.cpu_name = ToHandlerText(args.cpu_name, "--cpu-name");
  fields.cpu_type = args.cpu;
  const ProjectRecord record = args.no_info ? nullptr : session.format().make_record(fields);
  if (record != nullptr && args.type == kWriteInformationFiles && !args.update) {
    RefuseToRewriteAProject(session.format(), path, name, args.level);
  }

  Report report = session.NewReport(Operation::kCreateProjectDir);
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
  command->add_option("--title2", args->title2, "second title (ZAQE sub-projects)");
  AddNumberOption(command, "--cpu", args->cpu, "host CPU code of a sub-project");
  command->add_option("--cpu-name", args->cpu_name, "CPU model name for a code outside the table");
  command->add_flag("--no-info", args->no_info, "pass no project record");
  command->add_flag("--update", args->update,
                    "rewrite the information files of a project or sub-project that is already there");
}

}  // namespace

void AddProjectCommands(CommandSet& set) {
  AddAttr(set);
  AddNew(set);
}

}  // namespace dtesk::cli
