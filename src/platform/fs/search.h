#pragma once

// One directory search: the snapshot CFileFind and _findfirst iterate over.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dtesk/time.h"
#include "dtesk/types.h"
#include "platform/fs/file_ops.h"

namespace dtesk::platform::detail {

// A search pattern cut at its last separator (or after a drive's colon). The name part keeps its
// trailing dots and spaces (they mean something in a pattern); the directory part keeps its
// separator, and is "." where the pattern names none.
struct SearchPattern {
  std::string_view whole;  // the pattern given, "*.*" for null
  std::string_view directory;
  std::string_view name;
};
// Cuts `pattern` (null: "*.*"). 0, or 3 for an empty pattern.
DWORD SplitSearchPattern(const char* pattern, SearchPattern& out);

class SearchSnapshot {
 public:
  struct Entry {
    std::string diskName;
    // The name in the code page ('?' for what cannot be expressed) where it is not spelt as on
    // disk (most names are: they cost no second string).
    std::unique_ptr<std::string> converted;
    bool isDirectory = false;
    bool isLink = false;

    const std::string& Name() const { return converted ? *converted : diskName; }
    void SetName(std::string name) {
      if (name != diskName) converted = std::make_unique<std::string>(std::move(name));
    }
  };
  struct Details {
    DWORD attributes = 0;  // without "normal"
    ULONGLONG size = 0;
    FILETIME creation{}, access{}, write{};
  };

  // Takes the snapshot for `pattern` (null: "*.*"). 0, or 2 / 3 / 267 / 123 / 206.
  DWORD Start(const char* pattern);

  std::size_t Count() const { return entries_.size(); }
  const Entry& At(std::size_t index) const { return entries_[index]; }
  // Size, times and attributes of an entry, read from the disk the first time they are asked for.
  const Details& DetailsOf(std::size_t index) const;
  // Full Windows path of the searched directory (a drive root keeps its separator).
  const std::string& Root() const { return root_; }

 private:
  DWORD ListDirectory(const std::string& posixDirectory, std::string_view namePattern, bool isRoot,
                      bool throughLink);
  // Puts `found` in the search's order.
  static void SortForSearch(std::vector<Entry>& found);
  std::string PosixOf(std::size_t index) const;

  std::string root_;
  std::string posixDirectory_;
  std::vector<Entry> entries_;
  mutable std::vector<Details> details_;
  mutable std::vector<bool> loaded_;
};

}  // namespace dtesk::platform::detail
