#include "scan.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "dtesk/error_handler.h"
#include "dtesk/manager.h"
#include "output.h"
#include "dtesk/exceptions.h"
#include "dtesk/drive_map.h"
#include "scan_walk.h"
#include "usage_error.h"

namespace dtesk::cli {

namespace {

namespace fs = std::filesystem;

std::string PosixPathOf(const ScanEntry& entry) {
  return entry.posix_path.empty() ? ToPosixPath(entry.path) : entry.posix_path;
}

std::string FormatCpu(const ScanEntry& entry) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", entry.cpu_type);
  return std::string(code) + (entry.cpu_name.IsEmpty() ? "" : " " + ToUtf8(entry.cpu_name));
}

Json EntryToJson(const ScanEntry& entry) {
  Json files = Json::object();
  for (const auto& [kind, count] : entry.files) files[std::to_string(kind)] = count;
  Json item = Json::object();
  item["format"] = entry.format->name;
  item["path"] = ToUtf8(entry.path);
  item["posixPath"] = PosixPathOf(entry);
  item["pathKind"] = entry.path_kind;
  item["exactPathKind"] = entry.exact_path_kind ? Json(*entry.exact_path_kind) : Json(nullptr);
  item["projectName"] = ToUtf8(entry.project_name);
  item["subProjectName"] = ToUtf8(entry.sub_project_name);
  item["projectTitle"] = ToUtf8(entry.project_title);
  item["subProjectTitle"] = ToUtf8(entry.sub_project_title);
  item["extraText"] = ToUtf8(entry.extra_text);
  item["cpuType"] = entry.cpu_type;
  item["cpuName"] = ToUtf8(entry.cpu_name);
  item["byRule"] = entry.by_rule;
  item["files"] = files;
  item["error"] = entry.error;
  return item;
}

// The message a handler's error state gives for a file error of the Windows code `os_error` on
// `file`.
std::string FileErrorMessage(DWORD os_error, const CString& file) {
  CFileException exception(CFileException::OsErrorToException(static_cast<LONG>(os_error)),
                           static_cast<LONG>(os_error), file);
  VEZTeskErrorHandler state;
  state.SetMfcFileException(&exception, 0, 0, 5);
  return ToUtf8(state.GetErrorMessage());
}

Json UnreadableToJson(const UnreadableDirectory& directory) {
  Json item = Json::object();
  item["path"] = directory.path ? Json(ToUtf8(*directory.path)) : Json(nullptr);
  item["posixPath"] = directory.posix_path;
  item["osError"] = directory.os_error;
  item["cause"] = CFileException::OsErrorToException(static_cast<LONG>(directory.os_error));
  item["message"] = FileErrorMessage(directory.os_error, directory.path.value_or(CString()));
  return item;
}

std::string_view PathKindWord(LONG path_kind) {
  switch (path_kind) {
    case 2: return "sub-project";
    case 3: return "project";
    case 4: return "user directory";
    case 5: return "tool root";
    case 8: return "invalid sub-project";
    case 9: return "invalid project";
    case 10: return "unreadable";
    default: return "directory";
  }
}

// The readable tree: each entry below the entries whose paths contain it, one line of facts and
// one of file counts.
void PrintTree(const std::vector<ScanEntry>& entries, const fs::path& root, const WalkResult& walk) {
  const std::string root_text = root.string();
  const std::string below_root = root_text.ends_with('/') ? root_text : root_text + "/";
  std::vector<std::string> open;  // POSIX paths of the entries that enclose the current one
  for (const ScanEntry& entry : entries) {
    const std::string posix = PosixPathOf(entry);
    while (!open.empty() && !(posix.size() > open.back().size() && posix[open.back().size()] == '/' &&
                              posix.starts_with(open.back()))) {
      open.pop_back();
    }
    const std::string indent(open.size() * 2, ' ');
    // Below the root: the rest of the path, as lexically_relative gives it.
    std::string where = posix.starts_with(below_root) && posix.size() > below_root.size() &&
                                posix.find("/.", below_root.size() - 1) == std::string::npos &&
                                posix.find("//", below_root.size() - 1) == std::string::npos &&
                                !posix.ends_with('/')
                            ? posix.substr(below_root.size())
                            : fs::path(posix).lexically_relative(root).string();
    std::cout << indent << entry.format->label << " " << PathKindWord(entry.path_kind) << " "
              << (where.empty() || where == "." ? posix : where) << "\n";
    std::cout << indent << "    " << ToUtf8(entry.path) << "\n";
    std::string facts = "project " + ToUtf8(entry.project_name);
    if (!entry.project_title.IsEmpty()) facts += " \"" + ToUtf8(entry.project_title) + "\"";
    if (!entry.sub_project_name.IsEmpty()) facts += ", sub-project " + ToUtf8(entry.sub_project_name);
    if (!entry.sub_project_title.IsEmpty()) facts += " \"" + ToUtf8(entry.sub_project_title) + "\"";
    if (!entry.extra_text.IsEmpty()) facts += " / \"" + ToUtf8(entry.extra_text) + "\"";
    if (entry.cpu_type != 0 || !entry.cpu_name.IsEmpty()) facts += ", CPU " + FormatCpu(entry);
    if (entry.by_rule) facts += " (by layout rule)";
    std::cout << indent << "    " << facts << "\n";
    if (entry.exact_path_kind && *entry.exact_path_kind != entry.path_kind) {
      std::cout << indent << "    exact classification: " << PathKindWord(*entry.exact_path_kind)
                << " (pathKind " << *entry.exact_path_kind << ")\n";
    }
    std::string files;
    for (const auto& [kind, count] : entry.files) files += " " + std::to_string(kind) + ":" + std::to_string(count);
    std::cout << indent << "    files per kind:" << (files.empty() ? " none" : files) << "\n";
    if (!entry.error.is_null()) {
      std::cout << indent << "    reported: " << entry.error.value("message", std::string()) << " ("
                << entry.error.dump(-1, ' ', false, Json::error_handler_t::replace) << ")\n";
    }
    open.push_back(posix);
  }
  for (const UnreadableDirectory& directory : walk.unreadable) {
    std::cout << "could not be read: " << directory.posix_path << "\n    "
              << FileErrorMessage(directory.os_error, directory.path.value_or(CString())) << "\n";
  }
  std::cout << entries.size() << " projects and sub-projects in " << walk.directories << " directories";
  if (!walk.unreadable.empty()) std::cout << " (" << walk.unreadable.size() << " could not be read)";
  std::cout << "\n";
}

// DIR in POSIX form: a Windows form is taken through the drive map.
std::string PosixFormOfArgument(const std::string& dir) {
  const bool windows = dir.size() >= 2 && dir[1] == ':';
  if (!windows) return dir;
  const std::string posix = ToPosixPath(ToHandlerPath(dir));
  if (posix.empty()) throw UsageError("'" + dir + "' lies on no mapped drive");
  return posix;
}

}  // namespace

int RunScan(const GlobalOptions& options, const ScanArguments& args) {
  if (args.max_depth < 0) throw UsageError("--max-depth must not be negative");
  ApplyGlobalOptions(options);
  std::error_code error;
  const fs::path root = fs::weakly_canonical(fs::absolute(PosixFormOfArgument(args.dir)), error);
  if (error || !fs::is_directory(root)) throw UsageError("'" + args.dir + "' is not a directory");
  if (!dtesk::platform::PosixToWindowsPath(root.string())) {
    throw UsageError("'" + args.dir + "' lies on no mapped drive");
  }

  GCDataTeskerManager manager;
  manager.SetLanguage(ToHandlerText(options.language, "--language"));
  const WalkResult walk = WalkTree(manager, root.string(), args.max_depth);

  if (options.json) {
    Json projects = Json::array();
    for (const ScanEntry& entry : walk.entries) projects.push_back(EntryToJson(entry));
    Json object = Json::object();
    object["ok"] = true;
    object["error"] = nullptr;
    Json unreadable = Json::array();
    for (const UnreadableDirectory& directory : walk.unreadable) unreadable.push_back(UnreadableToJson(directory));
    object["directories"] = walk.directories;
    object["projects"] = projects;
    object["unreadable"] = unreadable;
    PrintJson(object);
  } else {
    PrintTree(walk.entries, root, walk);
  }
  return kExitTrue;
}

}  // namespace dtesk::cli
