#include "platform/fs/resolve.h"

#include <sys/stat.h>

#include <cerrno>

#include "dtesk/codepage.h"
#include "dtesk/drive_map.h"
#include "dtesk/last_error.h"
#include "platform/fs/dir_cache.h"
#include "platform/fs/errors.h"
#include "platform/fs/names.h"
#include "platform/fs/sys.h"

namespace dtesk::platform::detail {
namespace {

constexpr std::size_t kMaxDiskName = 255;

// Whether an entry found in a listing is a directory (also behind a link): 0 when it is,
// ERROR_DIRECTORY when it is something else, or the error of looking at it (3 when it vanished).
DWORD CheckDirectory(const std::string& posix, unsigned char listed, bool* isLink) {
  *isLink = listed == DT_LNK;
  if (listed == DT_DIR) return ERROR_SUCCESS;
  if (listed != DT_LNK && listed != DT_UNKNOWN) return ERROR_DIRECTORY;
  struct stat st {};
  if (sys::StatAt(AT_FDCWD, posix.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? ERROR_PATH_NOT_FOUND : WindowsErrorFromErrno(errno);
  }
  *isLink = S_ISLNK(st.st_mode);
  if (*isLink && sys::StatAt(AT_FDCWD, posix.c_str(), &st, 0) != 0) {
    return (errno == ENOENT || errno == ELOOP) ? ERROR_PATH_NOT_FOUND
                                               : WindowsErrorFromErrno(errno);
  }
  return S_ISDIR(st.st_mode) ? ERROR_SUCCESS : ERROR_DIRECTORY;
}

// A directory that a thread resolved lately, every component on the way a directory found in a
// listing that inotify keeps in step. While none of those listings has changed (and none was
// dropped), every one of those lookups would answer the same, so a path into that directory, or
// into a directory below it, starts from there.
struct DirectoryMemo {
  const CodePageInfo* codePage = nullptr;  // null: nothing remembered
  const std::string* mapping = nullptr;    // the drive map's string for the drive
  std::string windowsPrefix;         // the full Windows path up to the last component, as given
  std::string posix;                 // the directory's POSIX path
  std::size_t aboveLength = 0;       // of the POSIX path of the directory above it, in `posix`
  std::vector<ListingStamp> stamps;  // of the lookups of its components, one per component
  std::uint64_t drops = 0;
  std::uint64_t used = 0;  // when it was last remembered or started from
};

// A copy goes back and forth between two directories, a table walk among a few more, and a walk of
// a tree goes down from the directories it has just been in.
constexpr std::size_t kMemos = 8;
thread_local DirectoryMemo t_memos[kMemos];
thread_local std::uint64_t t_memoUses = 0;

// The remembered directory nearest above the last component of the path taken apart in `split`
// (`fullPath`): the directory holding it, else the deepest of that directory's ancestors. Its
// components are the path's first memo->stamps.size().
DirectoryMemo* MemoFor(std::string_view fullPath, const SplitPath& split) {
  const std::size_t lastIndex = split.components.size() - 1;
  DirectoryMemo* nearest = nullptr;
  for (DirectoryMemo& memo : t_memos) {
    const std::size_t components = memo.stamps.size();
    if (memo.codePage != &ActiveCodePage() || memo.mapping != split.mapping ||
        components > lastIndex || (nearest != nullptr && components <= nearest->stamps.size())) {
      continue;
    }
    const auto start =
        static_cast<std::size_t>(split.components[components].data() - fullPath.data());
    if (fullPath.substr(0, start) == memo.windowsPrefix) nearest = &memo;
  }
  if (nearest != nullptr) nearest->used = ++t_memoUses;
  return nearest;
}

// Remembers the directory holding the last component of `out` (the one above it: `aboveLength`
// bytes of out.posix), in place of the memo used longest ago.
void Remember(std::string_view windowsPrefix, const std::string* mapping, const Resolved& out,
              std::size_t aboveLength, const std::vector<ListingStamp>& stamps,
              std::uint64_t drops) {
  DirectoryMemo* oldest = &t_memos[0];
  for (DirectoryMemo& memo : t_memos) {
    if (memo.used < oldest->used) oldest = &memo;
  }
  DirectoryMemo& memo = *oldest;
  memo.codePage = &ActiveCodePage();
  memo.mapping = mapping;
  memo.windowsPrefix = windowsPrefix;
  memo.posix.assign(out.posix, 0, out.parentLength);
  memo.aboveLength = aboveLength;
  memo.stamps = stamps;
  memo.drops = drops;
  memo.used = ++t_memoUses;
}

}  // namespace

bool IsDirectoryEntry(const std::string& posix, bool* isLink) {
  struct stat st {};
  if (isLink) {
    *isLink =
        sys::StatAt(AT_FDCWD, posix.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
  }
  return sys::StatAt(AT_FDCWD, posix.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

DWORD CheckIsDirectory(const std::string& posix) {
  bool isLink = false;
  return CheckDirectory(posix, DT_UNKNOWN, &isLink);
}

DWORD Resolve(std::string_view path, Resolved& out, bool pattern, bool drain) {
  auto full = FullPath(path);
  if (!full) return GetLastError();
  return ResolveFull(std::move(*full), out, pattern, drain);
}

DWORD ResolveFull(std::string full, Resolved& out, bool pattern, bool drain) {
  out.Reset();
  const std::string_view fullPath = full;  // `split` refers into it until it becomes `windows`
  SplitPath split;
  split.driveRoot = std::move(out.posix);  // an earlier resolution's storage, if any
  if (const DWORD error = SplitFullPath(fullPath, split, pattern)) return error;
  out.trailingSeparator = split.trailingSeparator;
  std::string& current = out.posix;      // grows component by component
  current = std::move(split.driveRoot);  // reserved with room for the rest
  if (split.components.empty()) {
    out.isRoot = true;
    out.exists = IsDirectoryEntry(current);
    if (!out.exists) return ERROR_PATH_NOT_FOUND;
    out.windows = std::move(full);
    out.nameOffset = out.windows.size();
    return ERROR_SUCCESS;
  }
  // The full path up to its last component, which takes its spelling on disk.
  const std::string_view windowsPrefix = fullPath.substr(
      0, static_cast<std::size_t>(split.components.back().data() - fullPath.data()));
  const std::size_t lastIndex = split.components.size() - 1;
  // Through a remembered directory, the first lookup made must find its listings as stamped;
  // otherwise the walk starts again from the drive.
  DirectoryMemo* memo = lastIndex > 0 ? MemoFor(fullPath, split) : nullptr;
  bool memorable = lastIndex > 0;
  thread_local std::vector<ListingStamp> stamps;  // of this walk's lookups on the way
  stamps.clear();
  std::uint64_t drops = 0;
  bool wayReadAgain = false;
  std::size_t first = 0;        // the component the walk starts at
  std::size_t aboveLength = 0;  // of the directory above the one looked in, in `current`
  if (memo) {
    first = memo->stamps.size();
    // A pattern is not looked up: in the directory holding it, the walk starts one above, so that
    // a lookup checks the way.
    const bool up = pattern && first == lastIndex;
    if (up) --first;
    current.assign(memo->posix, 0, up ? memo->aboveLength : memo->posix.size());
    stamps.assign(memo->stamps.begin(), memo->stamps.begin() + static_cast<std::ptrdiff_t>(first));
    drops = memo->drops;
  }
  std::size_t i = first;
  // From the drive's top again, through no remembered directory.
  const auto startAgainFromDrive = [&] {
    memo = nullptr;
    current = *split.mapping;
    first = 0;
    stamps.clear();
    i = static_cast<std::size_t>(-1);  // the loop's step makes it 0
  };
  for (; i <= lastIndex; ++i) {
    const std::string_view component = split.components[i];
    const bool last = i == lastIndex;
    const bool ascii = IsAscii(component);
    std::optional<std::string> converted;  // the on-disk form of a name that is not ASCII
    if (!ascii) converted = NameToDisk(component);
    const bool convertible = ascii || converted.has_value();
    std::string_view disk = component;
    if (!ascii) disk = converted ? std::string_view(*converted) : std::string_view();
    if (convertible && disk.size() > kMaxDiskName) return ERROR_FILENAME_EXCED_RANGE;
    EntryAnswer answer;
    bool found = false;
    if (!(last && pattern)) {
      bool listFailed = false;
      const bool verify = out.throughLink;
      const std::string folded = FoldName(component);
      const std::string_view* exact = convertible ? &disk : nullptr;
      const bool throughMemo = memo && i == first;
      const int error = throughMemo ? FindEntryIfStanding(stamps, drops, current, exact, folded,
                                                          drain, answer, &listFailed)
                                    : FindEntry(current, exact, folded, verify, drain && i == first,
                                                answer, &listFailed);
      const bool failed = error != 0 && (listFailed || error != ENOENT);
      if (throughMemo && failed) {
        memo->codePage = nullptr;
        startAgainFromDrive();
        continue;
      }
      if (out.generation == 0) {
        out.generation = answer.generation;
        out.watched = true;
      }
      out.watched = out.watched && answer.watched && !verify;
      if (i == first && !throughMemo) drops = answer.drops;
      memorable = memorable && answer.watched && !verify && answer.drops == drops;
      if (!last) stamps.push_back(answer.stamp);
      if (failed && error == ENOENT && i > 0 && !wayReadAgain) {
        // A directory that a listing named on the way is gone: where time stamps hid that (a file
        // server), the listings on the way are read again, once.
        wayReadAgain = true;
        ForgetUnwatchedListingsOnWayTo(current);
        startAgainFromDrive();
        memorable = false;
        continue;
      }
      if (failed) {
        if (error == ENOENT) return ERROR_PATH_NOT_FOUND;
        if (error == ENOTDIR) return ERROR_DIRECTORY;
        return WindowsErrorFromErrno(error);
      }
      found = error == 0;
    }
    const std::size_t parentLength = current.size();
    if (!last) aboveLength = parentLength;
    if (current.empty() || current.back() != '/') current += '/';
    if (found)
      current += answer.diskName;
    else if (convertible)
      current += disk;
    if (last) {
      out.parentLength = parentLength;
      out.exists = found;
      out.type = answer.type;
      if (found)
        out.diskName = std::move(answer.diskName);
      else if (convertible)
        out.diskName = disk;
      out.givenName = component;
      // The directory holding the last component is remembered unless it was already.
      if (memorable && !(memo && memo->stamps.size() == lastIndex))
        Remember(windowsPrefix, split.mapping, out, aboveLength, stamps, drops);
      // The full path's own buffer becomes `windows`, its last component in the spelling on disk.
      const std::size_t prefixLength = windowsPrefix.size();
      out.windows = std::move(full);
      out.windows.resize(prefixLength);
      out.nameOffset = prefixLength;
      if (!found)
        out.windows += out.givenName;
      else if (IsAscii(out.diskName))
        out.windows += out.diskName;
      else
        out.windows += NameFromDisk(out.diskName).name;
      return ERROR_SUCCESS;
    }
    if (!found) return ERROR_PATH_NOT_FOUND;
    memorable = memorable && answer.type == DT_DIR;
    bool isLink = false;
    if (const DWORD error = CheckDirectory(current, answer.type, &isLink)) return error;
    out.throughLink = out.throughLink || isLink;
  }
  return ERROR_SUCCESS;
}

DWORD ResolveForFile(std::string_view path, Resolved& out, bool drain) {
  const DWORD error = Resolve(path, out, false, drain);
  return error == ERROR_DIRECTORY ? ERROR_PATH_NOT_FOUND : error;
}

}  // namespace dtesk::platform::detail

namespace dtesk::platform {

std::optional<std::string> ResolvePosixPath(std::string_view windowsPath) {
  detail::Resolved resolved;
  if (detail::Resolve(windowsPath, resolved) != ERROR_SUCCESS) return std::nullopt;
  if (!resolved.exists && resolved.diskName.empty() && !resolved.isRoot) return std::nullopt;
  return resolved.posix;
}

}  // namespace dtesk::platform
