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
  const std::string_view given = pattern ? std::string_view(pattern) : std::string_view("*.*");
  if (given.empty()) return ERROR_PATH_NOT_FOUND;
  // The name part keeps its trailing dots and spaces (they mean something in a pattern); the
  // directory part is made full as any path.
  std::size_t cut = LastPathSeparator(given);
  if (cut == std::string_view::npos && given.size() >= 2 && given[1] == ':') cut = 1;
  const std::string_view namePart = cut == std::string_view::npos ? given : given.substr(cut + 1);
  const bool wildcards = HasWildcards(namePart);
  std::optional<std::string> full;
  if (wildcards) {
    const std::string_view directoryPart =
        cut == std::string_view::npos ? "." : given.substr(0, cut + 1);
    full = FullPath(directoryPart);
    if (full && !full->empty() && !EndsWithBackslash(*full)) *full += '\\';
    if (full) *full += namePart;
  } else {
    full = FullPath(given);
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
    entry.name = resolved.WindowsName();
    entry.diskName = resolved.diskName;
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
  details_.assign(entries_.size(), Details{});
  loaded_.assign(entries_.size(), false);
  return ERROR_SUCCESS;
}

DWORD SearchSnapshot::ListDirectory(const std::string& posixDirectory, std::string_view namePattern,
                                    bool isRoot, bool throughLink) {
  WildcardMatcher matcher(namePattern);
  std::vector<Entry> found;
  std::vector<unsigned char> types;       // as listed, by the index of `found`
  std::vector<std::string> keys;          // folded names, by the index of `found`
  std::vector<std::u16string> orderKeys;  // of the names that are not ASCII, by the same index
  std::string folded;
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
    orderKeys.push_back(IsAscii(diskName) ? std::u16string()
                                          : NtfsOrderKeyOfListed(diskName, windowsName));
    Entry entry;
    entry.name = plain ? std::string(diskName) : std::move(converted);
    entry.diskName = diskName;
    found.push_back(std::move(entry));
    types.push_back(IsDots(diskName) ? static_cast<unsigned char>(DT_DIR) : type);
    keys.push_back(folded);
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
  // In NTFS order (upper-cased UTF-16); "." and ".." first (they already sort first among names
  // that begin with a dot, but not before names such as "!x"). An index is sorted, not the entries.
  std::vector<std::size_t> order;
  order.reserve(found.size());
  for (const char* dots : {".", ".."}) {
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (keys[i] == dots) order.push_back(i);
    }
  }
  const std::size_t named = order.size();
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (keys[i] != "." && keys[i] != "..") order.push_back(i);
  }
  std::sort(order.begin() + static_cast<std::ptrdiff_t>(named), order.end(),
            [&](std::size_t a, std::size_t b) {
              const int compared = CompareInNtfsOrder(keys[a], orderKeys[a], keys[b], orderKeys[b]);
              return compared != 0 ? compared < 0 : found[a].diskName < found[b].diskName;
            });
  entries_.reserve(entries_.size() + order.size());
  for (std::size_t index : order) entries_.push_back(std::move(found[index]));
  return ERROR_SUCCESS;
}

std::string SearchSnapshot::PosixOf(std::size_t index) const {
  return JoinPosix(posixDirectory_, entries_[index].diskName);
}

const SearchSnapshot::Details& SearchSnapshot::DetailsOf(std::size_t index) const {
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
