#include "platform/fs/search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "dtesk/last_error.h"
#include "dtesk/separators.h"
#include "platform/fs/attributes.h"
#include "platform/fs/dir_cache.h"
#include "platform/fs/errors.h"
#include "platform/fs/name_order.h"
#include "platform/fs/names.h"
#include "platform/fs/paths.h"
#include "platform/fs/resolve.h"
#include "platform/fs/sys.h"
#include "platform/fs/wildcard.h"

namespace dtesk::platform::detail {
namespace {

bool IsDots(std::string_view name) { return name == "." || name == ".."; }

// The type of a listed entry: from the listing, or from the disk where it does not say.
void ClassifyEntry(const std::string& posix, unsigned char type, SearchSnapshot::Entry& entry) {
  if (type == DT_DIR) {
    entry.isDirectory = true;
  } else if (type == DT_LNK || type == DT_UNKNOWN) {
    entry.isDirectory = IsDirectoryEntry(posix, &entry.isLink);
  }
}

}  // namespace

DWORD SearchSnapshot::Start(const char* pattern) {
  SearchPattern split;
  if (const DWORD error = SplitSearchPattern(pattern, split)) return error;
  // The directory part is made full as any path; the name part is kept as it is.
  const bool wildcards = HasWildcards(split.name);
  std::optional<std::string> full;
  if (wildcards) {
    full = FullPath(split.directory);
    if (full && !full->empty() && !EndsWithBackslash(*full)) *full += '\\';
    if (full) *full += split.name;
  } else {
    full = FullPath(split.whole);
  }
  if (!full) return GetLastError();
  Resolved resolved;
  const std::size_t separator = LastPathSeparator(*full);
  if (separator != kNoSeparator && separator + 1 == full->size()) {
    // A pattern ending in a separator names nothing: 2 when the directory exists, 3 when not.
    const DWORD error = ResolveFull(*full, resolved);
    if (error) return error == ERROR_DIRECTORY ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND;
    if (!resolved.exists) return ERROR_PATH_NOT_FOUND;
    const DWORD check = CheckIsDirectory(resolved.posix);
    return check == ERROR_SUCCESS     ? ERROR_FILE_NOT_FOUND
           : check == ERROR_DIRECTORY ? ERROR_PATH_NOT_FOUND
                                      : check;
  }
  const std::string_view name = std::string_view(*full).substr(separator + 1);
  if (const DWORD error = ResolveFull(*full, resolved, wildcards)) return error;
  if (resolved.isRoot) return ERROR_FILE_NOT_FOUND;
  root_ = full->substr(0, separator);
  if (root_.size() == 2) root_ += '\\';
  posixDirectory_ = resolved.Parent();
  if (!wildcards) {
    if (!resolved.exists) return ERROR_FILE_NOT_FOUND;
    Entry entry;
    entry.diskName = resolved.diskName;
    entry.SetName(std::string(resolved.WindowsName()));
    ClassifyEntry(resolved.posix, DT_UNKNOWN, entry);
    entries_.push_back(std::move(entry));
  } else {
    const bool isDriveRoot = root_.size() == 3;
    if (const DWORD error =
            ListDirectory(posixDirectory_, name, isDriveRoot, resolved.throughLink)) {
      return error;
    }
  }
  if (entries_.empty()) return ERROR_FILE_NOT_FOUND;
  return ERROR_SUCCESS;
}

DWORD SearchSnapshot::ListDirectory(const std::string& posixDirectory, std::string_view namePattern,
                                    bool isRoot, bool throughLink) {
  WildcardMatcher matcher(namePattern);
  std::vector<Entry> found;
  std::vector<unsigned char> types;  // as listed, by the index of `found`
  std::string folded, previous;
  // The search's order is NTFS's (see name_order.h), then by spelling on disk, with "." and ".."
  // first. A listing of ASCII names hands its entries out in that order unless it changed since it
  // was read: the entries are then kept as they come, without a sort and the memory of its keys.
  // A name outside ASCII has an order of its own, so a listing holding one is sorted.
  bool inOrder = true;
  bool named = false;  // an entry other than "." and ".." was kept
  auto keep = [&](std::string_view diskName, unsigned char type, std::string_view listedFolded) {
    if (IsDots(diskName) && isRoot) return;
    // Most names need no conversion: they are matched as they are, and copied only when kept.
    std::string converted;
    const bool plain = IsPlainDiskName(diskName);
    if (!plain) converted = NameFromDisk(diskName).name;
    const std::string_view windowsName = plain ? diskName : std::string_view(converted);
    if (!listedFolded.empty())
      folded.assign(listedFolded);
    else
      FoldNameInto(windowsName, folded);
    if (!matcher.MatchesFolded(folded)) return;
    if (IsDots(diskName)) {
      if (named || (diskName == "." && !found.empty())) inOrder = false;
    } else if (!IsAscii(diskName)) {
      inOrder = false;
    } else {
      if (named && (folded < previous || (folded == previous && diskName < found.back().diskName)))
        inOrder = false;
      named = true;
      previous.swap(folded);
    }
    Entry entry;
    entry.diskName = diskName;
    if (!plain) entry.SetName(std::move(converted));
    found.push_back(std::move(entry));
    types.push_back(IsDots(diskName) ? static_cast<unsigned char>(DT_DIR) : type);
  };
  // The directory cache's listing serves while inotify keeps it in step; otherwise the directory is
  // read now. Under fault injection it is always read, so that the faults of reading reach it.
  const bool reread = g_faultScopes.load(std::memory_order_relaxed) != 0;
  bool openFailed = false;
  if (const int error = VisitDirectory(posixDirectory, throughLink, reread, keep, &openFailed)) {
    if (openFailed && error == ENOENT) return ERROR_PATH_NOT_FOUND;
    if (openFailed && error == ENOTDIR) return ERROR_DIRECTORY;
    return WindowsErrorFromErrno(error);
  }
  // The type from the disk where the listing does not tell it (outside the cache's lock).
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (types[i] == DT_DIR) {
      found[i].isDirectory = true;
    } else if (types[i] == DT_LNK || types[i] == DT_UNKNOWN) {
      ClassifyEntry(JoinPosix(posixDirectory, found[i].diskName), types[i], found[i]);
    }
  }
  if (!inOrder) SortForSearch(found);
  if (entries_.empty()) {
    entries_ = std::move(found);
  } else {
    entries_.insert(entries_.end(), std::make_move_iterator(found.begin()),
                    std::make_move_iterator(found.end()));
  }
  return ERROR_SUCCESS;
}

void SearchSnapshot::SortForSearch(std::vector<Entry>& found) {
  // In NTFS order: by the folded form of each Windows name (the key the listing files it under)
  // for ASCII names, by the upper-cased UTF-16 of the others; "." and ".." first (they already sort
  // first among names that begin with a dot, but not before names such as "!x"). An index is
  // sorted, not the entries.
  std::vector<std::string> keys(found.size());
  std::vector<std::u16string> orderKeys(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    FoldNameInto(found[i].Name(), keys[i]);
    if (!IsAscii(found[i].diskName))
      orderKeys[i] = NtfsOrderKeyOfListed(found[i].diskName, found[i].Name());
  }
  std::vector<std::size_t> order;
  order.reserve(found.size());
  for (const char* dots : {".", ".."}) {
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (found[i].diskName == dots) order.push_back(i);
    }
  }
  const std::size_t named = order.size();
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!IsDots(found[i].diskName)) order.push_back(i);
  }
  std::sort(order.begin() + static_cast<std::ptrdiff_t>(named), order.end(),
            [&](std::size_t a, std::size_t b) {
              const int compared = CompareInNtfsOrder(keys[a], orderKeys[a], keys[b], orderKeys[b]);
              return compared != 0 ? compared < 0 : found[a].diskName < found[b].diskName;
            });
  std::vector<Entry> sorted;
  sorted.reserve(found.size());
  for (std::size_t index : order) sorted.push_back(std::move(found[index]));
  found = std::move(sorted);
}

std::string SearchSnapshot::PosixOf(std::size_t index) const {
  return JoinPosix(posixDirectory_, entries_[index].diskName);
}

const SearchSnapshot::Details& SearchSnapshot::DetailsOf(std::size_t index) const {
  if (details_.empty()) {
    // Made when first asked for: a search whose caller needs only names never holds them.
    details_.assign(entries_.size(), Details{});
    loaded_.assign(entries_.size(), false);
  }
  if (loaded_[index]) return details_[index];
  loaded_[index] = true;
  const Entry& entry = entries_[index];
  Details& details = details_[index];
  EntryStatus status;
  if (StatusAt(PosixOf(index), entry.diskName, entry.isLink && entry.isDirectory, status) == 0) {
    details.attributes = status.attributes;
    details.size = S_ISDIR(status.st.st_mode) ? 0 : static_cast<ULONGLONG>(status.st.st_size);
    details.creation = status.creation;
    details.access = status.access;
    details.write = status.write;
  } else {
    // Vanished since the snapshot: the defaults of its type.
    details.attributes = entry.isDirectory ? kDirectory : kArchive;
  }
  return details;
}

}  // namespace dtesk::platform::detail
