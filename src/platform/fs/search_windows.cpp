#include "platform/fs/search.h"

#include <algorithm>
#include <optional>

#include "dtesk/last_error.h"
#include "dtesk/separators.h"
#include "platform/fs/file_find.h"
#include "platform/fs/native_path.h"
#include "platform/fs/paths.h"
#include "platform/fs/private_content.h"
#include "platform/fs/wildcard.h"
#include "platform/fs/win32.h"
#include "platform/text/wide.h"

// The search on Windows: FindFirstFileExW matches the pattern with the system's own wildcard
// rules and gives every entry's size, times and attributes at once; the snapshot keeps them all.
// The order is not left to the volume (NTFS sorts, FAT and network shares do not): entries are
// sorted by their names upper-cased code unit by code unit in UTF-16, as NTFS orders them.

namespace dtesk::platform::detail {
namespace {

constexpr std::uint32_t kSymbolicLinkTag = 0xA000000Cu;
constexpr std::uint32_t kMountPointTag = 0xA0000003u;

bool IsDots(std::wstring_view name) { return name == L"." || name == L".."; }

// "." first, ".." second, then by the upper-cased name, ties by the name itself.
struct SortKey {
  int dots;  // 0 ".", 1 "..", 2 any other name
  std::wstring upper;
  std::wstring name;
  bool operator<(const SortKey& other) const {
    if (dots != other.dots) return dots < other.dots;
    if (upper != other.upper) return upper < other.upper;
    return name < other.name;
  }
};

}  // namespace

DWORD SearchSnapshot::Start(const char* pattern) {
  SearchPattern split;
  if (const DWORD error = SplitSearchPattern(pattern, split)) return error;
  // The directory part is made full as any path; the name part is kept as it is.
  const std::string_view namePart = split.name;
  NativePath directory;
  if (const DWORD error = PrepareNative(split.directory, directory)) return error;
  if (namePart.empty()) {
    // A pattern ending in a separator names nothing: 2 when the directory exists, 3 when not.
    win32::EntryInfo info;
    const bool isDirectory =
        win32::PathInfo(directory.wide, info) == 0 && (info.attributes & FILE_ATTRIBUTE_DIRECTORY);
    return isDirectory ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  }
  root_ = directory.full;
  while (root_.size() > 3 && EndsWithBackslash(root_)) root_.pop_back();
  std::string full = root_;
  if (!EndsWithBackslash(full)) full += '\\';
  full += namePart;
  if (full.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  if (const DWORD error = CheckComponent(namePart, true)) return error;
  // A pattern with wildcards is matched by the layer itself against the whole listing, by the
  // rules Windows documents: the system's own matching differs with the volume and the emulation
  // (8.3 names, Wine's "*." matching like "*").
  const bool wildcards = HasWildcards(namePart);
  std::wstring wide;
  if (!ToWide(wildcards ? JoinWithBackslash(root_, "*") : full, wide)) return ERROR_INVALID_NAME;
  std::vector<win32::FoundEntry> found;
  if (const DWORD error = win32::FindAll(wide, found)) {
    // A directory part that is a file: 267, whatever the file system answers for it.
    win32::EntryInfo info;
    std::wstring searched;
    const bool isFile = ToWide(root_, searched) && win32::PathInfo(searched, info) == 0 &&
                        !(info.attributes & FILE_ATTRIBUTE_DIRECTORY);
    return isFile ? ERROR_DIRECTORY : error;
  }

  const bool isDriveRoot = root_.size() == 3;
  WildcardMatcher matcher(namePart);
  std::vector<std::pair<SortKey, std::size_t>> order;
  order.reserve(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    const std::wstring& name = found[i].name;
    if (IsDots(name) && isDriveRoot) continue;
    const std::string converted = FromWide(name);
    if (IsPrivateName(converted)) continue;  // a write's new content, not yet in place
    if (wildcards && !matcher.Matches(converted)) continue;
    const int dots = name == L"." ? 0 : name == L".." ? 1 : 2;
    order.push_back({{dots, win32::UpperCase(name), name}, i});
  }
  std::sort(order.begin(), order.end());
  entries_.reserve(order.size());
  details_.reserve(order.size());
  for (const auto& [key, index] : order) {
    const win32::FoundEntry& source = found[index];
    Entry entry;
    entry.diskName = FromWide(source.name);
    entry.isDirectory = (source.info.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.isLink = (source.info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                   (source.reparseTag == kSymbolicLinkTag || source.reparseTag == kMountPointTag);
    Details details;
    details.attributes = source.info.attributes & ~FILE_ATTRIBUTE_NORMAL;
    details.size = entry.isDirectory ? 0 : source.info.size;
    details.creation = FileTimeFromUInt64(source.info.creation);
    details.access = FileTimeFromUInt64(source.info.access);
    details.write = FileTimeFromUInt64(source.info.write);
    entries_.push_back(std::move(entry));
    details_.push_back(details);
  }
  if (entries_.empty()) return ERROR_FILE_NOT_FOUND;
  loaded_.assign(entries_.size(), true);
  return ERROR_SUCCESS;
}

const SearchSnapshot::Details& SearchSnapshot::DetailsOf(std::size_t index) const {
  return details_[index];
}

}  // namespace dtesk::platform::detail
