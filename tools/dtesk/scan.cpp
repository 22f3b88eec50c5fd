#include "scan.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "dtesk/drive_map.h"
#include "dtesk/error_handler.h"
#include "dtesk/exceptions.h"
#include "dtesk/file.h"
#include "dtesk/format_descriptor.h"
#include "dtesk/inventory.h"
#include "dtesk/manager.h"
#include "dtesk/path_kinds.h"
#include "output.h"
#include "scan_page.h"
#include "session.h"
#include "system.h"
#include "usage_error.h"

namespace dtesk::cli {

namespace {

namespace fs = std::filesystem;

// Shows how far a long walk has come on standard error, when that is a terminal.
class Progress {
 public:
  Progress() : enabled_(StandardErrorIsTerminal()) {}
  ~Progress() { Finish(); }
  // Takes the progress line away before the result is printed.
  void Finish() {
    if (shown_) std::cerr << "\r\033[K" << std::flush;
    shown_ = false;
  }
  void Update(std::size_t directories, std::size_t projects) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    shown_ = true;
    std::cerr << "\rscanning: " << directories << " directories, " << projects << " projects"
              << std::flush;
  }

 private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

std::string Utf8(const std::string& text) { return ToUtf8(text.data(), text.size()); }

}  // namespace

std::string FormatCpu(const InventoryEntry& entry) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", entry.cpuType);
  return std::string(code) + (entry.cpuName.empty() ? "" : " " + Utf8(entry.cpuName));
}

namespace {

Json EntryToJson(const InventoryEntry& entry) {
  Json files = Json::object();
  for (const auto& [kind, count] : entry.files) files[std::to_string(kind)] = count;
  Json item = Json::object();
  item["format"] = entry.format->name;
  item["path"] = Utf8(entry.path);
  item["posixPath"] = entry.posixPath;
  item["pathKind"] = entry.pathKind;
  item["exactPathKind"] = entry.exactPathKind ? Json(*entry.exactPathKind) : Json(nullptr);
  item["projectName"] = Utf8(entry.projectName);
  item["subProjectName"] = Utf8(entry.subProjectName);
  item["projectTitle"] = Utf8(entry.projectTitle);
  item["subProjectTitle"] = Utf8(entry.subProjectTitle);
  item["extraText"] = Utf8(entry.extraText);
  item["cpuType"] = entry.cpuType;
  item["cpuName"] = Utf8(entry.cpuName);
  item["byRule"] = entry.byRule;
  item["files"] = files;
  item["error"] = ErrorToJson(entry.error);
  return item;
}

// The message a handler's error state gives for a file error of the Windows code `osError` on
// `file`.
std::string FileErrorMessage(DWORD osError, const CString& file) {
  CFileException exception(CFileException::OsErrorToException(static_cast<LONG>(osError)),
                           static_cast<LONG>(osError), file);
  VEZTeskErrorHandler state;
  state.SetMfcFileException(&exception, 0, 0, 5);
  return ToUtf8(state.GetErrorMessage());
}

// The Windows path of an unreadable directory, "" when it has none.
CString WindowsPathOf(const UnreadableDirectory& directory) {
  return directory.path ? CString(*directory.path) : CString();
}

}  // namespace

std::string UnreadableMessage(const UnreadableDirectory& directory) {
  return FileErrorMessage(directory.osError, WindowsPathOf(directory));
}

std::string CountsLine(const InventoryResult& walk) {
  std::string line = std::to_string(walk.entries.size()) + " projects and sub-projects in " +
                     std::to_string(walk.directories) + " directories";
  if (!walk.unreadable.empty())
    line += " (" + std::to_string(walk.unreadable.size()) + " could not be read)";
  return line;
}

namespace {

Json UnreadableToJson(const UnreadableDirectory& directory) {
  Json item = Json::object();
  item["path"] = directory.path ? Json(Utf8(*directory.path)) : Json(nullptr);
  item["posixPath"] = directory.posixPath;
  item["osError"] = directory.osError;
  item["cause"] = CFileException::OsErrorToException(static_cast<LONG>(directory.osError));
  item["message"] = UnreadableMessage(directory);
  return item;
}

}  // namespace

std::string_view PathKindWord(LONG pathKind) {
  switch (pathKind) {
    case attributes::kSubProject:
      return "sub-project";
    case attributes::kProject:
      return "project";
    case attributes::kUserDirectory:
      return "user directory";
    case attributes::kToolRoot:
      return "tool root";
    case attributes::kInvalidSubProject:
      return "invalid sub-project";
    case attributes::kInvalidProject:
      return "invalid project";
    case attributes::kUnreadableInformationFile:
      return "unreadable";
    default:
      return "directory";
  }
}

namespace {

// The system's separator in the paths of the walk ('/' on Linux, '\\' on Windows).
constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

// A relative path with '/' between its components.
std::string Generic(std::string relative) {
  if constexpr (kSeparator == '/') return relative;
  return fs::path(relative).generic_string();
}

// Text for standard output, put together in one buffer and written in large pieces; what is
// left is written when it goes, also when an exception ends the output early.
class BufferedOutput {
 public:
  BufferedOutput() { text_.reserve(kPiece + kPiece / 4); }
  BufferedOutput(const BufferedOutput&) = delete;
  BufferedOutput& operator=(const BufferedOutput&) = delete;
  ~BufferedOutput() { std::cout << text_; }

  std::string& text() { return text_; }
  // Writes what is buffered once it makes a large piece.
  void Written() {
    if (text_.size() < kPiece) return;
    std::cout << text_;
    text_.clear();
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{64} << 10;
  std::string text_;
};

// The readable tree: each entry below the entries whose paths contain it, one line of facts and
// one of file counts; with brief, one line for each entry with its names and titles. Paths below
// the root are shown with '/' on every system.
void PrintTree(const std::vector<InventoryEntry>& entries, const fs::path& root,
               const InventoryResult& walk, bool brief) {
  const std::string rootText = root.string();
  const std::string belowRoot = rootText.ends_with(kSeparator) ? rootText : rootText + kSeparator;
  const std::string dot{kSeparator, '.'};
  const std::string twice{kSeparator, kSeparator};
  std::vector<std::string> open;  // native paths of the entries that enclose the current one
  BufferedOutput output;
  std::string& text = output.text();
  for (const InventoryEntry& entry : entries) {
    const std::string& posix = entry.posixPath;
    while (!open.empty() &&
           !(posix.size() > open.back().size() && posix[open.back().size()] == kSeparator &&
             posix.starts_with(open.back()))) {
      open.pop_back();
    }
    const std::size_t indent = open.size() * 2;
    // Below the root: the rest of the path, as lexically_relative gives it.
    std::string where = posix.starts_with(belowRoot) && posix.size() > belowRoot.size() &&
                                posix.find(dot, belowRoot.size() - 1) == std::string::npos &&
                                posix.find(twice, belowRoot.size() - 1) == std::string::npos &&
                                !posix.ends_with(kSeparator)
                            ? Generic(posix.substr(belowRoot.size()))
                            : fs::path(posix).lexically_relative(root).generic_string();
    text.append(indent, ' ');
    text.append(entry.format->label).append(" ").append(PathKindWord(entry.pathKind)).append(" ");
    text += where.empty() || where == "." ? posix : where;
    if (brief) {
      text += ": ";
    } else {
      text.append("\n").append(indent + 4, ' ').append(Utf8(entry.path));
      text.append("\n").append(indent + 4, ' ');
    }
    text.append("project ").append(Utf8(entry.projectName));
    if (!entry.projectTitle.empty()) text.append(" \"").append(Utf8(entry.projectTitle)) += '"';
    if (!entry.subProjectName.empty())
      text.append(", sub-project ").append(Utf8(entry.subProjectName));
    if (!entry.subProjectTitle.empty())
      text.append(" \"").append(Utf8(entry.subProjectTitle)) += '"';
    if (!entry.extraText.empty()) text.append(" / \"").append(Utf8(entry.extraText)) += '"';
    if (entry.cpuType != 0 || !entry.cpuName.empty())
      text.append(", CPU ").append(FormatCpu(entry));
    if (entry.byRule) text += " (by layout rule)";
    if (brief && entry.error)
      text.append("; reported: ").append(ErrorToJson(entry.error).value("message", ""));
    text += "\n";
    if (!brief) {
      if (entry.exactPathKind && *entry.exactPathKind != entry.pathKind) {
        text.append(indent + 4, ' ').append("exact classification: ");
        text.append(PathKindWord(*entry.exactPathKind)).append(" (pathKind ");
        text.append(std::to_string(*entry.exactPathKind)).append(")\n");
      }
      text.append(indent + 4, ' ').append("files per kind:");
      if (entry.files.empty()) text += " none";
      for (const auto& [kind, count] : entry.files)
        text.append(" ").append(std::to_string(kind)).append(":").append(std::to_string(count));
      text += "\n";
      if (entry.error) {
        const Json error = ErrorToJson(entry.error);
        text.append(indent + 4, ' ').append("reported: ");
        text.append(error.value("message", std::string()));
        text.append(" (").append(error.dump(-1, ' ', false, Json::error_handler_t::replace));
        text.append(")\n");
      }
    }
    output.Written();
    open.push_back(posix);
  }
  for (const UnreadableDirectory& directory : walk.unreadable) {
    text.append("could not be read: ").append(directory.posixPath).append("\n    ");
    text.append(UnreadableMessage(directory)).append("\n");
  }
  text.append(CountsLine(walk)).append("\n");
}

// DIR in POSIX form: a Windows form is taken through the drive map.
std::string PosixFormOfArgument(const std::string& dir) {
  const bool windows = dir.size() >= 2 && dir[1] == ':';
  if (!windows) return dir;
  const std::string posix = ToPosixPath(ToHandlerPath(dir));
  if (posix.empty()) throw UsageError("'" + dir + "' lies on no mapped drive");
  return posix;
}

// The file --html names. It is opened before the walk, so that a page that cannot be written is
// reported before a long walk is done for nothing, and written all or nothing: the content appears
// whole when the file is closed, and a run that fails or is killed leaves the old file, or none.
class PageFile {
 public:
  explicit PageFile(const std::string& argument) : path_(ToHandlerPath(argument)) {}

  // False, with error() telling why, when the file cannot be created there (a directory on the way
  // is missing, a directory or read-only file has its name, ...).
  bool Open() {
    CFileException exception;
    if (file_.Open(path_, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive,
                   &exception)) {
      return true;
    }
    Fail(exception);
    return false;
  }
  // Writes `page` as the file's content and puts it in place; false, with error() telling why, when
  // that fails, leaving the old file as it was (or none).
  bool WriteWhole(std::string_view page) {
    try {
      constexpr std::size_t kChunk = std::size_t{1} << 30;
      for (std::size_t at = 0; at < page.size(); at += kChunk) {
        const std::size_t size = std::min(kChunk, page.size() - at);
        file_.Write(page.data() + at, static_cast<UINT>(size));
      }
      file_.Close();
      return true;
    } catch (CFileException* exception) {
      file_.Abort();
      Fail(*exception);
      exception->Delete();
      return false;
    }
  }
  // The page's path as the output names it.
  std::string Name() const {
    const std::string posix = ToPosixPath(path_);
    return posix.empty() ? ToUtf8(path_) : posix;
  }
  const Json& error() const { return error_; }

 private:
  // The failure as the "error" object of a file error the handlers record.
  void Fail(CFileException& exception) {
    VEZTeskErrorHandler state;
    state.SetMfcFileException(&exception, 0, 0, 5);
    error_ = ErrorToJson(RecordedErrorOf(state));
  }

  CString path_;
  CFile file_;
  Json error_;
};

}  // namespace

int RunScan(const GlobalOptions& options, const ScanArguments& args) {
  if (args.maxDepth < 0) throw UsageError("--max-depth must not be negative");
  ApplyGlobalOptions(options);
  std::error_code error;
  const fs::path root = fs::weakly_canonical(fs::absolute(PosixFormOfArgument(args.dir)), error);
  if (error || !fs::is_directory(root)) throw UsageError("'" + args.dir + "' is not a directory");
  if (!dtesk::platform::PosixToWindowsPath(root.string())) {
    throw UsageError("'" + args.dir + "' lies on no mapped drive");
  }
  if (args.html && args.html->empty()) throw UsageError("--html needs the name of a file");
  std::optional<PageFile> page;
  if (args.html) {
    page.emplace(*args.html);
    if (!page->Open()) return EmitFailure(options.json, page->error(), kExitFalse);
  }

  GCDataTeskerManager manager;
  manager.SetLanguage(ToHandlerText(options.language, "--language"));
  Progress progress;
  InventoryOptions inventory;
  inventory.maxDepth = args.maxDepth;
  inventory.manager = &manager;
  inventory.progress = [&progress](std::size_t directories, std::size_t projects) {
    progress.Update(directories, projects);
  };
  const InventoryResult walk = Inventory(root.string(), inventory);
  progress.Finish();

  if (page && !page->WriteWhole(InventoryPage(walk, root.string())))
    return EmitFailure(options.json, page->error(), kExitFalse);

  if (options.json) {
    Json projects = Json::array();
    for (const InventoryEntry& entry : walk.entries) projects.push_back(EntryToJson(entry));
    Json object = Json::object();
    object["ok"] = true;
    object["error"] = nullptr;
    Json unreadable = Json::array();
    for (const UnreadableDirectory& directory : walk.unreadable)
      unreadable.push_back(UnreadableToJson(directory));
    object["directories"] = walk.directories;
    object["projects"] = projects;
    object["unreadable"] = unreadable;
    if (page) object["html"] = page->Name();
    PrintJson(object);
  } else if (page) {
    std::cout << "inventory page written to " << page->Name() << ": " << CountsLine(walk) << "\n";
  } else {
    PrintTree(walk.entries, root, walk, args.brief);
  }
  return kExitTrue;
}

}  // namespace dtesk::cli
