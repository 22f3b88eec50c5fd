#include "scan_layouts.h"

#include "host/manager.h"
#include "platform/fs/crt.h"
#include "session.h"

namespace dtesk::cli {

namespace {

// What one classification call answered.
struct Attributes {
  BOOL answer = FALSE;
  ScanEntry entry;
};

enum class Classification {
  kExact,         // GetProjectAttr: the exact form for an existing directory
  kLenient,       // GetProjectAttrRoughly, strict 0
  kExactInPlace,  // GetProjectAttrRoughly, strict 1: exact rules, for a path that is a file
};

Attributes Classify(VEZTeskRawFileHandler& handler, const CString& path, Classification how) {
  Attributes result;
  ScanEntry& e = result.entry;
  CString examined = path;
  CTime modified;
  CString leaf;
  handler.ResetError();
  result.answer =
      how == Classification::kExact
          ? handler.GetProjectAttr(&examined, &e.path_kind, &modified, &leaf, &e.cpu_type,
                                   &e.cpu_name, &e.project_name, &e.sub_project_name,
                                   &e.project_title, &e.sub_project_title, &e.extra_text)
          : handler.GetProjectAttrRoughly(&examined, &e.path_kind, &modified, &leaf, &e.cpu_type,
                                          &e.cpu_name, &e.project_name, &e.sub_project_name,
                                          &e.project_title, &e.sub_project_title,
                                          how == Classification::kLenient ? 0 : 1, &e.extra_text);
  e.path = path;
  e.error = DescribeErrorState(handler);
  return result;
}

bool IsProjectOrSubProject(LONG path_kind) { return path_kind == 2 || path_kind == 3; }
bool IsAtProjectLevel(LONG path_kind) {
  return path_kind == 2 || path_kind == 3 || path_kind == 8 || path_kind == 9;
}

CString WithSeparator(const CString& directory) { return directory + "\\"; }

CString LeafName(const CString& directory) {
  const int separator = directory.ReverseFind('\\');
  return separator < 0 ? directory : directory.Mid(separator + 1);
}

// The number of entries the handler lists per valid kind below projectPath; an optional pattern
// goes into the list first (the layouts that name projects by base name read it).
std::map<int, std::size_t> CountFiles(const Format& format, VEZTeskRawFileHandler& handler,
                                      const CString& project_path, const char* pattern) {
  std::map<int, std::size_t> counts;
  for (int kind = 0; kind < format.kind_count; ++kind) {
    if (!format.ValidKind(kind)) continue;
    CStringArray list;
    if (pattern != nullptr) list.Add(pattern);
    CString path = project_path;
    if (handler.GetFileList(&list, static_cast<short>(kind), &path) && list.GetSize() > 0) {
      counts[kind] = static_cast<std::size_t>(list.GetSize());
    }
  }
  handler.ResetError();
  return counts;
}

bool Exists(const CString& path) { return crt::_access(path, 0) == 0; }

// The kind of the cabinet files: the row with the extension ".cab".
int CabinetKind(const Format& format) {
  for (int kind = 0; kind < format.kind_count; ++kind) {
    if (format.ValidKind(kind) && CString(format.kinds[kind].lpszExt).CompareNoCase(".cab") == 0) return kind;
  }
  return -1;
}

}  // namespace

LayoutScanner::LayoutScanner(GCDataTeskerManager& manager) {
  for (const Format& format : AllFormats()) {
    HandlerPtr handler = format.create();
    handler->SetTeskManagerAddr(&manager);
    if (format.make_read_only != nullptr) format.make_read_only(*handler);
    layouts_.push_back({&format, std::move(handler)});
  }
}

LayoutScanner::~LayoutScanner() = default;

void LayoutScanner::ScanDirectory(const CString& directory, std::vector<ScanEntry>& entries) {
  for (Layout& layout : layouts_) {
    switch (layout.format->scan_rule) {
      case ScanRule::kClassification: ByClassification(layout, directory, entries); break;
      case ScanRule::kBaseNames: ByBaseNames(layout, directory, entries); break;
      case ScanRule::kProjectDatabase:
      case ScanRule::kCabinets: ByRule(layout, directory, entries); break;
    }
  }
}

// A project or sub-project by the exact classification. Where that recorded a failure (an
// unreadable or malformed information file), the lenient one says whether the directory still
// stands at a project level; it is then reported with the failure.
void LayoutScanner::ByClassification(Layout& layout, const CString& directory,
                                     std::vector<ScanEntry>& entries) {
  Attributes exact = Classify(*layout.handler, directory, Classification::kExact);
  ScanEntry found;
  if (exact.answer && IsProjectOrSubProject(exact.entry.path_kind)) {
    found = std::move(exact.entry);
  } else if (!exact.entry.error.is_null()) {
    Attributes lenient = Classify(*layout.handler, directory, Classification::kLenient);
    if (!lenient.answer || !IsAtProjectLevel(lenient.entry.path_kind)) return;
    found = std::move(lenient.entry);
    found.error = std::move(exact.entry.error);
  } else {
    return;
  }
  found.format = layout.format;
  found.files = CountFiles(*layout.format, *layout.handler, WithSeparator(directory), nullptr);
  entries.push_back(std::move(found));
}

// A folder that the handler classifies as holding projects, then each project in it: one per base
// name of the files of the project kinds, classified through its first file. A directory where
// the listings find no such file cannot hold a project, so it is not classified at all.
void LayoutScanner::ByBaseNames(Layout& layout, const CString& directory,
                                std::vector<ScanEntry>& entries) {
  VEZTeskRawFileHandler& handler = *layout.handler;
  const Format& format = *layout.format;
  std::map<CString, CString> first_file;  // base name -> the extension it was first listed with
  for (short kind : format.project_file_kinds()) {
    CStringArray list;
    list.Add("*");
    CString path = WithSeparator(directory);
    if (!handler.GetFileList(&list, kind, &path)) continue;
    for (int i = 0; i < static_cast<int>(list.GetSize()); ++i) {
      first_file.emplace(list[i], format.kinds[kind].lpszExt);
    }
  }
  handler.ResetError();
  if (first_file.empty()) return;

  Attributes folder = Classify(handler, directory, Classification::kExact);
  if (!folder.answer || folder.entry.path_kind != 3 || folder.entry.project_name.IsEmpty()) return;
  folder.entry.format = &format;
  folder.entry.files = CountFiles(format, handler, WithSeparator(directory), "*");
  entries.push_back(std::move(folder.entry));

  for (const auto& [base, extension] : first_file) {
    const CString base_path = WithSeparator(directory) + base;
    Attributes project = Classify(handler, base_path + extension, Classification::kExactInPlace);
    if (!project.answer) continue;
    project.entry.format = &format;
    project.entry.path = base_path;
    project.entry.files = CountFiles(format, handler, base_path, nullptr);
    entries.push_back(std::move(project.entry));
  }
  handler.ResetError();
}

// The layouts without a classification: a ZAQM project is a directory holding its project
// database or its program tree; a UNIV directory is one holding cabinet files.
void LayoutScanner::ByRule(Layout& layout, const CString& directory, std::vector<ScanEntry>& entries) {
  const Format& format = *layout.format;
  const CString project_path = WithSeparator(directory);
  bool matches = false;
  if (format.scan_rule == ScanRule::kProjectDatabase) {
    matches = Exists(project_path + "ProjectDB.mdb") || Exists(project_path + "Resource\\Pou\\Body");
  } else {
    const int cabinets = CabinetKind(format);
    CStringArray list;
    CString path = project_path;
    matches = cabinets >= 0 && layout.handler->GetFileList(&list, static_cast<short>(cabinets), &path) &&
              list.GetSize() > 0;
    layout.handler->ResetError();
  }
  if (!matches) return;
  ScanEntry entry;
  entry.format = &format;
  entry.path = directory;
  entry.path_kind = 3;
  entry.project_name = LeafName(directory);
  entry.by_rule = true;
  entry.error = nullptr;
  entry.files = CountFiles(format, *layout.handler, project_path, nullptr);
  entries.push_back(std::move(entry));
}

}  // namespace dtesk::cli
