#pragma once

// The per-directory cache behind name resolution: for each directory looked into, its entries by
// spelling on disk and by folded code-page name. On local file systems one inotify descriptor for
// the whole process keeps every cached listing in step (one watch per directory, events applied by
// name, the queue drained before each lookup, everything dropped on overflow), so each answer
// reflects every change completed before the lookup began. A child made by fork starts a cache of
// its own, with a queue of its own. Where inotify cannot watch (network file
// systems, watch limit reached) a listing is checked against the directory's (device, inode,
// modification time, change time) at each lookup and, when taken within the time granularity of the
// directory's last change, cannot vouch for absence: a miss then scans again. The cache holds no
// descriptor per directory.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace dtesk::platform::detail {

// The listing that gave an answer (its identity only) and how many changes had been applied to it
// then. While no listing is dropped, a listing still at that count gives the same answers.
struct ListingStamp {
  const void* listing = nullptr;
  std::uint64_t changes = 0;
};

struct EntryAnswer {
  std::string diskName;    // spelling on disk
  unsigned char type = 0;  // DT_* from the listing (DT_UNKNOWN when not known)
  bool watched = false;    // the listing that answered is kept in step by inotify
  std::uint64_t generation =
      0;                    // the cache's generation when it answered (see CacheUnchangedSince)
  ListingStamp stamp;       // of the listing that answered
  std::uint64_t drops = 0;  // how many times the cache had dropped a listing then
};

// Looks up a name in the directory at `directory` (a POSIX path): the entry spelt `exact` if there
// is one, else the entry whose folded name is `folded` (the smallest spelling on disk when several
// match). `verify` re-checks the directory's identity at this lookup (a path that went through a
// link). Returns 0 with `answer` filled, ENOENT when no entry matches (`answer` empty), or the
// errno of listing the directory (ENOENT, ENOTDIR, EACCES, ... for the directory itself: see
// `*listFailed`). `exact` may be null (a name with no form on disk). `drain`: apply the changes
// queued so far first (a resolution asks for it at its first lookup; its later lookups answer as of
// then).
int FindEntry(const std::string& directory, const std::string_view* exact,
              const std::string& folded, bool verify, bool drain, EntryAnswer& answer,
              bool* listFailed);

// FindEntry once, under the same hold of the cache, it is sure that no listing was dropped since
// `drops` and that every listing of `stand` is still at its stamp; ESTALE, without a lookup, when
// one is not.
int FindEntryIfStanding(std::span<const ListingStamp> stand, std::uint64_t drops,
                        const std::string& directory, const std::string_view* exact,
                        const std::string& folded, bool drain, EntryAnswer& answer,
                        bool* listFailed);

// Applies the changes queued so far and tells whether the cache is as it was at `generation` (an
// answer's): no change applied, no listing dropped since. An answer of a watched listing given
// without draining first then still stands: nothing on the disk changed its names since it was
// given.
bool CacheUnchangedSince(std::uint64_t generation);

// Receives each entry of a listing: its spelling on disk, its DT_* type and the folded form of its
// Windows name ("" for a name that cannot be opened: its Windows form is shown with '?').
using EntryVisitor =
    std::function<void(std::string_view diskName, unsigned char type, std::string_view folded)>;

// Hands every entry of the directory at `directory` to `visit` ("." and ".." too, as DT_DIR, where
// the directory lists them), after applying the changes queued so far. A watched listing serves as
// it stands (`verify`: once the directory's identity is checked again); any other directory is read
// now, and that reading becomes its cached listing. `reread` reads it in any case. Returns 0, or
// the errno of reading; `*openFailed` tells whether the directory itself could not be opened.
int VisitDirectory(const std::string& directory, bool verify, bool reread,
                   const EntryVisitor& visit, bool* openFailed);

// As VisitDirectory without `reread`, for walks that read many directories while other threads
// look up names: a directory without a watched listing is read without holding the cache, and the
// reading becomes its cached listing (unless a change to it was applied before it could be kept).
int ListDirectory(const std::string& directory, bool verify, const EntryVisitor& visit,
                  bool* openFailed);

// An entry the cache listed on the way to `path` (a POSIX path) was not there when opened: forgets
// the listings of `path`'s directories that inotify does not keep in step, since their time stamps
// did not show the change (a server's coarse times, or the client's attribute cache), so that the
// next lookup reads them again.
void ForgetUnwatchedListingsOnWayTo(const std::string& path);

// Forgets everything cached (tests; a changed code page).
void DropDirectoryCache();
// Forgets everything cached, as DropDirectoryCache, without waiting for the change queue to close
// (it closes on a thread of its own): for the end of a walk that will not be looked at again.
void DropDirectoryCacheClosingQueueAside();

// Between BeginListingsNotKept and its EndListingsNotKept, VisitDirectory (without `reread`) reads
// a directory that has no watched listing without keeping what it read: no listing, no watch, so a
// walk that empties the directories it reads does not have each removal queued and applied to a
// listing that is about to go. The spans nest.
void BeginListingsNotKept();
void EndListingsNotKept();

// Between BeginDrainOnce and its EndDrainOnce, the lookups of this thread apply the queued changes
// once, at the first lookup that asks for it: every later answer is as of then, as the steps of one
// operation on one file (its look at the target, its opens) see the directories as they were when
// it began. A listed entry found missing on the disk (ForgetUnwatchedListingsOnWayTo) and
// DrainAgainInScope let the next lookup drain again. The spans nest; the outermost one decides.
void BeginDrainOnce();
void EndDrainOnce();

// Lets the next lookup of this thread drain again inside a BeginDrainOnce span: a caller resolves
// again because what the listings answered was not so on the disk.
void DrainAgainInScope();

// Says that this process has just given an entry a name (a new file's content put in place), which
// queues a change wherever the directory is watched: the next drain reads the queue at once
// instead of first asking whether it holds anything. Only saves a call; every drain still applies
// whatever is queued.
void ExpectQueuedChange();

}  // namespace dtesk::platform::detail
