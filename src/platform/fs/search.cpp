#include "platform/fs/search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/core/last_error.h"
#include "platform/fs/attributes.h"
#include "platform/fs/errors.h"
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
  std::size_t cut = LastSeparator(given);
  if (cut == std::string_view::npos && given.size() >= 2 && given[1] == ':') cut = 1;
  const std::string_view namePart = cut == std::string_view::npos ? given : given.substr(cut + 1);
  const bool wildcards = HasWildcards(namePart);
  std::optional<std::string> full;
  if (wildcards) {
    const std::string_view directoryPart = cut == std::string_view::npos ? "." : given.substr(0, cut + 1);
    full = FullPath(directoryPart);
    if (full && !full->empty() && full->back() != '\\') *full += '\\';
    if (full) *full += namePart;
  } else {
    full = FullPath(given);
  }
  if (!full) return GetLastError();
  Resolved resolved;
  const std::size_t separator = LastSeparator(*full);
  if (separator != std::string::npos && separator + 1 == full->size()) {
    // A pattern ending in a separator names nothing: 2 when the directory exists, 3 when not.
    const DWORD error = ResolveFull(*full, resolved);
    if (error) return error == ERROR_DIRECTORY ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND;
    if (!resolved.exists) return ERROR_PATH_NOT_FOUND;
    const DWORD check = CheckIsDirectory(resolved.posix);
    return check == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND
                                  : check == ERROR_DIRECTORY ? ERROR_PATH_NOT_FOUND : check;
  }
  const std::string_view name = std::string_view(*full).substr(separator + 1);
  if (const DWORD error = ResolveFull(*full, resolved, wildcards)) return error;
  if (resolved.isRoot) return ERROR_FILE_NOT_FOUND;
  m_root = full->substr(0, separator);
  if (m_root.size() == 2) m_root += '\\';
  m_posixDirectory = resolved.Parent();
  if (!wildcards) {
    if (!resolved.exists) return ERROR_FILE_NOT_FOUND;
    Entry entry;
    entry.name = resolved.WindowsName();
    entry.diskName = resolved.diskName;
    ClassifyEntry(resolved.posix, DT_UNKNOWN, entry);
    m_entries.push_back(std::move(entry));
  } else {
    const bool isDriveRoot = m_root.size() == 3;
    if (const DWORD error = ListDirectory(m_posixDirectory, name, isDriveRoot)) return error;
  }
  if (m_entries.empty()) return ERROR_FILE_NOT_FOUND;
  m_details.assign(m_entries.size(), Details{});
  m_loaded.assign(m_entries.size(), false);
  return ERROR_SUCCESS;
}

DWORD SearchSnapshot::ListDirectory(const std::string& posixDirectory, std::string_view namePattern,
                                    bool isRoot) {
  const int fd = sys::OpenAt(AT_FDCWD, posixDirectory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) {
    if (errno == ENOENT) return ERROR_PATH_NOT_FOUND;
    return errno == ENOTDIR ? ERROR_DIRECTORY : WindowsErrorFromErrno(errno);
  }
  DIR* dir = sys::OpenDirectoryStream(fd);
  if (!dir) return WindowsErrorFromErrno(errno);
  std::vector<std::pair<std::string, Entry>> sorted;  // (folded name, entry)
  while (struct dirent* found = sys::ReadDirectory(dir)) {
    const std::string_view diskName = found->d_name;
    if (IsDots(diskName) && isRoot) continue;
    WindowsName windows = NameFromDisk(diskName);
    if (!MatchesWildcard(namePattern, windows.name)) continue;
    Entry entry;
    entry.name = std::move(windows.name);
    entry.diskName = diskName;
    if (IsDots(diskName)) {
      entry.isDirectory = true;
    } else {
      ClassifyEntry(JoinPosix(posixDirectory, diskName), found->d_type, entry);
    }
    sorted.emplace_back(FoldName(entry.name), std::move(entry));
  }
  const int readError = errno;
  sys::CloseDirectory(dir);
  if (readError != 0) return WindowsErrorFromErrno(readError);
  // By upper-cased name; "." and ".." first (their folded forms already sort first among names that
  // begin with a dot, but not before names such as "!x").
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    const int rankA = a.first == "." ? 0 : a.first == ".." ? 1 : 2;
    const int rankB = b.first == "." ? 0 : b.first == ".." ? 1 : 2;
    if (rankA != rankB) return rankA < rankB;
    const int order = a.first.compare(b.first);
    return order != 0 ? order < 0 : a.second.diskName < b.second.diskName;
  });
  for (auto& [folded, entry] : sorted) m_entries.push_back(std::move(entry));
  return ERROR_SUCCESS;
}

std::string SearchSnapshot::PosixOf(std::size_t index) const {
  return JoinPosix(m_posixDirectory, m_entries[index].diskName);
}

const SearchSnapshot::Details& SearchSnapshot::DetailsOf(std::size_t index) const {
  if (m_loaded[index]) return m_details[index];
  m_loaded[index] = true;
  const Entry& entry = m_entries[index];
  Details& details = m_details[index];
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
