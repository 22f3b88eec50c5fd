#include "scan_layouts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>

#include "formats/zaqe/file_list.h"
#include "dtesk/manager.h"
#include "platform/fs/crt.h"
#include "platform/fs/tree_walk.h"
#include "dtesk/separators.h"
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

// True when the directory, of a plain Windows path, is one the process may make its current
// directory (its entries: `names`).
bool CanEnter(const CString& directory, const DirectoryNames* names) {
  return names != nullptr && IsPlainWindowsPath(directory) &&
         faccessat(AT_FDCWD, names->Path().c_str(), X_OK, AT_EACCESS) == 0;
}

// `entered`: the path is a directory that the process may enter. GetProjectAttr enters the
// directory, classifies it as GetProjectAttrRoughly does with strict 1 and goes back; where
// entering cannot fail, the classification alone answers the same, without the two changes of the
// process's current directory.
Attributes Classify(VEZTeskRawFileHandler& handler, const CString& path, Classification how,
                    bool entered = false) {
  if (how == Classification::kExact && entered) how = Classification::kExactInPlace;
  // GetProjectAttr makes the directory the process's current one while it looks: the threads of
  // a walk take turns at it.
  static std::mutex current_directory;
  std::unique_lock<std::mutex> turn;
  if (how == Classification::kExact) turn = std::unique_lock(current_directory);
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

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool EndsInDotOrSpace(std::string_view name) { return name.back() == '.' || name.back() == ' '; }

// The characters of a path whose searches the listing foretells exactly: a Windows path of them
// resolves, and a name of them matches, as the names on disk say.
bool IsPlainChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

ListingSearch ParseSearch(std::string_view upper) {
  ListingSearch search;
  if (!IsAscii(upper)) return search;
  const std::size_t cut = dtesk::platform::LastBackslash(upper);
  if (cut != std::string_view::npos) {
    const std::string_view directory = upper.substr(0, cut);
    for (std::size_t start = 0; start <= directory.size();) {
      const std::size_t end = std::min(directory.find('\\', start), directory.size());
      const std::string_view component = directory.substr(start, end - start);
      if (component.empty() || EndsInDotOrSpace(component) ||
          component.find_first_of("*?") != std::string_view::npos) {
        return search;
      }
      start = end + 1;
    }
    search.directory = directory;
  }
  const std::string_view name = upper.substr(cut == std::string_view::npos ? 0 : cut + 1);
  if (name.empty() || EndsInDotOrSpace(name) || name.find('?') != std::string_view::npos) return search;
  const std::size_t star = name.find('*');
  if (star == std::string_view::npos) {
    search.prefix = name;
  } else {
    const std::string_view prefix = name.substr(0, star);
    const std::string_view suffix = name.substr(star + 1);
    if (suffix.find('*') != std::string_view::npos) return search;
    if (suffix.empty() ? !prefix.empty() : suffix[0] != '.') return search;
    search.star = true;
    search.prefix = prefix;
    search.suffix = suffix;
  }
  search.judged = true;
  search.plain = std::all_of(upper.begin(), upper.end(),
                             [](char c) { return c == '\\' || c == '*' || IsPlainChar(c); });
  return search;
}

// What a search finds, as far as the names tell.
struct Foretold {
  enum class Outcome {
    kUnknown,  // anything: the names do not tell
    kFails,    // a subdirectory on the way is missing: the search cannot start
    kFinds,    // `count` entries (0 when nothing; exact only for a plain search)
  } outcome = Outcome::kUnknown;
  std::size_t count = 0;
};

Foretold Foretell(const ListingSearch& search, const DirectoryNames& names) {
  if (!search.judged) return {};
  const DirectoryNames* searched = &names;
  if (!search.directory.empty()) {
    bool missing = false;
    searched = names.Subdirectory(search.directory, &missing);
    if (searched == nullptr) return {missing ? Foretold::Outcome::kFails : Foretold::Outcome::kUnknown, 0};
  }
  const std::size_t count = !search.star ? (searched->Has(search.prefix) ? 1 : 0)
                                         : searched->CountBeginningAndEnding(search.prefix, search.suffix);
  return {Foretold::Outcome::kFinds, count};
}

// How a format's GetFileList searches for a kind below the project path.
enum class ListingShape {
  kRow,        // the kind's row: lpszDir + (lpszName, or "*") + lpszExt
  kChain,      // so every row of the kind's chain of wNextKind links but the heads of groups
  kPattern,    // lpszDir + lpszName + lpszExt; without a name, the caller's pattern (or nothing)
               // + lpszExt
  kExtension,  // "*." + lpszExt without its leading dot
};

struct FormatListing {
  std::string_view format;
  ListingShape shape;
  bool (*lists_every_title)(SHORT kind);  // null: every kind's listing keeps every title it finds
};

constexpr FormatListing kFormatListings[] = {
    {"zaqm", ListingShape::kChain, nullptr},
    {"zaqr", ListingShape::kRow, nullptr},
    {"zaqe", ListingShape::kChain, dtesk::zaqe::ListsEveryTitle},
    {"zaqkyn", ListingShape::kPattern, nullptr},
    {"zaqkym", ListingShape::kPattern, nullptr},
    {"univ", ListingShape::kExtension, nullptr},
};

// The information files of the classified layouts, upper-cased: a directory holding one belongs to
// the layout's tree whatever the file holds.
struct InformationFiles {
  std::string_view format;
  std::string_view project;
  std::string_view sub_project;
};

constexpr InformationFiles kInformationFiles[] = {
    {"zaqr", "ZAQR.DAT", "ZAQ.DAT"},
    {"zaqe", "ZAQE.CNF", "HOBT.CNF"},
};

std::vector<std::string_view> InformationFilesOf(const Format& format) {
  for (const InformationFiles& files : kInformationFiles) {
    if (files.format == format.name) return {files.project, files.sub_project};
  }
  return {};
}

std::string Text(const char* text) { return text != nullptr ? text : ""; }

std::string RowPattern(const S_RawFileInf& row) {
  return Text(row.lpszDir) + (row.lpszName != nullptr ? row.lpszName : "*") + Text(row.lpszExt);
}

// The patterns, below the project path, that the listing of `kind` searches with `pattern` (or
// nothing) in the list, in order, upper-cased; `*counted`: whether the listing's count is the
// number of entries they find. Nothing when the shape of the format's listing is not known.
std::vector<std::string> SearchedPatterns(const Format& format, int kind, const char* pattern,
                                          bool* counted) {
  *counted = false;
  const auto known = std::find_if(std::begin(kFormatListings), std::end(kFormatListings),
                                  [&](const FormatListing& listing) { return listing.format == format.name; });
  if (known == std::end(kFormatListings) || kind < 0 || kind >= format.kind_count) return {};
  *counted = known->lists_every_title == nullptr || known->lists_every_title(static_cast<SHORT>(kind));
  const S_RawFileInf& row = format.kinds[kind];
  std::vector<std::string> patterns;
  switch (known->shape) {
    case ListingShape::kRow: patterns = {RowPattern(row)}; break;
    case ListingShape::kPattern:
      patterns = {row.lpszName != nullptr ? RowPattern(row) : Text(pattern) + Text(row.lpszExt)};
      break;
    case ListingShape::kExtension: {
      const std::string extension = Text(row.lpszExt);
      patterns = {"*." + (extension.starts_with('.') ? extension.substr(1) : extension)};
      break;
    }
    case ListingShape::kChain:
      for (int visited = 0; kind >= 0 && kind < format.kind_count && visited < format.kind_count; ++visited) {
        const S_RawFileInf& link = format.kinds[kind];
        if (link.lpszName != nullptr || link.wNextKind == 0) patterns.push_back(RowPattern(link));
        if (link.wNextKind == 0) break;
        kind = link.wNextKind;
      }
      break;
  }
  for (std::string& searched : patterns) searched = Upper(searched);
  return patterns;
}

// The searches of a kind's listing, each added once to `distinct` (by its pattern, in `indices`).
KindSearches KindSearchesOf(const Format& format, int kind, const char* pattern,
                            std::vector<ListingSearch>& distinct,
                            std::map<std::string, std::size_t, std::less<>>& indices) {
  KindSearches kind_searches;
  kind_searches.patterns = SearchedPatterns(format, kind, pattern, &kind_searches.counted);
  for (const std::string& searched : kind_searches.patterns) {
    const auto [index, added] = indices.emplace(searched, distinct.size());
    if (added) distinct.push_back(ParseSearch(searched));
    kind_searches.searches.push_back(index->second);
  }
  return kind_searches;
}

// What a listing tells before it is taken: either nothing (`known` false) or its count.
struct Prediction {
  bool known = false;
  std::size_t count = 0;
};

// What the distinct searches of a layout find in one directory, each worked out once.
class Foresight {
 public:
  Foresight(const std::vector<ListingSearch>& distinct, const DirectoryNames& names)
      : distinct_(distinct), names_(names), found_(distinct.size()), done_(distinct.size(), false) {}
  const ListingSearch& Search(std::size_t index) const { return distinct_[index]; }
  const Foretold& Found(std::size_t index) {
    if (!done_[index]) {
      found_[index] = Foretell(distinct_[index], names_);
      done_[index] = true;
    }
    return found_[index];
  }
  const DirectoryNames& Names() const { return names_; }

 private:
  const std::vector<ListingSearch>& distinct_;
  const DirectoryNames& names_;
  std::vector<Foretold> found_;
  std::vector<bool> done_;
};

// What the listing of a kind finds in the directory of `foresight`: the project path is that
// directory, or for a project named by `base`, that name in it. Known with a count where the
// names foretell the listing's count (`plain_length`: the length of the project directory's
// Windows path when it is plain, else 0), known with 0 where nothing can be found, else not known.
Prediction Predict(const KindSearches& kind_searches, Foresight& foresight, std::string_view base,
                   std::size_t plain_length) {
  if (kind_searches.patterns.empty()) return {};
  const std::string upper_base = Upper(base);
  bool foretold = plain_length > 0 && kind_searches.counted;
  bool may_find = false;
  std::size_t total = 0;
  for (std::size_t i = 0; i < kind_searches.patterns.size(); ++i) {
    ListingSearch based;
    if (!base.empty()) based = ParseSearch(upper_base + kind_searches.patterns[i]);
    const ListingSearch& search = base.empty() ? foresight.Search(kind_searches.searches[i]) : based;
    const Foretold found = base.empty() ? foresight.Found(kind_searches.searches[i])
                                        : Foretell(search, foresight.Names());
    // Well below the longest path, so that no search fails for its length.
    const std::size_t length = plain_length + 1 + upper_base.size() + kind_searches.patterns[i].size();
    foretold = foretold && search.plain && found.outcome != Foretold::Outcome::kUnknown && length < 240;
    // A search that cannot start ends the listing with a failure: it counts nothing.
    if (foretold && found.outcome == Foretold::Outcome::kFails) return {true, 0};
    if (found.outcome == Foretold::Outcome::kUnknown || found.count > 0) may_find = true;
    total += found.count;
  }
  if (foretold) return {true, total};
  return may_find ? Prediction{} : Prediction{true, 0};
}

// False only when the listing cannot find anything in the directory whose entries are `names`.
bool MayList(const KindSearches& kind_searches, const std::vector<ListingSearch>& distinct,
             const DirectoryNames& names) {
  if (kind_searches.patterns.empty()) return true;
  return std::any_of(kind_searches.searches.begin(), kind_searches.searches.end(), [&](std::size_t index) {
    const Foretold found = Foretell(distinct[index], names);
    return found.outcome == Foretold::Outcome::kUnknown || found.count > 0;
  });
}

// True when the names show an entry that the listing searches for: a listing that fails there
// has missed a file the directory holds.
bool NamesShow(const KindSearches& kind_searches, const std::vector<ListingSearch>& distinct,
               const DirectoryNames* names) {
  return names != nullptr &&
         std::any_of(kind_searches.searches.begin(), kind_searches.searches.end(), [&](std::size_t index) {
           const Foretold found = Foretell(distinct[index], *names);
           return found.outcome == Foretold::Outcome::kFinds && found.count > 0;
         });
}

// False only when the directory (a Windows path) lies below no "<root>\USR\": no classification
// can then find a project or sub-project there, nor read an information file. A path that is not
// ASCII is not judged (a trail byte may equal '\\').
bool MayBeInTree(const CString& directory, std::string_view root) {
  const std::string_view path(directory.GetString(), static_cast<std::size_t>(directory.GetLength()));
  for (char c : path) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  std::vector<std::string> components;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    std::string component = Upper(path.substr(start, end - start));
    while (!component.empty() && (component.back() == '.' || component.back() == ' ')) component.pop_back();
    components.push_back(std::move(component));
    start = end + 1;
  }
  for (std::size_t i = 0; i + 2 < components.size(); ++i) {
    if (components[i] == root && components[i + 1] == "USR") return true;
  }
  return false;
}

bool Exists(const CString& path) { return crt::_access(path, 0) == 0; }

// Whether the directory holds one of `files` (any entry of the name, readable or not); asked of
// the file layer when its entries could not be read.
bool HoldsAnyOf(const std::vector<std::string_view>& files, const CString& directory,
                const DirectoryNames* names) {
  return std::any_of(files.begin(), files.end(), [&](std::string_view file) {
    return names != nullptr ? names->Has(file) : Exists(WithSeparator(directory) + CString(std::string(file)));
  });
}

// The kind of the cabinet files: the row with the extension ".cab".
int CabinetKind(const Format& format) {
  for (int kind = 0; kind < format.kind_count; ++kind) {
    if (format.ValidKind(kind) && CString(format.kinds[kind].lpszExt).CompareNoCase(".cab") == 0) return kind;
  }
  return -1;
}

}  // namespace

bool IsPlainWindowsPath(const CString& directory) {
  const std::string_view path(directory.GetString(), static_cast<std::size_t>(directory.GetLength()));
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return false;
  // Every character after the root is a plain ASCII byte or '\\' (anything else refuses the path),
  // so each byte is a whole character and `previous` is the character before `c`.
  char previous = '\\';
  for (std::size_t i = 3; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '\\' ? previous == '.' || previous == '\\' : !IsPlainChar(c)) return false;
    previous = c;
  }
  return (path[0] >= 'A' && path[0] <= 'Z') && previous != '.' && !dtesk::platform::EndsWithBackslash(path);
}

DirectoryNames::DirectoryNames(std::string posix_directory, bool through_link)
    : directory_(std::move(posix_directory)), through_link_(through_link) {
  // The listing that name resolution keeps serves the handlers' lookups in the directory later on:
  // taken from there, the directory is read once. Where it cannot be taken, the directory is read
  // here, keeping what could be read of it.
  complete_ = dtesk::platform::ListPosixDirectory(directory_, through_link_,
                                                  [&](std::string_view name, unsigned char type) {
                                                    names_.push_back({Upper(name), std::string(name), type, false, false});
                                                  }) == 0;
  if (!complete_) {
    names_.clear();
    ReadFromDisk();
  }
  for (Name& name : names_) {
    name.is_directory = name.type == DT_DIR;
    name.is_link = name.type == DT_LNK;
    if (name.type == DT_UNKNOWN) {
      struct stat st {};
      name.is_link = lstat(ChildPath(name.spelling).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    if (name.type == DT_UNKNOWN || name.is_link) {
      struct stat st {};
      name.is_directory = stat(ChildPath(name.spelling).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
  }
}

void DirectoryNames::ReadFromDisk() {
  const int fd = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  alignas(dirent64) char buffer[32768];
  complete_ = true;
  for (;;) {
    const ssize_t got = getdents64(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      complete_ = false;
      break;
    }
    for (ssize_t offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
      offset += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      names_.push_back({Upper(name), std::string(name), entry->d_type, false, false});
    }
  }
  close(fd);
}

DirectoryNames::~DirectoryNames() = default;

bool DirectoryNames::Has(std::string_view upper) const {
  return std::any_of(names_.begin(), names_.end(), [&](const Name& name) { return name.upper == upper; });
}

bool DirectoryNames::AnyEndsWith(std::string_view upper) const {
  return std::any_of(names_.begin(), names_.end(),
                     [&](const Name& name) { return std::string_view(name.upper).ends_with(upper); });
}

std::size_t DirectoryNames::CountBeginningAndEnding(std::string_view prefix, std::string_view suffix) const {
  return std::count_if(names_.begin(), names_.end(), [&](const Name& name) {
    const std::string_view upper = name.upper;
    return upper.size() >= prefix.size() + suffix.size() && upper.starts_with(prefix) &&
           upper.ends_with(suffix);
  });
}

std::string DirectoryNames::ChildPath(const std::string& spelling) const {
  return directory_ == "/" ? "/" + spelling : directory_ + "/" + spelling;
}

const DirectoryNames* DirectoryNames::Subdirectory(std::string_view relative, bool* missing) const {
  *missing = false;
  const std::size_t separator = relative.find('\\');
  const std::string_view first = relative.substr(0, separator);
  const std::string_view rest = separator == std::string_view::npos ? std::string_view() : relative.substr(separator + 1);
  const Name* found = nullptr;
  for (const Name& name : names_) {
    if (name.upper != first) continue;
    if (found != nullptr) return nullptr;  // two spellings: left to the handler
    found = &name;
  }
  if (found == nullptr || !found->is_directory) {
    *missing = true;
    return nullptr;
  }
  auto cached = subdirectories_.find(found->spelling);
  if (cached == subdirectories_.end()) {
    cached = subdirectories_
                 .emplace(found->spelling, std::make_unique<DirectoryNames>(ChildPath(found->spelling),
                                                                           through_link_ || found->is_link))
                 .first;
  }
  if (!cached->second->Complete()) return nullptr;
  return rest.empty() ? cached->second.get() : cached->second->Subdirectory(rest, missing);
}

std::vector<std::string> DirectoryNames::SubdirectoriesToWalk() const {
  std::vector<std::string> spellings;
  for (const Name& name : names_) {
    if (name.is_directory && !name.is_link) spellings.push_back(name.spelling);
  }
  std::sort(spellings.begin(), spellings.end());
  return spellings;
}

std::unique_ptr<DirectoryNames> DirectoryNames::TakeSubdirectory(const std::string& spelling) {
  const auto cached = subdirectories_.find(spelling);
  if (cached == subdirectories_.end()) return std::make_unique<DirectoryNames>(ChildPath(spelling), through_link_);
  std::unique_ptr<DirectoryNames> taken = std::move(cached->second);
  subdirectories_.erase(cached);
  return taken;
}

LayoutScanner::LayoutScanner(GCDataTeskerManager& manager) {
  for (const Format& format : AllFormats()) {
    Layout layout{&format, format.create(), InformationFilesOf(format), format.project_file_kinds(), {}, {}, {}, {}};
    layout.handler->SetTeskManagerAddr(&manager);
    if (format.make_read_only != nullptr) format.make_read_only(*layout.handler);
    std::map<std::string, std::size_t, std::less<>> indices;
    for (int kind = 0; kind < format.kind_count; ++kind) {
      if (format.ValidKind(kind)) layout.valid_kinds.push_back(static_cast<short>(kind));
      layout.searches.push_back(KindSearchesOf(format, kind, nullptr, layout.distinct, indices));
      layout.searches_with_star.push_back(KindSearchesOf(format, kind, "*", layout.distinct, indices));
    }
    layouts_.push_back(std::move(layout));
  }
}

LayoutScanner::~LayoutScanner() = default;

const KindSearches& LayoutScanner::Layout::Searches(short kind, const char* pattern) const {
  return (pattern == nullptr ? searches : searches_with_star)[static_cast<std::size_t>(kind)];
}

// With the names of the directory at the project path (or, for a project named by `base`, of the
// directory holding it), the kinds whose listing the names foretell are not listed. `pattern`:
// null, or "*", which goes into the list first (the layouts that name projects by base name read
// it).
LayoutScanner::Counts LayoutScanner::CountFiles(Layout& layout, const CString& project_path,
                                                const char* pattern, const DirectoryNames* names,
                                                std::string_view base, Counts known) {
  Counts counts;
  const CString directory = project_path.Left(project_path.ReverseFind('\\'));
  const std::size_t plain_length =
      names != nullptr && IsPlainWindowsPath(directory) ? static_cast<std::size_t>(directory.GetLength()) : 0;
  std::optional<Foresight> foresight;
  if (names != nullptr) foresight.emplace(layout.distinct, *names);
  for (short kind : layout.valid_kinds) {
    if (const auto found = known.find(kind); found != known.end()) {
      counts.insert(*found);
      continue;
    }
    if (foresight) {
      const Prediction predicted = Predict(layout.Searches(kind, pattern), *foresight, base, plain_length);
      if (predicted.known) {
        if (predicted.count > 0) counts[kind] = predicted.count;
        continue;
      }
    }
    CStringArray list;
    if (pattern != nullptr) list.Add(pattern);
    CString path = project_path;
    if (layout.handler->GetFileList(&list, kind, &path) && list.GetSize() > 0) {
      counts[kind] = static_cast<std::size_t>(list.GetSize());
    }
  }
  layout.handler->ResetError();
  return counts;
}

void LayoutScanner::ScanDirectory(const CString& directory, const DirectoryNames* names,
                                  std::vector<ScanEntry>& entries) {
  for (Layout& layout : layouts_) {
    switch (layout.format->scan_rule) {
      case ScanRule::kClassification: ByClassification(layout, directory, names, entries); break;
      case ScanRule::kBaseNames: ByBaseNames(layout, directory, names, entries); break;
      case ScanRule::kProjectDatabase:
      case ScanRule::kCabinets: ByRule(layout, directory, names, entries); break;
    }
  }
}

// A project or sub-project by the exact classification. Where that finds none but recorded a
// failure (an unreadable or malformed information file), or where the directory holds an
// information file all the same (empty, cut short, naming an unknown CPU), the directory is
// reported with the lenient classification and the failure: with an information file always,
// without one when the lenient classification places it at a project level.
void LayoutScanner::ByClassification(Layout& layout, const CString& directory,
                                     const DirectoryNames* names, std::vector<ScanEntry>& entries) {
  const bool in_tree = layout.format->tree_root.empty() || MayBeInTree(directory, layout.format->tree_root);
  if (!in_tree && !HoldsAnyOf(layout.information_files, directory, names)) return;
  Attributes exact = Classify(*layout.handler, directory, Classification::kExact, CanEnter(directory, names));
  const LONG exact_path_kind = exact.entry.path_kind;
  ScanEntry found;
  if (exact.answer && IsProjectOrSubProject(exact_path_kind)) {
    found = std::move(exact.entry);
  } else {
    const bool marked = !in_tree || HoldsAnyOf(layout.information_files, directory, names);
    if (!marked && exact.entry.error.is_null()) return;
    Attributes lenient = Classify(*layout.handler, directory, Classification::kLenient);
    if (!marked && (!lenient.answer || !IsAtProjectLevel(lenient.entry.path_kind))) return;
    found = std::move(lenient.entry);
    if (!exact.entry.error.is_null()) found.error = std::move(exact.entry.error);
  }
  found.exact_path_kind = exact_path_kind;
  found.format = layout.format;
  found.files = CountFiles(layout, WithSeparator(directory), nullptr, names);
  entries.push_back(std::move(found));
}

// A folder holding files of the project kinds, with what the handler's classification says of it,
// then each project in it: one per base name of those files, classified through its first file;
// every one is reported whatever its classification answers or records. A listing that fails over
// project files the names show reports the folder with what it recorded. A directory where the
// listings find no such file cannot hold a project, so it is not classified at all.
void LayoutScanner::ByBaseNames(Layout& layout, const CString& directory,
                                const DirectoryNames* names, std::vector<ScanEntry>& entries) {
  VEZTeskRawFileHandler& handler = *layout.handler;
  const Format& format = *layout.format;
  std::map<CString, CString> first_file;  // base name -> the extension it was first listed with
  Counts listed;  // of the project kinds, as the folder's count would list them again
  Json missed;    // what a listing that failed over project files the names show recorded
  bool missed_files = false;
  for (short kind : layout.project_file_kinds) {
    if (names != nullptr && !MayList(layout.Searches(kind, "*"), layout.distinct, *names)) continue;
    CStringArray list;
    list.Add("*");
    CString path = WithSeparator(directory);
    if (!handler.GetFileList(&list, kind, &path)) {
      if (!missed_files && NamesShow(layout.Searches(kind, "*"), layout.distinct, names)) {
        missed_files = true;
        missed = DescribeErrorState(handler);
      }
      continue;
    }
    if (list.GetSize() > 0) listed[kind] = static_cast<std::size_t>(list.GetSize());
    for (int i = 0; i < static_cast<int>(list.GetSize()); ++i) {
      first_file.emplace(list[i], format.kinds[kind].lpszExt);
    }
  }
  handler.ResetError();
  if (first_file.empty() && !missed_files) return;

  Attributes folder = Classify(handler, directory, Classification::kExact, CanEnter(directory, names));
  folder.entry.exact_path_kind = folder.entry.path_kind;
  if (folder.entry.error.is_null()) folder.entry.error = std::move(missed);
  folder.entry.format = &format;
  folder.entry.files = CountFiles(layout, WithSeparator(directory), "*", names, {}, std::move(listed));
  entries.push_back(std::move(folder.entry));

  for (const auto& [base, extension] : first_file) {
    const CString base_path = WithSeparator(directory) + base;
    Attributes project = Classify(handler, base_path + extension, Classification::kExactInPlace);
    project.entry.exact_path_kind = project.entry.path_kind;
    project.entry.format = &format;
    project.entry.path = base_path;
    const std::string base_name(base.GetString(), static_cast<std::size_t>(base.GetLength()));
    project.entry.files = CountFiles(layout, base_path, nullptr, names, base_name);
    entries.push_back(std::move(project.entry));
  }
  handler.ResetError();
}

// The layouts without a classification: a ZAQM project is a directory holding its project
// database or its program tree; a UNIV directory is one holding cabinet files, reported with what
// the listing recorded where it failed over cabinet files the names show.
void LayoutScanner::ByRule(Layout& layout, const CString& directory, const DirectoryNames* names,
                           std::vector<ScanEntry>& entries) {
  const Format& format = *layout.format;
  const CString project_path = WithSeparator(directory);
  bool matches = false;
  Counts listed;
  Json error;  // what a listing that failed over cabinet files the names show recorded
  if (format.scan_rule == ScanRule::kProjectDatabase) {
    // A name just listed exists; "Resource\\Pou\\Body" is looked up by the file layer.
    const bool listed_database = names != nullptr && names->Has("PROJECTDB.MDB");
    const bool candidate = names == nullptr || listed_database || names->Has("RESOURCE");
    matches = candidate && (listed_database || Exists(project_path + "ProjectDB.mdb") ||
                            Exists(project_path + "Resource\\Pou\\Body"));
  } else {
    const int cabinets = CabinetKind(format);
    if (cabinets < 0) return;
    const KindSearches& searches = layout.Searches(static_cast<short>(cabinets), nullptr);
    CStringArray list;
    CString path = project_path;
    if (names == nullptr || MayList(searches, layout.distinct, *names)) {
      if (layout.handler->GetFileList(&list, static_cast<short>(cabinets), &path)) {
        matches = list.GetSize() > 0;
        if (matches) listed[cabinets] = static_cast<std::size_t>(list.GetSize());
      } else if (NamesShow(searches, layout.distinct, names)) {
        matches = true;
        error = DescribeErrorState(*layout.handler);
      }
    }
    layout.handler->ResetError();
  }
  if (!matches) return;
  ScanEntry entry;
  entry.format = &format;
  entry.path = directory;
  entry.path_kind = 3;
  entry.project_name = LeafName(directory);
  entry.by_rule = true;
  entry.error = std::move(error);
  entry.files = CountFiles(layout, project_path, nullptr, names, {}, std::move(listed));
  entries.push_back(std::move(entry));
}

}  // namespace dtesk::cli
