#include "platform/fs/open_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "dtesk/last_error.h"
#include "platform/fs/attributes.h"
#include "platform/fs/dir_cache.h"
#include "platform/fs/errors.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/sharing.h"
#include "platform/fs/sys.h"

namespace dtesk::platform::detail {
namespace {

constexpr UINT kAccessMask = 3;
constexpr UINT kModeCreate = 0x1000;
constexpr UINT kModeNoTruncate = 0x2000;
constexpr UINT kShareMask = 0x70;
constexpr UINT kShareExclusive = 0x10;

// shareCompat (0) and shareExclusive share nothing.
bool SharesNothing(UINT flags) {
  return (flags & kShareMask) == 0 || (flags & kShareMask) == kShareExclusive;
}

// Whether the entry at `posix`, open with status `st`, is rewritten in place rather than replaced:
// a rename would split a file with several hard links from its other names, and put a file in
// place of a symbolic link. 0 with `inPlace` set, or the Windows error of looking.
DWORD RewrittenInPlace(const std::string& posix, const struct stat& st, bool& inPlace) {
  inPlace = st.st_nlink > 1;
  if (inPlace) return ERROR_SUCCESS;
  struct stat own {};
  if (sys::StatAt(AT_FDCWD, posix.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0)
    return ErrorFromErrno(errno);
  inPlace = S_ISLNK(own.st_mode);
  return ERROR_SUCCESS;
}

void CloseQuietly(int fd) {
  if (fd >= 0) sys::Close(fd);
}

// Whether `path`, resolved now, still names the entry `before` opened.
bool ResolvesAgainTo(std::string_view path, const Resolved& before) {
  Resolved now;
  return ResolveForFile(path, now, false) == ERROR_SUCCESS && now.exists &&
         now.posix == before.posix;
}

// Flags of every open of an existing entry. A FIFO or device that the listing could not tell
// apart (reached through a link, or swapped in after the lookup) opens without waiting for a
// partner or a carrier and without becoming the controlling terminal; the look at the descriptor
// then refuses it. Regular files ignore O_NONBLOCK.
constexpr int kExistingEntryFlags = O_NONBLOCK | O_NOCTTY;

// Errors with which an open refuses what is no regular file (a socket; a device without driver).
bool RefusedAsNoFile(int error) { return error == ENXIO || error == ENODEV; }

}  // namespace

bool ListedAsSpecial(unsigned char type) {
  return type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK;
}

DWORD OpenFile(std::string_view path, UINT flags, OpenedFile& out, bool needStatus) {
  const UINT access = flags & kAccessMask;
  if (access == 3) return ERROR_INVALID_PARAMETER;
  const bool create = (flags & kModeCreate) != 0;
  const bool truncate = create && !(flags & kModeNoTruncate);
  const bool whole = truncate && SharesNothing(flags);
  for (int attempt = 0; attempt < kRaceAttempts; ++attempt) {
    if (attempt > 0) DrainAgainInScope();  // what was found is no longer so
    out.fd = -1;
    out.created = false;
    out.replaceWhole = false;
    // Only the first attempt of a read defers the drain; it is settled before anything is decided.
    bool settled = !(attempt == 0 && access == 0 && !create);
    DWORD error = ResolveForFile(path, out.resolved, settled);
    const Resolved& r = out.resolved;
    const auto settle = [&] {
      settled = true;
      return r.generation == 0 || CacheUnchangedSince(r.generation);
    };
    if (!settled && (error || r.isRoot || !r.exists) && !settle()) {
      error = ResolveForFile(path, out.resolved, false);
    }
    if (error) return error;
    if (r.isRoot) return ERROR_ACCESS_DENIED;
    if (r.exists && ListedAsSpecial(r.type)) {
      if (settled || settle()) return ERROR_ACCESS_DENIED;
      continue;  // changed meanwhile: resolve again
    }
    int fd;
    if (!r.exists) {
      if (!create) return ERROR_FILE_NOT_FOUND;
      if (r.diskName.empty()) return ERROR_INVALID_NAME;
      if (whole) {
        out.replaceWhole = true;  // the name appears with the whole content
        return ERROR_SUCCESS;
      }
      fd = sys::OpenAt(AT_FDCWD, r.posix.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
      if (fd < 0 && errno == EEXIST) continue;  // created meanwhile: open it as existing
      if (fd < 0) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
      out.created = true;
    } else {
      fd = sys::OpenAt(AT_FDCWD, r.posix.c_str(),
                       ((access == 0 && !truncate) ? O_RDONLY : O_RDWR) | kExistingEntryFlags);
      if (fd < 0) {
        const int openError = errno;
        if (openError == ENOENT) {
          ForgetUnwatchedListingsOnWayTo(r.posix);  // listed, yet gone: read the way again
          continue;
        }
        if (!settled && !settle()) continue;  // resolve again
        if (RefusedAsNoFile(openError)) return ERROR_ACCESS_DENIED;
        return ErrorFromErrno(openError);
      }
    }
    // Lock first, then look at what was locked: one fstat gives the type and whether the file
    // still has a name (a file unlinked between the open and the lock locks just as well; a
    // remove holds its lock until the name is gone, so a later open fails).
    const DWORD locked = AcquireSharing(fd, access, flags);
    if (!settled) {
      if (settle()) {
        if (!needStatus && r.watched && r.type == DT_REG) {
          if (locked) {
            CloseQuietly(fd);
            return locked;
          }
          out.fd = fd;
          return ERROR_SUCCESS;
        }
      } else if (!ResolvesAgainTo(path, r)) {
        CloseQuietly(fd);
        continue;
      }
    }
    if (sys::Fstat(fd, &out.st) != 0) {
      const DWORD error = ErrorFromErrno(errno);
      CloseQuietly(fd);
      return error;
    }
    if (!S_ISREG(out.st.st_mode)) {
      CloseQuietly(fd);
      return ERROR_ACCESS_DENIED;
    }
    if (locked) {
      CloseQuietly(fd);
      return locked;
    }
    if (out.st.st_nlink == 0) {
      CloseQuietly(fd);
      continue;
    }
    const bool writes = access != 0 || truncate;
    if (!out.created && writes) {
      const StoredAttributes stored = ReadStored(fd, out.st.st_dev);
      if (stored.error) {
        CloseQuietly(fd);
        return ErrorFromErrno(stored.error);
      }
      const DWORD attributes = AttributesOf(out.st, r.diskName, stored);
      const bool hiddenOrSystem = stored.present && (stored.value & (kHidden | kSystem));
      if ((attributes & kReadOnly) || (truncate && hiddenOrSystem)) {
        CloseQuietly(fd);
        return ERROR_ACCESS_DENIED;
      }
      bool inPlace = true;
      if (whole) {
        if (const DWORD error = RewrittenInPlace(r.posix, out.st, inPlace)) {
          CloseQuietly(fd);
          return error;
        }
      }
      if (!inPlace) {
        out.replaceWhole = true;
        out.fd = fd;
        return ERROR_SUCCESS;
      }
      if (truncate) {
        if (sys::Truncate(fd, 0) != 0) {
          const DWORD error = ErrorFromErrno(errno);
          CloseQuietly(fd);
          return error;
        }
        out.st.st_size = 0;
      }
    }
    if (out.created || truncate) MarkArchived(fd, out.st, r.diskName, out.created);
    out.fd = fd;
    return ERROR_SUCCESS;
  }
  return ERROR_SHARING_VIOLATION;
}

}  // namespace dtesk::platform::detail
