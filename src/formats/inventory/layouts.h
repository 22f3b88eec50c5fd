#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dtesk/format_descriptor.h"
#include "dtesk/inventory.h"
#include "dtesk/raw_file_handler.h"

class GCDataTeskerManager;

namespace dtesk::inventory {

// One project or sub-project that scan found.
struct ScanEntry {
  const FormatDescriptor* format = nullptr;
  CString path;           // Windows path of the directory, or of a project's base name
  std::string posixPath;  // its POSIX path (PosixPathOf in walk.h)
  LONG pathKind = 0;
  // What the exact classification answered. pathKind is the lenient classification's where the
  // exact one did not find a project or sub-project (a damaged, short or unreadable information
  // file); none for the layouts without a classification.
  std::optional<LONG> exactPathKind;
  CString projectName;
  CString subProjectName;
  CString projectTitle;
  CString subProjectTitle;
  CString extraText;
  USHORT cpuType = 0;
  CString cpuName;
  bool byRule = false;                 // found by scan's own rule, not by a classification
  std::map<int, std::size_t> files;    // kind -> number of files the handler lists (none: omitted)
  std::optional<RecordedError> error;  // what the classification recorded
};

// The entries of one directory (files and subdirectories), read once: by the walk, which goes into
// the subdirectories, and by the layouts, which test the names (ASCII letters upper-cased) before
// they ask a handler to list something that cannot be there. The entries of a subdirectory are
// read when first asked for, and handed to the walk when it gets there.
class DirectoryNames {
 public:
  // Reads the entries of the directory at the native path `nativeDirectory` (POSIX on Linux, the
  // full Windows path on Windows; `throughLink`: a path that goes through a symbolic link).
  explicit DirectoryNames(std::string nativeDirectory, bool throughLink = false);
  DirectoryNames(const DirectoryNames&) = delete;
  DirectoryNames& operator=(const DirectoryNames&) = delete;
  ~DirectoryNames();

  const std::string& Path() const { return directory_; }
  // False when the directory could not be read, or not to its end (the names are then those read).
  bool Complete() const { return complete_; }
  bool Empty() const { return names_.empty(); }
  // `upper`: upper-cased ASCII.
  bool Has(std::string_view upper) const;
  bool AnyEndsWith(std::string_view upper) const;
  // The number of names that begin with `prefix` and end with `suffix` (upper-cased ASCII), the two
  // not overlapping.
  std::size_t CountBeginningAndEnding(std::string_view prefix, std::string_view suffix) const;

  // The entries of the subdirectory `relative` (upper-cased ASCII components separated by '\'):
  // `*missing` when no such directory exists, null as well when it cannot be told cheaply (an
  // ambiguous name, a directory that cannot be read).
  const DirectoryNames* Subdirectory(std::string_view relative, bool* missing) const;

  // The spellings of the subdirectories that are not symbolic links, in byte order.
  std::vector<std::string> SubdirectoriesToWalk() const;
  // The entries of the subdirectory spelt `spelling`: the ones already read, or read now.
  std::unique_ptr<DirectoryNames> TakeSubdirectory(const std::string& spelling);

 private:
  struct Name {
    std::string upper;
    std::string spelling;
    bool isDirectory;  // following a symbolic link
    bool isLink;
  };
  std::string ChildPath(const std::string& spelling) const;
  // The bit of a name's last byte in lastBytes_ (none for the empty name).
  static std::uint64_t LastByteBit(std::string_view name);

  std::string directory_;
  bool throughLink_ = false;
  bool complete_ = false;
  std::vector<Name> names_;
  // The bits of the names' last bytes: a name or an ending none of them has is not looked for.
  std::uint64_t lastBytes_ = 0;
  // By spelling.
  mutable std::map<std::string, std::unique_ptr<DirectoryNames>, std::less<>> subdirectories_;
};

// True for a Windows path (a directory, without a trailing separator) of plain characters (ASCII
// letters, digits, '_', '-', '.') whose names end in no dot: one that the file layer resolves and
// matches exactly as the names on disk say, and that it maps back to the POSIX path it came from.
bool IsPlainWindowsPath(const CString& path);

// One search of a listing below the project path, upper-cased: the name is `prefix`, or `prefix`
// '*' `suffix`, in the subdirectory `directory` ('\\'-separated; empty for the project directory).
struct ListingSearch {
  std::string directory;
  std::string prefix;
  std::string suffix;
  bool star = false;
  // The pattern is ASCII with at most one '*' (no '?'), a suffix after it that is empty or begins
  // with a dot, and plain subdirectory names. A search that is not judged may find anything.
  bool judged = false;
  bool plain = false;  // judged, of plain characters only: what it finds is foretold exactly
};

// The searches of one kind's listing, in order.
struct KindSearches {
  std::vector<std::string> patterns;  // upper-cased, below the project path; empty: not known
  std::vector<std::size_t> searches;  // of each pattern, in the layout's distinct searches
  bool counted = false;  // the listing's count is the number of entries its searches find
};

// What a layout's searches find in one directory, as its entries tell (defined in layouts.cpp).
class Foresight;

// One read-only handler of every format, and what each layout says about a directory.
class LayoutScanner {
 public:
  explicit LayoutScanner(GCDataTeskerManager* manager);
  ~LayoutScanner();
  LayoutScanner(const LayoutScanner&) = delete;
  LayoutScanner& operator=(const LayoutScanner&) = delete;

  // Appends what every layout finds at the directory (a Windows path without a trailing separator),
  // in the order of the formats. `names`: the directory's entries, or null when they could not be
  // read (then every listing is asked).
  void ScanDirectory(const CString& directory, const DirectoryNames* names,
                     std::vector<ScanEntry>& entries);

 private:
  // What a format's layout looks for: the same for every scanner, worked out once per process.
  struct Searched {
    std::vector<short> validKinds;
    // Per kind: the searches of its listing with nothing and with "*" in the list.
    std::vector<KindSearches> searches;
    std::vector<KindSearches> searchesWithStar;
    std::vector<ListingSearch> distinct;  // every search of those, once
    // Of each of the format's project marks: its first name upper-cased, and whether that is all
    // of it (a mark in the directory itself rather than below a subdirectory).
    std::vector<std::pair<std::string, bool>> markNames;
  };
  // The Searched of each format of AllFormats(), in that order.
  static const std::vector<Searched>& SearchedByFormat();

  struct Layout {
    const FormatDescriptor* format;
    std::unique_ptr<VEZTeskRawFileHandler> handler;
    const Searched* searched;
    std::unique_ptr<Foresight> foresight;  // the look at the directory being scanned

    const KindSearches& Searches(short kind, const char* pattern) const;
  };
  using Counts = std::map<int, std::size_t>;
  // The number of entries the handler lists per valid kind below `projectPath` (the directory
  // scanned with a separator, or a project's base path in it), `known` taken as they are.
  // `foresight`: the layout's look at the directory's entries, null when they could not be read
  // (here and below).
  static Counts CountFiles(Layout& layout, const CString& projectPath, const char* pattern,
                           Foresight* foresight, std::string_view base = {}, Counts known = {});
  // `projectPath`: `directory` with a separator.
  void ByClassification(Layout& layout, const CString& directory, const CString& projectPath,
                        Foresight* foresight, std::vector<ScanEntry>& entries);
  void ByBaseNames(Layout& layout, const CString& directory, const CString& projectPath,
                   Foresight* foresight, std::vector<ScanEntry>& entries);
  void ByRule(Layout& layout, const CString& directory, const CString& projectPath,
              Foresight* foresight, std::vector<ScanEntry>& entries);

  std::vector<Layout> layouts_;
};

}  // namespace dtesk::inventory
