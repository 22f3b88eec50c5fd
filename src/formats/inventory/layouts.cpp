#include "formats/inventory/layouts.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>

#include "dtesk/manager.h"
#include "dtesk/path_kinds.h"
#include "dtesk/separators.h"
#include "formats/common/information_files.h"
#include "platform/fs/crt.h"
#include "platform/fs/native_listing.h"

namespace dtesk::inventory {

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

// `entered`: the path is a directory that the process may enter. GetProjectAttr enters the
// directory, classifies it as GetProjectAttrRoughly does with strict 1 and goes back; where
// entering cannot fail, the classification alone answers the same, without the two changes of the
// process's current directory.
Attributes Classify(VEZTeskRawFileHandler& handler, const CString& path, Classification how,
                    bool entered = false) {
  if (how == Classification::kExact && entered) how = Classification::kExactInPlace;
  // GetProjectAttr makes the directory the process's current one while it looks: the threads of
  // a walk take turns at it.
  static std::mutex currentDirectory;
  std::unique_lock<std::mutex> turn;
  if (how == Classification::kExact) turn = std::unique_lock(currentDirectory);
  Attributes result;
  ScanEntry& e = result.entry;
  CString examined = path;
  CString leaf;
  handler.ResetError();
  // The scan reports no times: the handlers then read no status of the directory.
  result.answer = how == Classification::kExact
                      ? handler.GetProjectAttr(&examined, &e.pathKind, nullptr, &leaf, &e.cpuType,
                                               &e.cpuName, &e.projectName, &e.subProjectName,
                                               &e.projectTitle, &e.subProjectTitle, &e.extraText)
                      : handler.GetProjectAttrRoughly(
                            &examined, &e.pathKind, nullptr, &leaf, &e.cpuType, &e.cpuName,
                            &e.projectName, &e.subProjectName, &e.projectTitle, &e.subProjectTitle,
                            how == Classification::kLenient ? 0 : 1, &e.extraText);
  e.path = path;
  e.error = RecordedErrorOf(handler);
  return result;
}

bool IsProjectOrSubProject(LONG pathKind) {
  return pathKind == attributes::kSubProject || pathKind == attributes::kProject;
}
bool IsAtProjectLevel(LONG pathKind) {
  return IsProjectOrSubProject(pathKind) || pathKind == attributes::kInvalidSubProject ||
         pathKind == attributes::kInvalidProject;
}

CString WithSeparator(const CString& directory) { return directory + "\\"; }

// The index of the last separator of `path`, or -1.
int LastSeparatorIndex(const CString& path) {
  const std::size_t separator = dtesk::platform::LastBackslash(path.View());
  return separator == dtesk::platform::kNoSeparator ? -1 : static_cast<int>(separator);
}

CString LeafName(const CString& directory) {
  const int separator = LastSeparatorIndex(directory);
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
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// True when `text` with its ASCII letters upper-cased is `upper`.
bool UpperEquals(std::string_view text, std::string_view upper) {
  return std::equal(text.begin(), text.end(), upper.begin(), upper.end(), [](char c, char u) {
    return (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) == u;
  });
}

bool EndsInDotOrSpace(std::string_view name) { return name.back() == '.' || name.back() == ' '; }

// The characters of a path whose searches the listing foretells exactly: a Windows path of them
// resolves, and a name of them matches, as the names on disk say.
constexpr std::array<bool, 256> kPlainChars = [] {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c) {
    plain[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
  }
  return plain;
}();
bool IsPlainChar(char c) { return kPlainChars[static_cast<unsigned char>(c)]; }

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
  if (name.empty() || EndsInDotOrSpace(name) || name.find('?') != std::string_view::npos)
    return search;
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

// What `search`, of the directory `searched` or a subdirectory of it, finds there.
Foretold CountIn(const ListingSearch& search, const DirectoryNames& searched) {
  const std::size_t count = !search.star
                                ? (searched.Has(search.prefix) ? 1 : 0)
                                : searched.CountBeginningAndEnding(search.prefix, search.suffix);
  return {Foretold::Outcome::kFinds, count};
}

// What the subdirectory a search starts in tells when its entries are not at hand.
Foretold WithoutEntries(bool missing) {
  return {missing ? Foretold::Outcome::kFails : Foretold::Outcome::kUnknown, 0};
}

std::string Text(const char* text) { return text != nullptr ? text : ""; }

// The patterns, below the project path, that the listing of `kind` searches with `pattern` (or
// nothing) in the list, in order, upper-cased; `*counted`: whether the listing's count is the
// number of entries they find. Nothing when the shape of the format's listing is not known.
std::vector<std::string> SearchedPatterns(const FormatDescriptor& format, int kind,
                                          const char* pattern, bool* counted) {
  *counted = false;
  const int kindCount = static_cast<int>(format.kindCount);
  if (kind < 0 || kind >= kindCount) return {};
  *counted = format.listsEveryTitle == nullptr || format.listsEveryTitle(static_cast<SHORT>(kind));
  const S_RawFileInf& row = format.kinds[kind];
  std::vector<std::string> patterns;
  switch (format.listingShape) {
    case ListingShape::kRow:
      patterns = {engine::RowSearchPattern(row)};
      break;
    case ListingShape::kPattern:
      patterns = {row.lpszName != nullptr ? engine::RowSearchPattern(row)
                                          : Text(pattern) + Text(row.lpszExt)};
      break;
    case ListingShape::kExtension: {
      const std::string extension = Text(row.lpszExt);
      patterns = {"*." + (extension.starts_with('.') ? extension.substr(1) : extension)};
      break;
    }
    case ListingShape::kChain:
      for (const S_RawFileInf* link : engine::ListedRows({format.kinds, format.kindCount}, kind)) {
        patterns.push_back(engine::RowSearchPattern(*link));
      }
      break;
  }
  for (std::string& searched : patterns) searched = Upper(searched);
  return patterns;
}

// The searches of a kind's listing, each added once to `distinct` (by its pattern, in `indices`).
KindSearches KindSearchesOf(const FormatDescriptor& format, int kind, const char* pattern,
                            std::vector<ListingSearch>& distinct,
                            std::map<std::string, std::size_t, std::less<>>& indices) {
  KindSearches kindSearches;
  kindSearches.patterns = SearchedPatterns(format, kind, pattern, &kindSearches.counted);
  for (const std::string& searched : kindSearches.patterns) {
    const auto [index, added] = indices.emplace(searched, distinct.size());
    if (added) distinct.push_back(ParseSearch(searched));
    kindSearches.searches.push_back(index->second);
  }
  return kindSearches;
}

// What a listing tells before it is taken: either nothing (`known` false) or its count.
struct Prediction {
  bool known = false;
  std::size_t count = 0;
};

}  // namespace

// What the distinct searches of a layout find in the directory it looks at, each worked out once
// when first asked for, and the subdirectories they start in, each looked up once. One lives with
// each layout, so that looking at the next directory allocates nothing anew.
class Foresight {
 public:
  // Looks at the directory whose entries are `names` with the layout's searches `distinct`;
  // `plainLength`: the length of the directory's Windows path when it is plain, else 0.
  void LookAt(const std::vector<ListingSearch>& distinct, const DirectoryNames& names,
              std::size_t plainLength) {
    distinct_ = &distinct;
    names_ = &names;
    plainLength_ = plainLength;
    asked_ = false;
    below_.clear();
  }
  const ListingSearch& Search(std::size_t index) const { return (*distinct_)[index]; }
  const Foretold& Found(std::size_t index) {
    if (!asked_) {
      found_.assign(distinct_->size(), std::nullopt);
      asked_ = true;
    }
    std::optional<Foretold>& found = found_[index];
    if (!found) found = Foretell((*distinct_)[index], true);
    return *found;
  }
  // What `search` finds; `lasting`: the search is one of the layout's, so the subdirectory it
  // starts in is kept for the others.
  Foretold Foretell(const ListingSearch& search, bool lasting = false) {
    if (!search.judged) return {};
    if (search.directory.empty()) return CountIn(search, *names_);
    bool missing = false;
    const DirectoryNames* below = lasting ? Subdirectory(search.directory, &missing)
                                          : names_->Subdirectory(search.directory, &missing);
    return below != nullptr ? CountIn(search, *below) : WithoutEntries(missing);
  }
  const DirectoryNames& Names() const { return *names_; }
  std::size_t PlainLength() const { return plainLength_; }

 private:
  // A subdirectory that searches start in, as DirectoryNames::Subdirectory answered.
  struct Below {
    std::string_view directory;  // a search's, in distinct_
    const DirectoryNames* names;
    bool missing;
  };

  const DirectoryNames* Subdirectory(std::string_view directory, bool* missing) {
    for (const Below& below : below_) {
      if (below.directory == directory) {
        *missing = below.missing;
        return below.names;
      }
    }
    const DirectoryNames* names = names_->Subdirectory(directory, missing);
    below_.push_back({directory, names, *missing});
    return names;
  }

  const std::vector<ListingSearch>* distinct_ = nullptr;
  const DirectoryNames* names_ = nullptr;
  std::size_t plainLength_ = 0;
  bool asked_ = false;                          // found_ is of this directory
  std::vector<std::optional<Foretold>> found_;  // by index in distinct_
  std::vector<Below> below_;                    // a layout's searches start in a few of them
};

namespace {

// What the listing of a kind finds in the directory of `foresight`: the project path is that
// directory, or for a project named by a base name, that name in it (`upperBase`: the name
// upper-cased, empty for none). Known with a count where the names foretell the listing's count
// (`plainLength`: the length of the project directory's Windows path when it is plain, else 0),
// known with 0 where nothing can be found, else not known.
Prediction Predict(const KindSearches& kindSearches, Foresight& foresight,
                   std::string_view upperBase, std::size_t plainLength) {
  if (kindSearches.patterns.empty()) return {};
  bool foretold = plainLength > 0 && kindSearches.counted;
  bool mayFind = false;
  std::size_t total = 0;
  for (std::size_t i = 0; i < kindSearches.patterns.size(); ++i) {
    const std::string& pattern = kindSearches.patterns[i];
    Foretold found;
    bool plain = false;
    if (upperBase.empty()) {
      found = foresight.Found(kindSearches.searches[i]);
      plain = foresight.Search(kindSearches.searches[i]).plain;
    } else {
      std::string named(upperBase);
      named += pattern;
      const ListingSearch based = ParseSearch(named);
      found = foresight.Foretell(based);
      plain = based.plain;
    }
    // Well below the longest path, so that no search fails for its length.
    const std::size_t length = plainLength + 1 + upperBase.size() + pattern.size();
    foretold = foretold && plain && found.outcome != Foretold::Outcome::kUnknown && length < 240;
    // A search that cannot start ends the listing with a failure: it counts nothing.
    if (foretold && found.outcome == Foretold::Outcome::kFails) return {true, 0};
    if (found.outcome == Foretold::Outcome::kUnknown || found.count > 0) mayFind = true;
    total += found.count;
  }
  if (foretold) return {true, total};
  return mayFind ? Prediction{} : Prediction{true, 0};
}

// False only when the listing cannot find anything in the directory of `foresight`.
bool MayList(const KindSearches& kindSearches, Foresight& foresight) {
  if (kindSearches.patterns.empty()) return true;
  return std::any_of(kindSearches.searches.begin(), kindSearches.searches.end(),
                     [&](std::size_t index) {
                       const Foretold& found = foresight.Found(index);
                       return found.outcome == Foretold::Outcome::kUnknown || found.count > 0;
                     });
}

// True when the names show an entry that the listing searches for: a listing that fails there
// has missed a file the directory holds. `foresight`: null when the names could not be read.
bool NamesShow(const KindSearches& kindSearches, Foresight* foresight) {
  return foresight != nullptr && std::any_of(kindSearches.searches.begin(),
                                             kindSearches.searches.end(), [&](std::size_t index) {
                                               const Foretold& found = foresight->Found(index);
                                               return found.outcome == Foretold::Outcome::kFinds &&
                                                      found.count > 0;
                                             });
}

// The directory's entries, or null when they could not be read.
const DirectoryNames* NamesOf(const Foresight* foresight) {
  return foresight != nullptr ? &foresight->Names() : nullptr;
}

// True when the directory looked at, of a plain Windows path, is one the process may make its
// current directory.
bool CanEnter(const Foresight* foresight) {
  return foresight != nullptr && foresight->PlainLength() > 0 &&
         dtesk::platform::CanEnterNativeDirectory(foresight->Names().Path());
}

// False only when the directory (a Windows path) is neither the first nor the second level below a
// "<tree root>\<user directory>\" of the format. The classifications reach a project level only
// through those two names, one step at a time, so no classification can find a project or
// sub-project anywhere else, exact or lenient, whatever the information files on the way say. A
// path that is not ASCII is not judged (a trail byte may equal '\\'), nor one with a name of dots
// and spaces only, which making the path full may drop.
bool MayBeAtProjectLevel(const CString& directory, const FormatDescriptor& format) {
  const std::string_view path = directory.View();
  if (!IsAscii(path)) return true;
  // The last four names of the path (those a project level can lie below), by their position.
  std::array<std::string_view, 4> last;
  std::size_t count = 0;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    std::string_view component = path.substr(start, end - start);
    while (!component.empty() && (component.back() == '.' || component.back() == ' '))
      component.remove_suffix(1);
    if (component.empty()) return true;
    last[count++ % last.size()] = component;
    start = end + 1;
  }
  // The tree root's name at `root`, the user directory's after it, the directory one or two below.
  for (std::size_t below = 1; below <= 2; ++below) {
    if (count < below + 2) break;
    const std::size_t root = count - below - 2;
    if (UpperEquals(last[root % last.size()], format.treeRoot) &&
        UpperEquals(last[(root + 1) % last.size()], format.userDirectory)) {
      return true;
    }
  }
  return false;
}

bool Exists(const CString& path) { return crt::_access(path, 0) == 0; }

// Whether the directory holds one of `files` (any entry of the name, readable or not); asked of
// the file layer when its entries could not be read.
bool HoldsAnyOf(const std::vector<std::string_view>& files, const CString& directory,
                const DirectoryNames* names) {
  return std::any_of(files.begin(), files.end(), [&](std::string_view file) {
    return names != nullptr ? names->Has(file)
                            : Exists(WithSeparator(directory) + CString(std::string(file)));
  });
}

}  // namespace

bool IsPlainWindowsPath(const CString& directory) {
  const std::string_view path(directory.GetString(),
                              static_cast<std::size_t>(directory.GetLength()));
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return false;
  // Every character after the root is a plain ASCII byte or '\\' (anything else refuses the path),
  // so each byte is a whole character and `previous` is the character before `c`.
  char previous = '\\';
  for (std::size_t i = 3; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '\\' ? previous == '.' || previous == '\\' : !IsPlainChar(c)) return false;
    previous = c;
  }
  return (path[0] >= 'A' && path[0] <= 'Z') && previous != '.' &&
         !dtesk::platform::EndsWithBackslash(path);
}

DirectoryNames::DirectoryNames(std::string nativeDirectory, bool throughLink)
    : directory_(std::move(nativeDirectory)), throughLink_(throughLink) {
  std::vector<dtesk::platform::NativeEntry> entries;
  complete_ = dtesk::platform::ListNativeDirectory(directory_, throughLink_, entries);
  names_.reserve(entries.size());
  for (dtesk::platform::NativeEntry& entry : entries) {
    names_.push_back({Upper(entry.name), std::move(entry.name), entry.isDirectory, entry.isLink});
    lastBytes_ |= LastByteBit(names_.back().upper);
  }
}

DirectoryNames::~DirectoryNames() = default;

namespace {

// Whether `text` holds `part` at `at`, compared byte by byte: the names and their parts tested
// here are a few bytes long, and most differ at once.
bool HoldsAt(std::string_view text, std::size_t at, std::string_view part) {
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (text[at + i] != part[i]) return false;
  }
  return true;
}

}  // namespace

std::uint64_t DirectoryNames::LastByteBit(std::string_view name) {
  return name.empty() ? 0 : std::uint64_t{1} << (static_cast<unsigned char>(name.back()) % 64);
}

bool DirectoryNames::Has(std::string_view upper) const {
  if ((lastBytes_ & LastByteBit(upper)) == 0) return false;
  return std::any_of(names_.begin(), names_.end(), [&](const Name& name) {
    return name.upper.size() == upper.size() && HoldsAt(name.upper, 0, upper);
  });
}

bool DirectoryNames::AnyEndsWith(std::string_view upper) const {
  return std::any_of(names_.begin(), names_.end(), [&](const Name& name) {
    return std::string_view(name.upper).ends_with(upper);
  });
}

std::size_t DirectoryNames::CountBeginningAndEnding(std::string_view prefix,
                                                    std::string_view suffix) const {
  if (!suffix.empty() && (lastBytes_ & LastByteBit(suffix)) == 0) return 0;
  return std::count_if(names_.begin(), names_.end(), [&](const Name& name) {
    const std::string_view upper = name.upper;
    return upper.size() >= prefix.size() + suffix.size() &&
           HoldsAt(upper, upper.size() - suffix.size(), suffix) && HoldsAt(upper, 0, prefix);
  });
}

std::string DirectoryNames::ChildPath(const std::string& spelling) const {
  return dtesk::platform::JoinNativePath(directory_, spelling);
}

const DirectoryNames* DirectoryNames::Subdirectory(std::string_view relative, bool* missing) const {
  *missing = false;
  const std::size_t separator = relative.find('\\');
  const std::string_view first = relative.substr(0, separator);
  const std::string_view rest =
      separator == std::string_view::npos ? std::string_view() : relative.substr(separator + 1);
  const Name* found = nullptr;
  for (const Name& name : names_) {
    if (name.upper != first) continue;
    if (found != nullptr) return nullptr;  // two spellings: left to the handler
    found = &name;
  }
  if (found == nullptr || !found->isDirectory) {
    *missing = true;
    return nullptr;
  }
  auto cached = subdirectories_.find(found->spelling);
  if (cached == subdirectories_.end()) {
    cached = subdirectories_
                 .emplace(found->spelling,
                          std::make_unique<DirectoryNames>(ChildPath(found->spelling),
                                                           throughLink_ || found->isLink))
                 .first;
  }
  if (!cached->second->Complete()) return nullptr;
  return rest.empty() ? cached->second.get() : cached->second->Subdirectory(rest, missing);
}

std::vector<std::string> DirectoryNames::SubdirectoriesToWalk() const {
  std::vector<std::string> spellings;
  for (const Name& name : names_) {
    if (name.isDirectory && !name.isLink) spellings.push_back(name.spelling);
  }
  std::sort(spellings.begin(), spellings.end());
  return spellings;
}

std::unique_ptr<DirectoryNames> DirectoryNames::TakeSubdirectory(const std::string& spelling) {
  const auto cached = subdirectories_.find(spelling);
  if (cached == subdirectories_.end())
    return std::make_unique<DirectoryNames>(ChildPath(spelling), throughLink_);
  std::unique_ptr<DirectoryNames> taken = std::move(cached->second);
  subdirectories_.erase(cached);
  return taken;
}

const std::vector<LayoutScanner::Searched>& LayoutScanner::SearchedByFormat() {
  static const std::vector<Searched> byFormat = [] {
    std::vector<Searched> all;
    for (const FormatDescriptor* described : AllFormats()) {
      const FormatDescriptor& format = *described;
      Searched& searched = all.emplace_back();
      for (std::string_view mark : format.projectMarks) {
        const std::size_t separator = mark.find('\\');
        searched.markNames.emplace_back(Upper(mark.substr(0, separator)),
                                        separator == std::string_view::npos);
      }
      std::map<std::string, std::size_t, std::less<>> indices;
      for (int kind = 0; kind < static_cast<int>(format.kindCount); ++kind) {
        if (format.ValidKind(kind)) searched.validKinds.push_back(static_cast<short>(kind));
        searched.searches.push_back(
            KindSearchesOf(format, kind, nullptr, searched.distinct, indices));
        searched.searchesWithStar.push_back(
            KindSearchesOf(format, kind, "*", searched.distinct, indices));
      }
    }
    return all;
  }();
  return byFormat;
}

LayoutScanner::LayoutScanner(GCDataTeskerManager* manager) {
  const std::vector<Searched>& searched = SearchedByFormat();
  const std::vector<const FormatDescriptor*>& formats = AllFormats();
  for (std::size_t i = 0; i < formats.size(); ++i) {
    const FormatDescriptor& format = *formats[i];
    Layout layout{&format, format.create(), &searched[i], std::make_unique<Foresight>()};
    layout.handler->SetTeskManagerAddr(manager);
    if (format.makeReadOnly != nullptr) format.makeReadOnly(*layout.handler);
    layouts_.push_back(std::move(layout));
  }
}

LayoutScanner::~LayoutScanner() = default;

const KindSearches& LayoutScanner::Layout::Searches(short kind, const char* pattern) const {
  return (pattern == nullptr ? searched->searches
                             : searched->searchesWithStar)[static_cast<std::size_t>(kind)];
}

// With the names of the directory at the project path (or, for a project named by `base`, of the
// directory holding it), the kinds whose listing the names foretell are not listed. `pattern`:
// null, or "*", which goes into the list first (the layouts that name projects by base name read
// it).
LayoutScanner::Counts LayoutScanner::CountFiles(Layout& layout, const CString& projectPath,
                                                const char* pattern, Foresight* foresight,
                                                std::string_view base, Counts known) {
  Counts counts;
  const std::size_t plainLength = foresight != nullptr ? foresight->PlainLength() : 0;
  const std::string upperBase = foresight != nullptr ? Upper(base) : std::string();
  for (short kind : layout.searched->validKinds) {
    if (const auto found = known.find(kind); found != known.end()) {
      counts.insert(*found);
      continue;
    }
    if (foresight != nullptr) {
      const Prediction predicted =
          Predict(layout.Searches(kind, pattern), *foresight, upperBase, plainLength);
      if (predicted.known) {
        if (predicted.count > 0) counts[kind] = predicted.count;
        continue;
      }
    }
    CStringArray list;
    if (pattern != nullptr) list.Add(pattern);
    CString path = projectPath;
    if (layout.handler->GetFileList(&list, kind, &path) && list.GetSize() > 0) {
      counts[kind] = static_cast<std::size_t>(list.GetSize());
    }
  }
  layout.handler->ResetError();
  return counts;
}

void LayoutScanner::ScanDirectory(const CString& directory, const DirectoryNames* names,
                                  std::vector<ScanEntry>& entries) {
  // The classifications of one directory read each information file once between them.
  const common::InformationFilesReadOnce readOnce;
  const CString projectPath = WithSeparator(directory);
  const std::size_t plainLength = names != nullptr && IsPlainWindowsPath(directory)
                                      ? static_cast<std::size_t>(directory.GetLength())
                                      : 0;
  for (Layout& layout : layouts_) {
    Foresight* looks = nullptr;
    if (names != nullptr) {
      looks = layout.foresight.get();
      looks->LookAt(layout.searched->distinct, *names, plainLength);
    }
    switch (layout.format->layoutRule) {
      case LayoutRule::kClassification:
        ByClassification(layout, directory, projectPath, looks, entries);
        break;
      case LayoutRule::kBaseNames:
        ByBaseNames(layout, directory, projectPath, looks, entries);
        break;
      case LayoutRule::kProjectDatabase:
      case LayoutRule::kCabinets:
        ByRule(layout, directory, projectPath, looks, entries);
        break;
    }
  }
}

// A project or sub-project by the exact classification. Where that finds none but recorded a
// failure (an unreadable or malformed information file), or where the directory holds an
// information file all the same (empty, cut short, naming an unknown CPU), the directory is
// reported with the lenient classification and the failure: with an information file always,
// without one when the lenient classification places it at a project level.
void LayoutScanner::ByClassification(Layout& layout, const CString& directory,
                                     const CString& projectPath, Foresight* foresight,
                                     std::vector<ScanEntry>& entries) {
  const DirectoryNames* names = NamesOf(foresight);
  const bool mayBeProject =
      layout.format->treeRoot.empty() || MayBeAtProjectLevel(directory, *layout.format);
  if (!mayBeProject && !HoldsAnyOf(layout.format->informationFiles, directory, names)) return;
  Attributes exact =
      Classify(*layout.handler, directory, Classification::kExact, CanEnter(foresight));
  const LONG exactPathKind = exact.entry.pathKind;
  ScanEntry found;
  if (exact.answer && IsProjectOrSubProject(exactPathKind)) {
    found = std::move(exact.entry);
  } else {
    const bool marked =
        !mayBeProject || HoldsAnyOf(layout.format->informationFiles, directory, names);
    if (!marked && !exact.entry.error) return;
    Attributes lenient = Classify(*layout.handler, directory, Classification::kLenient);
    if (!marked && (!lenient.answer || !IsAtProjectLevel(lenient.entry.pathKind))) return;
    found = std::move(lenient.entry);
    if (exact.entry.error) found.error = std::move(exact.entry.error);
  }
  found.exactPathKind = exactPathKind;
  found.format = layout.format;
  found.files = CountFiles(layout, projectPath, nullptr, foresight);
  entries.push_back(std::move(found));
}

// A folder holding files of the project kinds, with what the handler's classification says of it,
// then each project in it: one per base name of those files, classified through its first file;
// every one is reported whatever its classification answers or records. A listing that fails over
// project files the names show reports the folder with what it recorded. A directory where the
// listings find no such file cannot hold a project, so it is not classified at all.
void LayoutScanner::ByBaseNames(Layout& layout, const CString& directory,
                                const CString& projectPath, Foresight* foresight,
                                std::vector<ScanEntry>& entries) {
  VEZTeskRawFileHandler& handler = *layout.handler;
  const FormatDescriptor& format = *layout.format;
  std::map<CString, CString> firstFile;  // base name -> the extension it was first listed with
  Counts listed;  // of the project kinds, as the folder's count would list them again
  std::optional<RecordedError>
      missed;  // what a listing that failed over project files the names show recorded
  bool missedFiles = false;
  for (short kind : format.projectFileKinds) {
    if (foresight != nullptr && !MayList(layout.Searches(kind, "*"), *foresight)) continue;
    CStringArray list;
    list.Add("*");
    CString path = projectPath;
    if (!handler.GetFileList(&list, kind, &path)) {
      if (!missedFiles && NamesShow(layout.Searches(kind, "*"), foresight)) {
        missedFiles = true;
        missed = RecordedErrorOf(handler);
      }
      continue;
    }
    if (list.GetSize() > 0) listed[kind] = static_cast<std::size_t>(list.GetSize());
    for (int i = 0; i < static_cast<int>(list.GetSize()); ++i) {
      firstFile.emplace(list[i], format.kinds[kind].lpszExt);
    }
  }
  handler.ResetError();
  if (firstFile.empty() && !missedFiles) return;

  Attributes folder = Classify(handler, directory, Classification::kExact, CanEnter(foresight));
  folder.entry.exactPathKind = folder.entry.pathKind;
  if (!folder.entry.error) folder.entry.error = std::move(missed);
  folder.entry.format = &format;
  folder.entry.files = CountFiles(layout, projectPath, "*", foresight, {}, std::move(listed));
  entries.push_back(std::move(folder.entry));

  for (const auto& [base, extension] : firstFile) {
    const CString basePath = projectPath + base;
    Attributes project = Classify(handler, basePath + extension, Classification::kExactInPlace);
    project.entry.exactPathKind = project.entry.pathKind;
    project.entry.format = &format;
    project.entry.path = basePath;
    const std::string baseName(base.GetString(), static_cast<std::size_t>(base.GetLength()));
    project.entry.files = CountFiles(layout, basePath, nullptr, foresight, baseName);
    entries.push_back(std::move(project.entry));
  }
  handler.ResetError();
}

// The layouts without a classification: a ZAQM project is a directory holding its project
// database or its program tree; a UNIV directory is one holding cabinet files, reported with what
// the listing recorded where it failed over cabinet files the names show.
void LayoutScanner::ByRule(Layout& layout, const CString& directory, const CString& projectPath,
                           Foresight* foresight, std::vector<ScanEntry>& entries) {
  const DirectoryNames* names = NamesOf(foresight);
  const FormatDescriptor& format = *layout.format;
  bool matches = false;
  Counts listed;
  std::optional<RecordedError>
      error;  // what a listing that failed over cabinet files the names show recorded
  if (format.layoutRule == LayoutRule::kProjectDatabase) {
    // A mark just listed exists; one below a subdirectory is looked up by the file layer.
    const auto& firstNames = layout.searched->markNames;
    const bool listedMark =
        names != nullptr &&
        std::any_of(firstNames.begin(), firstNames.end(),
                    [&](const auto& first) { return first.second && names->Has(first.first); });
    const bool candidate =
        names == nullptr || std::any_of(firstNames.begin(), firstNames.end(),
                                        [&](const auto& first) { return names->Has(first.first); });
    const auto& marks = format.projectMarks;
    matches = candidate &&
              (listedMark || std::any_of(marks.begin(), marks.end(), [&](std::string_view mark) {
                 return Exists(projectPath + CString(mark));
               }));
  } else {
    if (format.projectFileKinds.empty()) return;
    const short cabinets = format.projectFileKinds.front();
    const KindSearches& searches = layout.Searches(static_cast<short>(cabinets), nullptr);
    if (foresight == nullptr || MayList(searches, *foresight)) {
      CStringArray list;
      CString path = projectPath;
      if (layout.handler->GetFileList(&list, static_cast<short>(cabinets), &path)) {
        matches = list.GetSize() > 0;
        if (matches) listed[cabinets] = static_cast<std::size_t>(list.GetSize());
      } else if (NamesShow(searches, foresight)) {
        matches = true;
        error = RecordedErrorOf(*layout.handler);
      }
    }
    layout.handler->ResetError();
  }
  if (!matches) return;
  ScanEntry entry;
  entry.format = &format;
  entry.path = directory;
  entry.pathKind = attributes::kProject;
  entry.projectName = LeafName(directory);
  entry.byRule = true;
  entry.error = std::move(error);
  entry.files = CountFiles(layout, projectPath, nullptr, foresight, {}, std::move(listed));
  entries.push_back(std::move(entry));
}

}  // namespace dtesk::inventory
