#include "platform/fs/dir_cache.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/fs/names.h"
#include "platform/fs/private_content.h"
#include "platform/fs/queue_watch.h"
#include "platform/fs/sys.h"

namespace dtesk::platform::detail {
namespace {

constexpr unsigned kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// At this many listings the cache drops the eighth it used longest ago (and gives their watches
// back): a walk's directories once it has left them. Dropping them together lets one drain take in
// the IN_IGNORED events of all those watches, where one at a time would cost a drain per listing
// taken.
constexpr std::size_t kMaxListings = 4096;
constexpr std::size_t kListingsKeptWhenFull = kMaxListings - kMaxListings / 8;
// Time stamps of unwatched (network) directories are trusted only this long after a change.
constexpr std::time_t kRacySeconds = 2;
// statx's mount identity that no later mount is given again while the system runs (a mount's
// device number is: an unmounted file system's goes to the next one mounted).
#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x00004000U
#endif
// Mounts whose kind of file system the cache remembers; past this many it starts the record again
// (a process that sees mounts come and go).
constexpr std::size_t kMountsRemembered = 256;

// Network and user-space file systems, where inotify does not see changes made elsewhere.
bool IsRemoteFileSystem(long type) {
  switch (static_cast<unsigned long>(type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x65735546:  // FUSE
    case 0x01021997:  // 9P
    case 0x73757245:  // Coda
    case 0x564C:      // NCP
    case 0x47504653:  // GPFS
    case 0x00C36400:  // Ceph
      return true;
    default:
      return false;
  }
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A hash of a name, a word at a time (the last word may overlap the one before). The final mix
// spreads every byte over all the bits: the index takes its slot from the low ones and its tags
// from the high ones.
std::uint64_t HashName(std::string_view name) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  const auto load = [&name]<typename Word>(Word, std::size_t at) {
    Word word;
    std::memcpy(&word, name.data() + at, sizeof word);
    return std::uint64_t{word};
  };
  const auto mix = [](std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * kMultiplier;
    return h ^ (h >> 32);
  };
  const std::size_t n = name.size();
  std::uint64_t h = n * kMultiplier;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) h = mix(h, load(std::uint64_t{}, i));
    if (n % 8) h = mix(h, load(std::uint64_t{}, n - 8));
  } else if (n >= 4) {
    h = mix(h, load(std::uint32_t{}, 0) | (load(std::uint32_t{}, n - 4) << 32));
  } else {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < n; ++i) word = (word << 8) | static_cast<unsigned char>(name[i]);
    h = mix(h, word);
  }
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9u;
  return h ^ (h >> 32);
}

// An open-addressing index from a name's hash to item numbers (several items may share a hash or a
// name). A probe reads one byte per slot, a few bits of the hash: the bytes of a whole directory's
// index stay in the processor's cache, so a lookup costs one trip to memory, for the entry itself.
class HashIndex {
 public:
  // Calls `visit(item)` for every item whose hash may be `hash` (the caller compares the names)
  // until it returns true.
  template <typename Visit>
  void ForEach(std::uint64_t hash, Visit visit) const {
    if (tags_.empty()) return;
    const std::uint8_t tag = TagOf(hash);
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      if (tags_[i] == kEmpty) return;
      if (tags_[i] == tag && visit(items_[i])) return;
    }
  }

  void Insert(std::uint64_t hash, std::uint32_t item) {
    if ((count_ + 1) * 2 > tags_.size()) Grow();
    Place(static_cast<std::uint32_t>(hash), TagOf(hash), item);
  }

  // Removes `item` stored under `hash`, moving later slots of its run back so that no probe stops
  // short of them.
  void Erase(std::uint64_t hash, std::uint32_t item) {
    if (tags_.empty()) return;
    std::size_t hole = hash & mask_;
    while (tags_[hole] == kEmpty || items_[hole] != item) {
      if (tags_[hole] == kEmpty) return;
      hole = (hole + 1) & mask_;
    }
    --count_;
    for (std::size_t next = (hole + 1) & mask_; tags_[next] != kEmpty; next = (next + 1) & mask_) {
      const std::size_t home = homes_[next] & mask_;
      // The slot may move into the hole unless its home lies after the hole, up to it.
      const bool homeBetween =
          hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
      if (homeBetween) continue;
      Put(hole, homes_[next], tags_[next], items_[next]);
      hole = next;
    }
    tags_[hole] = kEmpty;
  }

 private:
  static constexpr std::uint8_t kEmpty = 0;

  // The top bits of the hash (the bottom ones choose the slot), never kEmpty.
  static std::uint8_t TagOf(std::uint64_t hash) {
    return static_cast<std::uint8_t>((hash >> 57) | 0x80);
  }

  void Put(std::size_t slot, std::uint32_t home, std::uint8_t tag, std::uint32_t item) {
    tags_[slot] = tag;
    items_[slot] = item;
    homes_[slot] = home;
  }

  // Stores an item in the first free slot from its home (the low bits of its hash).
  void Place(std::uint32_t home, std::uint8_t tag, std::uint32_t item) {
    std::size_t i = home & mask_;
    while (tags_[i] != kEmpty) i = (i + 1) & mask_;
    Put(i, home, tag, item);
    ++count_;
  }

  void Grow() {
    const std::vector<std::uint8_t> tags = std::move(tags_);
    const std::vector<std::uint32_t> items = std::move(items_);
    const std::vector<std::uint32_t> homes = std::move(homes_);
    const std::size_t size = tags.empty() ? 16 : tags.size() * 2;
    tags_.assign(size, kEmpty);
    items_.assign(size, 0);
    homes_.assign(size, 0);
    mask_ = size - 1;
    count_ = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
      if (tags[i] != kEmpty) Place(homes[i], tags[i], items[i]);
    }
  }

  // One slot is the same index in the three arrays; only the tags are read by every probe.
  std::vector<std::uint8_t> tags_;
  std::vector<std::uint32_t> items_;
  // The low half of each hash: where a slot belongs when others move (an index never has 2^32
  // slots).
  std::vector<std::uint32_t> homes_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

struct Listing;
// A listing kept, under the path of its directory.
using KeptListing = std::pair<const std::string, Listing>;

struct Listing {
  dev_t device = 0;
  ino_t inode = 0;
  std::uint64_t mount = 0;  // the mount's lasting identity (0: the system tells none)
  timespec mtime{};
  timespec ctime{};
  std::time_t scannedAt = 0;
  int watch = -1;                    // -1: not watched, checked by time stamps
  bool dot = false, dotDot = false;  // whether the directory lists "." and ".."
  std::uint64_t changes = 0;         // entries added, removed or retyped since it was read
  // Its place in the cache's order of use (set while the cache keeps it).
  std::list<KeptListing*>::iterator useOrder{};
  // Its path in the cache's ordered index of paths (set while the cache keeps it).
  std::set<std::string>::iterator pathOrder{};
  // Looked up under a shared hold since it was last put first in that order (set through
  // std::atomic_ref by the lookups that share the cache).
  alignas(std::atomic_ref<bool>::required_alignment) mutable bool usedShared = false;

  // The two names a lookup compares share one cache line (short names are held inside the
  // strings); the type is kept beside, in `types`.
  struct alignas(64) Entry {
    std::string folded;  // folded code-page name; "" when the name cannot be opened by it
    std::string name;    // spelling on disk ("" for a free item)
  };
  std::vector<Entry> entries;        // by item number; free items are reused
  std::vector<unsigned char> types;  // DT_* of each item
  std::vector<std::uint32_t> free;   // item numbers of free items
  HashIndex byName;                  // spelling on disk -> item
  HashIndex byFolded;                // folded name -> items (several when spellings differ in case)

  static constexpr std::uint32_t kNoItem = 0xFFFFFFFFu;

  // The number of the item spelt `name` (whose hash is `hash`), or kNoItem.
  std::uint32_t ItemNamed(std::string_view name, std::uint64_t hash) const {
    std::uint32_t found = kNoItem;
    byName.ForEach(hash, [&](std::uint32_t item) {
      if (entries[item].name != name) return false;
      found = item;
      return true;
    });
    return found;
  }

  // The folded form a listing files `name` under; "" when the name cannot be opened by it.
  static std::string FoldedForm(const std::string& name) {
    std::string folded;
    WindowsName windows = NameFromDisk(name);
    if (windows.openable) FoldNameInto(windows.name, folded);
    return folded;
  }

  void Add(const std::string& name, unsigned char type) {
    Add(std::string(name), FoldedForm(name), type);
  }

  void Add(std::string name, std::string folded, unsigned char type) {
    const std::uint64_t hash = HashName(name);
    ++changes;
    if (const std::uint32_t known = ItemNamed(name, hash); known != kNoItem) {
      types[known] = type;
      return;
    }
    std::uint32_t item;
    if (!free.empty()) {
      item = free.back();
      free.pop_back();
    } else {
      item = static_cast<std::uint32_t>(entries.size());
      entries.emplace_back();
      types.emplace_back();
    }
    Entry& entry = entries[item];
    entry.name = std::move(name);
    entry.folded = std::move(folded);
    types[item] = type;
    byName.Insert(hash, item);
    if (!entry.folded.empty()) byFolded.Insert(HashName(entry.folded), item);
  }

  void Remove(const std::string& name) {
    const std::uint32_t item = ItemNamed(name, HashName(name));
    if (item == kNoItem) return;
    ++changes;
    Entry& entry = entries[item];
    if (!entry.folded.empty()) byFolded.Erase(HashName(entry.folded), item);
    byName.Erase(HashName(entry.name), item);
    entry = Entry{};
    types[item] = 0;
    free.push_back(item);
  }

  template <typename Visit>
  void ForEachEntry(Visit visit) const {
    for (std::size_t item = 0; item < entries.size(); ++item) {
      if (!entries[item].name.empty()) visit(entries[item].name, types[item], entries[item].folded);
    }
  }

  // Racy: taken so soon after the directory's last change that a later change may share its time.
  bool Racy() const {
    const std::time_t changed = std::max(mtime.tv_sec, ctime.tv_sec);
    return scannedAt - changed <= kRacySeconds;
  }
};

// Tells the processor that this thread is waiting in a loop (and lets its sibling thread run).
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Sleeps while the word at `word` holds `value` (FUTEX_WAIT_PRIVATE), or wakes up to `count` of
// the threads asleep on it (FUTEX_WAKE_PRIVATE).
void FutexWait(std::atomic<int>& word, int value) {
  static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
  ::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr,
            0);
}
void FutexWake(std::atomic<int>& word, int count) {
  ::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr,
            0);
}

// The slots of the cache lock's sharers given out so far, and this thread's (kNoSlot: none yet).
constexpr unsigned kNoSlot = ~0u;
constinit std::atomic<std::uint64_t> g_sharerSlotsGiven{0};
thread_local unsigned t_sharerSlot = kNoSlot;

// How long a thread that finds the cache's lock taken spins before it sleeps: its holders keep it
// for a lookup, a few microseconds, and falling asleep and being woken costs more than the wait.
constexpr int kSpins = 2000;

// The cache's lock. Lookups in listings that need nothing changed share it; whatever changes the
// cache (a drain, a listing kept or dropped) holds it alone. A thread that comes to hold it alone
// keeps out the lookups that come after it, so a walk's lookups never keep a drain waiting, and
// waits for the lookups already under way to finish.
//
// Holders alone take turns at `turn_` (0 free, 1 held, 2 held with a thread asleep or about to
// sleep on it; taking and giving back a free one is one atomic operation each). `writing_` is 0
// while lookups may come in, 1 while a holder alone keeps them out, 2 when one of them sleeps on
// it. The lookups in are counted in slots of their own threads (each on a cache line of its own,
// threads beyond the slots sharing them), so that walkers sharing the lock write to no common
// line; a slot has kAsleep set while a holder alone sleeps until its count is 0. A thread that
// goes to sleep sleeps in the kernel at once (the standard library's wait first yields the
// processor a dozen times, each a system call).
class CacheLock {
 public:
  void lock() {
    LockTurn();
    // Announced before the sharers are counted, and a sharer counts itself before it looks: one
    // of the two sees the other.
    writing_.store(1, std::memory_order_seq_cst);
    const std::uint64_t used =
        std::min<std::uint64_t>(g_sharerSlotsGiven.load(std::memory_order_seq_cst), kSlots);
    for (std::uint64_t i = 0; i < used; ++i) WaitUntilEmpty(slots_[i].sharers);
  }
  void unlock() {
    if (writing_.exchange(0, std::memory_order_release) == 2) FutexWake(writing_, INT_MAX);
    if (turn_.exchange(kFree, std::memory_order_release) == kContended) FutexWake(turn_, 1);
  }
  // From holding it alone to sharing it, letting in the lookups waiting meanwhile.
  void unlock_and_lock_shared() {
    Own().fetch_add(1, std::memory_order_relaxed);  // no holder alone can count it before unlock
    unlock();
  }

  void lock_shared() {
    std::atomic<int>& own = Own();
    for (;;) {
      own.fetch_add(1, std::memory_order_seq_cst);
      if (writing_.load(std::memory_order_seq_cst) == 0) return;
      Leave(own);
      WaitForWriter();
    }
  }
  void unlock_shared() { Leave(Own()); }

 private:
  static constexpr int kFree = 0, kHeld = 1, kContended = 2;
  // In a slot: a holder alone sleeps until the count beside it comes down to 0.
  static constexpr int kAsleep = 1 << 30;
  static constexpr unsigned kSlots = 16;

  struct alignas(64) Slot {
    std::atomic<int> sharers{0};
  };

  // This thread's slot, given out at its first shared hold (counted before the slot is first
  // used, so a holder alone that misses the count is seen by the lookup).
  std::atomic<int>& Own() {
    if (t_sharerSlot == kNoSlot)
      t_sharerSlot = static_cast<unsigned>(
          g_sharerSlotsGiven.fetch_add(1, std::memory_order_seq_cst) % kSlots);
    return slots_[t_sharerSlot].sharers;
  }

  void WaitUntilEmpty(std::atomic<int>& slot) {
    for (int spin = 0;; ++spin) {
      int sharers = slot.load(std::memory_order_seq_cst);
      if ((sharers & ~kAsleep) == 0) {
        if (sharers != 0) slot.fetch_and(~kAsleep, std::memory_order_relaxed);
        return;
      }
      if (spin < kSpins) {
        CpuRelax();
        continue;
      }
      const int asleep = sharers | kAsleep;  // the last sharer out wakes it
      if (sharers == asleep ||
          slot.compare_exchange_weak(sharers, asleep, std::memory_order_relaxed)) {
        FutexWait(slot, asleep);
      }
    }
  }

  void LockTurn() {
    int expected = kFree;
    if (turn_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire)) return;
    for (int spin = 0; spin < kSpins; ++spin) {
      CpuRelax();
      expected = kFree;
      if (turn_.load(std::memory_order_relaxed) == kFree &&
          turn_.compare_exchange_weak(expected, kHeld, std::memory_order_acquire)) {
        return;
      }
    }
    while (turn_.exchange(kContended, std::memory_order_acquire) != kFree)
      FutexWait(turn_, kContended);
  }

  // The last sharer out of a slot wakes a holder alone asleep until the slot is empty.
  static void Leave(std::atomic<int>& slot) {
    if (slot.fetch_sub(1, std::memory_order_seq_cst) == (kAsleep | 1)) FutexWake(slot, 1);
  }

  void WaitForWriter() {
    for (int spin = 0; spin < kSpins; ++spin) {
      if (writing_.load(std::memory_order_acquire) == 0) return;
      CpuRelax();
    }
    int writing = 1;
    if (writing_.compare_exchange_strong(writing, 2, std::memory_order_acquire) || writing == 2)
      FutexWait(writing_, 2);
  }

  alignas(64) std::atomic<int> turn_{kFree};
  alignas(64) std::atomic<int> writing_{0};
  Slot slots_[kSlots];
};

// The listings of the last few directories looked into (the lookups of a path go down the same few
// levels over and over): found by comparing paths, without hashing them.
class RecentListings {
 public:
  Listing* Find(const std::string& directory) const {
    for (const Slot& slot : slots_) {
      if (slot.listing && slot.directory == directory) return slot.listing;
    }
    return nullptr;
  }
  void Remember(const std::string& directory, Listing* listing) {
    Slot& slot = slots_[next_];
    next_ = (next_ + 1) % kSlots;
    slot.directory = directory;
    slot.listing = listing;
  }
  void Forget(const Listing* listing) {
    for (Slot& slot : slots_) {
      if (slot.listing == listing) slot.listing = nullptr;
    }
  }
  void Clear() {
    for (Slot& slot : slots_) slot.listing = nullptr;
  }

 private:
  static constexpr std::size_t kSlots = 16;
  struct Slot {
    std::string directory;
    Listing* listing = nullptr;
  };
  Slot slots_[kSlots];
  std::size_t next_ = 0;
};

// The BeginDrainOnce spans open on this thread, and whether a drain has been made since the
// outermost began.
thread_local int t_drainScopes = 0;
thread_local bool t_drainedInScope = false;
// The BeginListingsNotKept spans open on this thread.
thread_local int t_listingsNotKept = 0;
// A name given by this process since the last drain (ExpectQueuedChange).
constinit std::atomic<bool> g_changeExpected{false};

class DirectoryCache {
  struct PathHash {
    std::size_t operator()(const std::string& path) const { return HashName(path); }
  };
  using ListingMap = std::unordered_map<std::string, Listing, PathHash>;
  using PathSet = std::set<std::string>;
  using UseOrder = std::list<KeptListing*>;
  using WatchMap = std::unordered_map<int, std::vector<std::string>>;

  // A listing read, with its entries in the cache's indexes made before the cache is taken, so that
  // keeping it takes no allocation while the cache is held.
  struct Prepared {
    ListingMap::node_type listing;
    PathSet::node_type path;
    UseOrder use;               // one element, moved into the order of use
    WatchMap::node_type watch;  // empty when the listing is not watched
  };

  // The listings of a cache dropped whole, with their indexes.
  struct Dropped {
    ListingMap listings;
    PathSet paths;
    UseOrder byUse;
    WatchMap watches;
  };

  // What listings dropped leave behind, freed once the cache is let go.
  struct Away {
    std::vector<ListingMap::node_type> listings;
    std::vector<PathSet::node_type> paths;
    std::vector<WatchMap::node_type> watches;
  };

  // Holds the cache while it lives; once it has let the cache go, gives back the watches released
  // meanwhile, so that those calls hold up no other thread. A watch given back late may by then
  // serve a listing or a reading again (the kernel hands out one watch per directory): its
  // IN_IGNORED event then drops that listing or marks that reading changed, and the directory is
  // read again, so no answer comes from a directory no longer watched.
  class Hold {
   public:
    explicit Hold(DirectoryCache& cache) : cache_(cache) { cache_.mutex_.lock(); }
    ~Hold() {
      if (shared_) {
        cache_.mutex_.unlock_shared();
      } else {
        TakeUnwatched();
        cache_.mutex_.unlock();
      }
      for (const int watch : unwatched_) sys::InotifyRemoveWatch(inotify_, watch);
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // From here on shares the cache with lookups: for looking at listings only, as a SharedHold.
    void Share() {
      TakeUnwatched();
      cache_.mutex_.unlock_and_lock_shared();
      shared_ = true;
    }

   private:
    void TakeUnwatched() {
      unwatched_.swap(cache_.unwatched_);
      inotify_ = cache_.inotify_;
    }

    DirectoryCache& cache_;
    bool shared_ = false;
    std::vector<int> unwatched_;
    int inotify_ = -1;
  };

  // Shares the cache with other lookups while it lives: only for looking at listings, changing
  // nothing but their marks of use.
  class SharedHold {
   public:
    explicit SharedHold(DirectoryCache& cache) : cache_(cache) {
      cache_.mutex_.lock_shared();
      cache_.WatchQueueHere();
    }
    ~SharedHold() { cache_.mutex_.unlock_shared(); }
    SharedHold(const SharedHold&) = delete;
    SharedHold& operator=(const SharedHold&) = delete;

   private:
    DirectoryCache& cache_;
  };

 public:
  // Room for a full cache's listings and watches from the start, so that keeping a listing never
  // rehashes them while the other threads wait.
  DirectoryCache() { TakeRoomForAFullCache(); }

  int Find(const std::string& directory, const std::string_view* exact, const std::string& folded,
           bool verify, bool drain, EntryAnswer& answer, bool* listFailed) {
    const Queue queue = drain ? LookAtQueue() : Queue::kNotAsked;
    *listFailed = false;
    if (!verify && NoDrainDue(drain, queue)) {
      const SharedHold hold(*this);
      if (const Listing* listing = WatchedListingShared(directory))
        return FindInWatched(*listing, exact, folded, answer);
    }
    const Hold hold(*this);
    if (drain) Drain(queue);
    return FindHeld(directory, exact, folded, verify, answer, listFailed);
  }

  int FindIfStanding(std::span<const ListingStamp> stand, std::uint64_t drops,
                     const std::string& directory, const std::string_view* exact,
                     const std::string& folded, bool drain, EntryAnswer& answer, bool* listFailed) {
    const Queue queue = drain ? LookAtQueue() : Queue::kNotAsked;
    *listFailed = false;
    if (NoDrainDue(drain, queue)) {
      const SharedHold hold(*this);
      if (!Standing(stand, drops)) return ESTALE;
      if (const Listing* listing = WatchedListingShared(directory))
        return FindInWatched(*listing, exact, folded, answer);
    }
    const Hold hold(*this);
    if (drain) Drain(queue);
    if (!Standing(stand, drops)) return ESTALE;
    return FindHeld(directory, exact, folded, false, answer, listFailed);
  }

  bool UnchangedSince(std::uint64_t generation) {
    const Queue queue = LookAtQueue();
    if (NoDrainDue(true, queue)) {
      const SharedHold hold(*this);
      return generation_ == generation;
    }
    const Hold hold(*this);
    Drain(queue);
    return generation_ == generation;
  }

  int Visit(const std::string& directory, bool verify, bool reread, const EntryVisitor& visit,
            bool* openFailed) {
    if (!verify && !reread && VisitShared(directory, visit) == Shared::kVisited) {
      *openFailed = false;
      return 0;
    }
    const Hold hold(*this);
    return VisitHeld(directory, verify, reread, visit, openFailed);
  }

  // As Visit, but a directory without a watched listing is read while the cache serves others. The
  // watch is set before the reading, so the changes queued while reading are applied to the listing
  // once it is kept; only when a drain met one of them before that is the reading dropped and the
  // directory read again the ordinary way.
  int List(const std::string& directory, bool verify, const EntryVisitor& visit, bool* openFailed) {
    *openFailed = false;
    const Shared shared = verify ? Shared::kDrainDue : VisitShared(directory, visit);
    if (shared == Shared::kVisited) return 0;
    if (shared == Shared::kDrainDue) {
      const Queue queue = LookAtQueue();
      const Hold hold(*this);
      Drain(queue);
      if (const Listing* listing = WatchedListing(directory, verify)) {
        VisitListing(*listing, visit);
        return 0;
      }
    }
    const int fd = sys::OpenAt(AT_FDCWD, directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
      *openFailed = true;
      return errno;
    }
    Listing listing;
    if (const int error = Stamp(fd, listing)) return error;
    std::list<Reading>::iterator reading;
    int inotify = -1;
    if (verify || !BeginReadingShared(directory, listing.mount, reading, inotify)) {
      const Hold hold(*this);
      const Listing* known = WatchedListing(directory, verify);
      if (known || IsRemote(fd, listing.mount) || Inotify() < 0) {
        sys::Close(fd);
        if (!known) return VisitHeld(directory, verify, false, visit, openFailed);
        VisitListing(*known, visit);
        return 0;
      }
      reading = readings_.emplace(readings_.end());
      reading->directory = directory;
      inotify = inotify_;
    }
    // Until the reading tells its watch, every change applied counts as one to this directory;
    // from then on, a change to it or to a directory on its way.
    listing.watch = sys::InotifyAddWatch(inotify, directory.c_str(), kWatchMask);
    reading->watch.store(listing.watch, std::memory_order_release);
    const bool stillThere = StillAtPath(directory, listing);
    const int error = ReadEntries(fd, listing);
    const int watch = listing.watch;
    Prepared prepared = Prepare(directory, std::move(listing));
    Away away;  // declared before the hold: freed once the cache is let go
    Hold hold(*this);
    const bool changed = reading->changed;
    readings_.erase(reading);
    const bool keep =
        !error && !changed && stillThere && watch >= 0 && listings_.count(directory) == 0;
    if (!keep && !changed) ReleaseWatch(watch);
    const Listing* kept = nullptr;
    if (keep) {
      MakeRoom(&away);
      kept = &InstallPrepared(prepared);
    }
    // Once the reading's own watch is kept: it may be one of those deferred.
    ReleaseDeferredWatches();
    if (error) return error;
    if (!kept) return VisitHeld(directory, verify, false, visit, openFailed);
    hold.Share();  // the other walkers go on while this one takes in what it read
    VisitListing(*kept, visit);
    return 0;
  }

  void DropAll() {
    const Hold hold(*this);
    Reset();
  }

  // As DropAll, but the change queue is closed on a thread of its own: the kernel lets go of the
  // watches on it before that close returns, which takes milliseconds even for a few watches. The
  // listings dropped are freed on that thread once the queue is closed (a process that exits
  // meanwhile never spends the time).
  void DropAllClosingQueueAside() {
    auto dropped = std::make_unique<Dropped>();
    int queue = -1;
    {
      const Hold hold(*this);
      queue = std::exchange(inotify_, -2);
      dropped->listings.swap(listings_);
      dropped->paths.swap(paths_);
      dropped->byUse.swap(byUse_);
      dropped->watches.swap(watches_);
      Reset();
      TakeRoomForAFullCache();
    }
    auto close = [queue, dropped = std::move(dropped)]() mutable {
      if (queue >= 0) ::close(queue);
      dropped.reset();
    };
    try {
      std::thread(std::move(close)).detach();
    } catch (const std::system_error&) {
      if (queue >= 0) ::close(queue);  // no thread to be had: closed here
    }
  }

  // The cache a child made by fork starts with in place of `inherited`, the parent's as fork found
  // it. That one shares the parent's change queue (one open queue for both: an event read by
  // either process is gone for the other) and may have been in the middle of a change on a thread
  // the child does not have, its lock held: the child closes its copy of the queue, never uses it
  // again and lists every directory afresh. Its counts go on from the inherited ones, so no
  // answer or stamp taken before the fork stands for a listing of the new cache.
  static DirectoryCache* StartedAfresh(const DirectoryCache& inherited) {
    if (inherited.inotify_ >= 0) sys::Close(inherited.inotify_);
    auto* fresh = new DirectoryCache;
    fresh->inherited_ = &inherited;
    fresh->generation_ = inherited.generation_ + 1;
    fresh->drops_ = inherited.drops_ + 1;
    fresh->queueOpenings_ = inherited.queueOpenings_;
    t_drainedInScope = false;
    return fresh;
  }

  void ForgetUnwatchedOnWayTo(const std::string& path) {
    const Hold hold(*this);
    t_drainedInScope = false;  // the listings met something the queue may tell about
    for (std::size_t end = path.rfind('/'); end != std::string::npos && end > 0;
         end = path.rfind('/', end - 1)) {
      // A directory's listing is kept under its path with or without a final '/'.
      for (const std::size_t length : {end, end + 1}) {
        const std::string directory = path.substr(0, length);
        auto it = listings_.find(directory);
        if (it != listings_.end() && it->second.watch < 0) DropListing(directory);
      }
    }
    auto root = listings_.find("/");
    if (root != listings_.end() && root->second.watch < 0) DropListing("/");
  }

 private:
  // With nothing dropped since `drops`, every stamped listing is still where it was: whether each
  // is still at its stamp.
  bool Standing(std::span<const ListingStamp> stand, std::uint64_t drops) const {
    if (drops_ != drops) return false;
    return std::all_of(stand.begin(), stand.end(), [](const ListingStamp& stamp) {
      return static_cast<const Listing*>(stamp.listing)->changes == stamp.changes;
    });
  }

  // The listing of `directory` when inotify keeps it in step, else null; under a shared hold.
  const Listing* WatchedListingShared(const std::string& directory) const {
    auto it = listings_.find(directory);
    if (it == listings_.end() || it->second.watch < 0) return nullptr;
    std::atomic_ref<bool> used(it->second.usedShared);
    if (!used.load(std::memory_order_relaxed)) used.store(true, std::memory_order_relaxed);
    return &it->second;
  }

  // FindHeld's answer from a watched listing, which needs nothing read or changed.
  int FindInWatched(const Listing& listing, const std::string_view* exact,
                    const std::string& folded, EntryAnswer& answer) const {
    answer.generation = generation_;
    answer.watched = true;
    answer.stamp = {&listing, listing.changes};
    answer.drops = drops_;
    return Lookup(listing, exact, folded, answer) ? 0 : ENOENT;
  }

  enum class Shared {
    kVisited,    // a watched listing answered
    kNoListing,  // with the queued changes applied, no watched listing is kept
    kDrainDue,   // the queue holds changes to apply first
  };

  // Hands the entries of a watched listing of `directory` to `visit` under a shared hold, when the
  // queued changes need no drain first.
  Shared VisitShared(const std::string& directory, const EntryVisitor& visit) {
    if (!NoDrainDue(true, LookAtQueue())) return Shared::kDrainDue;
    const SharedHold hold(*this);
    const Listing* listing = WatchedListingShared(directory);
    if (!listing) return Shared::kNoListing;
    VisitListing(*listing, visit);
    return Shared::kVisited;
  }

  int FindHeld(const std::string& directory, const std::string_view* exact,
               const std::string& folded, bool verify, EntryAnswer& answer, bool* listFailed) {
    *listFailed = false;
    answer.generation = generation_;
    Listing* listing = nullptr;
    bool fresh = false;
    Listing* known = recent_.Find(directory);
    if (!known) {
      auto it = listings_.find(directory);
      if (it != listings_.end()) {
        known = &it->second;
        recent_.Remember(directory, known);
      }
    }
    if (known) {
      Touch(*known);
      listing = known;
      if (listing->watch < 0 || verify) {
        struct stat st {};
        if (sys::StatAt(AT_FDCWD, directory.c_str(), &st, 0) != 0) {
          *listFailed = true;
          const int error = errno;
          DropListing(directory);
          return error;
        }
        const bool same = st.st_dev == listing->device && st.st_ino == listing->inode;
        const bool unchanged =
            same && (listing->watch >= 0 || (SameTime(st.st_mtim, listing->mtime) &&
                                             SameTime(st.st_ctim, listing->ctime)));
        if (!unchanged) listing = nullptr;
      }
    }
    if (!listing) {
      if (const int error = Scan(directory, listing)) {
        *listFailed = true;
        return error;
      }
      fresh = true;
    }
    answer.watched = listing->watch >= 0;
    answer.stamp = {listing, listing->changes};
    answer.drops = drops_;
    if (Lookup(*listing, exact, folded, answer)) return 0;
    if (!fresh && listing->watch < 0 && listing->Racy()) {
      if (const int error = Scan(directory, listing)) {
        *listFailed = true;
        return error;
      }
      answer.stamp = {listing, listing->changes};
      answer.drops = drops_;
      if (Lookup(*listing, exact, folded, answer)) return 0;
    }
    return ENOENT;
  }

  // A directory being read by List without the cache held: what its watch reported meanwhile.
  struct Reading {
    std::string directory;
    std::atomic<int> watch{kWatchNotKnown};  // set by the reading thread, without the cache held
    bool changed = false;  // a change that may concern the directory was applied, or the cache
                           // started again
  };
  static constexpr int kWatchNotKnown = -2;

  // Begins a reading of `directory` (on the mount `mount`) under a shared hold, where that needs
  // nothing changed but the list of readings: false when the cache has to be held alone for it (a
  // listing of it kept meanwhile, a mount not looked at yet, the change queue not open yet).
  bool BeginReadingShared(const std::string& directory, std::uint64_t mount,
                          std::list<Reading>::iterator& reading, int& inotify) {
    const SharedHold hold(*this);
    if (inotify_ < 0 || listings_.count(directory) != 0) return false;
    const auto remote = remoteMounts_.find(mount);
    if (remote == remoteMounts_.end() || remote->second) return false;
    const std::lock_guard lock(readingsBegun_);
    reading = readings_.emplace(readings_.end());
    reading->directory = directory;
    inotify = inotify_;
    return true;
  }

  int VisitHeld(const std::string& directory, bool verify, bool reread, const EntryVisitor& visit,
                bool* openFailed) {
    Drain();
    *openFailed = false;
    Listing* listing = reread ? nullptr : WatchedListing(directory, verify);
    if (!listing && !reread && t_listingsNotKept > 0)
      return VisitUnkept(directory, visit, openFailed);
    if (!listing) {
      if (const int error = Scan(directory, listing, openFailed)) return error;
    }
    VisitListing(*listing, visit);
    return 0;
  }

  // Reads the directory at `directory` and hands its entries to `visit` without keeping them.
  static int VisitUnkept(const std::string& directory, const EntryVisitor& visit,
                         bool* openFailed) {
    const int fd = sys::OpenAt(AT_FDCWD, directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
      *openFailed = true;
      return errno;
    }
    Listing listing;
    if (const int error = ReadEntries(fd, listing)) return error;
    VisitListing(listing, visit);
    return 0;
  }

  static void VisitListing(const Listing& listing, const EntryVisitor& visit) {
    if (listing.dot) visit(".", DT_DIR, ".");
    if (listing.dotDot) visit("..", DT_DIR, "..");
    listing.ForEachEntry(visit);
  }

  // The identity, mount and time stamps of the directory open as `fd` (closed on failure): 0 or
  // the errno.
  static int Stamp(int fd, Listing& listing) {
    struct statx st {};
    constexpr unsigned kWanted =
        STATX_TYPE | STATX_INO | STATX_MTIME | STATX_CTIME | STATX_MNT_ID_UNIQUE;
    if (sys::StatxAt(fd, "", AT_EMPTY_PATH, kWanted, &st) != 0) {
      const int error = errno;
      sys::Close(fd);
      return error;
    }
    listing.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    listing.inode = st.stx_ino;
    listing.mount = (st.stx_mask & STATX_MNT_ID_UNIQUE) ? st.stx_mnt_id : 0;
    listing.mtime = {st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec};
    listing.ctime = {st.stx_ctime.tv_sec, st.stx_ctime.tv_nsec};
    listing.scannedAt = std::time(nullptr);
    return 0;
  }

  // Whether `directory` still names the directory `listing` was stamped from, once its watch is
  // added. The directory is opened and watched by path: one renamed onto the path in between
  // would leave the watch on it and the names of the other in the listing. A change after this
  // check reaches the watch's queue, so the listing is trusted only when it passes.
  static bool StillAtPath(const std::string& directory, const Listing& listing) {
    struct stat st {};
    return sys::StatAt(AT_FDCWD, directory.c_str(), &st, 0) == 0 && st.st_dev == listing.device &&
           st.st_ino == listing.inode;
  }

  // Reads the entries of the directory open as `fd` into `listing` and closes `fd`: 0 or the errno.
  // The first eight bytes of `text` (zeros past its end) as a number that orders as they do.
  static std::uint64_t LeadingBytes(std::string_view text) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      key = (key << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    }
    return key;
  }

  // Room for the entries of most directories, taken at once.
  static constexpr std::size_t kFewEntries = 16;

  // Reads the directory's entries into `listing` in the order of their folded names: the order in
  // which searches hand them out and a caller then opens them, so that those lookups go through the
  // entries in the order they lie in memory.
  static int ReadEntries(int fd, Listing& listing) {
    struct Read {
      std::string folded, name;
      unsigned char type;
    };
    std::vector<Read> read;
    read.reserve(kFewEntries);
    alignas(struct dirent64) char buffer[32768];
    int readError = 0;
    for (;;) {
      const ssize_t length = sys::ReadDirectoryEntries(fd, buffer, sizeof buffer);
      if (length <= 0) {
        if (length < 0) readError = errno;
        break;
      }
      for (ssize_t offset = 0; offset < length;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
        offset += entry->d_reclen;
        const char* name = entry->d_name;
        if (name[0] == '.' && name[1] == '\0') {
          listing.dot = true;
          continue;
        }
        if (name[0] == '.' && name[1] == '.' && name[2] == '\0') {
          listing.dotDot = true;
          continue;
        }
        if (IsPrivateName(name)) continue;  // a write's new content, not yet in place
        std::string spelling(name);
        std::string folded = Listing::FoldedForm(spelling);
        read.push_back({std::move(folded), std::move(spelling), entry->d_type});
      }
    }
    sys::Close(fd);
    // An index sorted by the first eight bytes of each folded name, taken as one number, settles
    // most comparisons without comparing strings.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> order(read.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
      order[i] = {LeadingBytes(read[i].folded), static_cast<std::uint32_t>(i)};
    }
    std::sort(order.begin(), order.end(), [&read](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      const Read& x = read[a.second];
      const Read& y = read[b.second];
      return x.folded != y.folded ? x.folded < y.folded : x.name < y.name;
    });
    listing.entries.reserve(listing.entries.size() + read.size());
    listing.types.reserve(listing.types.size() + read.size());
    for (const auto& [key, i] : order) {
      listing.Add(std::move(read[i].name), std::move(read[i].folded), read[i].type);
    }
    return readError;
  }

  Listing& Install(const std::string& directory, Listing&& listing) {
    if (listing.watch >= 0) watches_[listing.watch].push_back(directory);
    auto [place, added] = listings_.try_emplace(directory);
    if (added) {
      listing.pathOrder = paths_.insert(directory).first;
      byUse_.push_front(&*place);
      listing.useOrder = byUse_.begin();
    } else {
      ++drops_;  // the listing kept there before is gone
      listing.useOrder = place->second.useOrder;
      listing.pathOrder = place->second.pathOrder;
    }
    Listing& installed = place->second = std::move(listing);
    Touch(installed);
    recent_.Remember(directory, &installed);
    return installed;
  }

  // A listing of `directory`, and its entries in the indexes, to be kept by InstallPrepared.
  static Prepared Prepare(const std::string& directory, Listing&& listing) {
    thread_local ListingMap listings;
    thread_local PathSet paths;
    thread_local WatchMap watches;
    Prepared prepared;
    if (listing.watch >= 0) {
      watches.try_emplace(listing.watch, std::vector<std::string>{directory});
      prepared.watch = watches.extract(watches.begin());
    }
    listings.try_emplace(directory, std::move(listing));
    prepared.listing = listings.extract(listings.begin());
    paths.insert(directory);
    prepared.path = paths.extract(paths.begin());
    prepared.use.emplace_back();
    return prepared;
  }

  // Keeps a prepared listing of a directory that has none kept.
  Listing& InstallPrepared(Prepared& prepared) {
    const auto place = listings_.insert(std::move(prepared.listing)).position;
    Listing& installed = place->second;
    const std::string& directory = place->first;
    if (!prepared.watch.empty()) {
      auto known = watches_.find(prepared.watch.key());
      if (known == watches_.end())
        watches_.insert(std::move(prepared.watch));
      else
        known->second.push_back(directory);
    }
    byUse_.splice(byUse_.begin(), prepared.use);
    byUse_.front() = &*place;
    installed.useOrder = byUse_.begin();
    installed.usedShared = false;
    recent_.Remember(directory, &installed);
    installed.pathOrder = paths_.insert(std::move(prepared.path)).position;
    return installed;
  }

  void MarkReadingsChanged() {
    for (Reading& reading : readings_) reading.changed = true;
  }

  // Marks the readings under way that `event` may concern: those whose watch is not known yet or
  // is the event's, and, for a directory added, removed or moved (or the watched one itself gone),
  // those at or below it. `tracked`: the paths of the event's watch where listings keep it.
  void MarkReadingsConcerned(const struct inotify_event& event,
                             const std::vector<std::string>* tracked) {
    if (readings_.empty()) return;
    const bool self = (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0;
    const bool subdirectory = (event.mask & IN_ISDIR) != 0 && event.len != 0;
    std::vector<std::string> paths;
    if (tracked) paths = *tracked;
    for (Reading& reading : readings_) {
      if (reading.watch.load(std::memory_order_acquire) == event.wd)
        paths.push_back(reading.directory);
    }
    // An event of a watch that neither a listing nor a reading holds: one given back (only while
    // no reading was under way), or a reading's own.
    const bool unknown = paths.empty() && (event.mask & IN_IGNORED) == 0;
    for (Reading& reading : readings_) {
      const int watch = reading.watch.load(std::memory_order_acquire);
      if (watch == kWatchNotKnown || watch == event.wd || (unknown && (self || subdirectory))) {
        reading.changed = true;
        continue;
      }
      if (!self && !subdirectory) continue;  // an entry of another directory
      for (const std::string& path : paths) {
        const std::string moved = self ? path : JoinPath(path, event.name);
        if (IsWithin(reading.directory, moved)) reading.changed = true;
      }
    }
  }

  // The exact spelling first, else the smallest spelling with the same folded name. An exact
  // ASCII spelling always lies in the bucket of its folded name, so one lookup serves both there;
  // other names can convert back to another byte form, so their spelling is looked up on its own.
  static bool Lookup(const Listing& listing, const std::string_view* exact,
                     const std::string& folded, EntryAnswer& answer) {
    auto answerWith = [&](std::uint32_t item) {
      answer.diskName = listing.entries[item].name;
      answer.type = listing.types[item];
      return true;
    };
    std::uint32_t spelt = Listing::kNoItem;
    std::uint32_t smallest = Listing::kNoItem;
    listing.byFolded.ForEach(HashName(folded), [&](std::uint32_t item) {
      const Listing::Entry& entry = listing.entries[item];
      if (entry.folded != folded) return false;
      if (exact && entry.name == *exact) {
        spelt = item;
        return true;
      }
      if (smallest == Listing::kNoItem || entry.name < listing.entries[smallest].name)
        smallest = item;
      return false;
    });
    if (spelt != Listing::kNoItem) return answerWith(spelt);
    if (exact && !IsAscii(*exact)) {
      const std::uint32_t item = listing.ItemNamed(*exact, HashName(*exact));
      if (item != Listing::kNoItem) return answerWith(item);
    }
    if (smallest == Listing::kNoItem) return false;
    return answerWith(smallest);
  }

  // The listing of `directory` when inotify keeps it in step (`verify`: and the path still leads to
  // the directory it was taken of), else null.
  Listing* WatchedListing(const std::string& directory, bool verify) {
    auto it = listings_.find(directory);
    if (it == listings_.end() || it->second.watch < 0) return nullptr;
    if (verify) {
      struct stat st {};
      if (sys::StatAt(AT_FDCWD, directory.c_str(), &st, 0) != 0 || st.st_dev != it->second.device ||
          st.st_ino != it->second.inode) {
        return nullptr;
      }
    }
    Touch(it->second);
    return &it->second;
  }

  // Makes `listing` the one used last.
  void Touch(Listing& listing) {
    byUse_.splice(byUse_.begin(), byUse_, listing.useOrder);
    listing.usedShared = false;
  }

  // When the cache is full, drops the listings used longest ago down to kListingsKeptWhenFull
  // (`away`: as DropListing's). One looked up under a shared hold since it was put in its place is
  // put first instead.
  void MakeRoom(Away* away = nullptr) {
    if (listings_.size() < kMaxListings) return;
    while (listings_.size() > kListingsKeptWhenFull) {
      KeptListing& oldest = *byUse_.back();
      if (oldest.second.usedShared) {
        Touch(oldest.second);
        continue;
      }
      DropListing(oldest.first, away);
    }
  }

  void TakeRoomForAFullCache() {
    listings_.reserve(kMaxListings);
    watches_.reserve(kMaxListings);
  }

  void Reset() {
    ++generation_;
    ++drops_;
    recent_.Clear();
    MarkReadingsChanged();
    if (inotify_ >= 0) ::close(inotify_);
    inotify_ = -2;
    queue_.store(0, std::memory_order_release);
    listings_.clear();
    paths_.clear();
    byUse_.clear();
    watches_.clear();
    deferredWatches_.clear();
    unwatched_.clear();
  }

  int Inotify() {
    if (inotify_ == -2) {
      inotify_ = sys::InotifyInit();
      if (inotify_ >= 0) {
        const std::uint64_t opening = ++queueOpenings_;
        queue_.store(opening << 32 | static_cast<std::uint32_t>(inotify_),
                     std::memory_order_release);
      }
    }
    return inotify_;
  }

  // Whether the directory open as `fd`, on the mount `mount` (0: not known), lies on a file system
  // whose changes inotify does not see. Remembered by mount, never by device number: a device
  // number comes back with the next file system mounted once its own is gone.
  bool IsRemote(int fd, std::uint64_t mount) {
    auto known = remoteMounts_.find(mount);
    if (known != remoteMounts_.end()) return known->second;
    struct statfs fs {};
    const bool remote = sys::Fstatfs(fd, &fs) == 0 && IsRemoteFileSystem(fs.f_type);
    if (mount == 0) return remote;
    if (remoteMounts_.size() >= kMountsRemembered) remoteMounts_.clear();
    remoteMounts_.emplace(mount, remote);
    return remote;
  }

  int Scan(const std::string& directory, Listing*& result, bool* openFailed = nullptr) {
    DropListing(directory);
    MakeRoom();
    const int fd = sys::OpenAt(AT_FDCWD, directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
      if (openFailed) *openFailed = true;
      return errno;
    }
    Listing listing;
    if (const int error = Stamp(fd, listing)) return error;
    // The watch comes before the reading, so a change made while reading is also queued.
    if (!IsRemote(fd, listing.mount) && Inotify() >= 0) {
      listing.watch = sys::InotifyAddWatch(inotify_, directory.c_str(), kWatchMask);
      if (!StillAtPath(directory, listing)) {
        ReleaseWatch(listing.watch);
        listing.watch = -1;  // checked against the path at every use, like a network listing
      }
    }
    if (const int error = ReadEntries(fd, listing)) {
      ForgetWatch(listing.watch, directory);
      return error;
    }
    result = &Install(directory, std::move(listing));
    return 0;
  }

  void ForgetWatch(int watch, const std::string& directory, Away* away = nullptr) {
    if (watch < 0) return;
    auto it = watches_.find(watch);
    if (it != watches_.end()) {
      std::erase(it->second, directory);
      if (!it->second.empty()) return;
      if (away)
        away->watches.push_back(watches_.extract(it));
      else
        watches_.erase(it);
    }
    ReleaseWatch(watch);
  }

  // Gives the watch back unless a listing uses it. While a reading may use it (the kernel hands out
  // one watch per directory, however many paths lead there), that waits until no reading is left.
  void ReleaseWatch(int watch) {
    if (watch < 0 || watches_.count(watch) != 0) return;
    if (!readings_.empty()) {
      deferredWatches_.push_back(watch);
      return;
    }
    unwatched_.push_back(watch);
  }

  void ReleaseDeferredWatches() {
    if (!readings_.empty()) return;
    const std::vector<int> deferred = std::exchange(deferredWatches_, {});
    for (const int watch : deferred) ReleaseWatch(watch);
  }

  // `away`: where what the listing leaves goes, to be freed once the cache is let go; null: freed
  // now.
  void DropListing(const std::string& directory, Away* away = nullptr) {
    const auto it = listings_.find(directory);
    if (it != listings_.end()) DropListing(it, away);
  }

  void DropListing(ListingMap::iterator it, Away* away = nullptr) {
    ++generation_;
    ++drops_;
    recent_.Forget(&it->second);
    byUse_.erase(it->second.useOrder);
    const PathSet::iterator path = it->second.pathOrder;
    ForgetWatch(it->second.watch, it->first, away);  // before the key leaves
    if (!away) {
      paths_.erase(path);
      listings_.erase(it);
      return;
    }
    away->paths.push_back(paths_.extract(path));
    away->listings.push_back(listings_.extract(it));
  }

  // Drops `directory` and every listing below it (a directory renamed or removed takes its whole
  // subtree's paths with it).
  void DropSubtree(const std::string& directory) {
    std::vector<std::string> doomed;
    for (auto it = paths_.lower_bound(directory);
         it != paths_.end() && it->compare(0, directory.size(), directory) == 0; ++it) {
      if (IsWithin(*it, directory)) doomed.push_back(*it);
    }
    for (const std::string& path : doomed) DropListing(path);
  }

  // What a look at the change queue without the cache held found.
  enum class Queue { kNotAsked, kEmpty, kHolding };

  // Asks how much the change queue holds before the cache is taken, when a drain is due: a drain
  // reads and applies under one hold of the cache, so when the queue is found empty, every change
  // completed before this call began is applied by the time the cache is taken. A thread whose
  // poll of the queue has seen nothing since it last found the queue empty knows that without
  // asking (queue_watch.h).
  Queue LookAtQueue() const {
    if (t_drainScopes > 0 && t_drainedInScope) return Queue::kNotAsked;
    if (g_changeExpected.load(std::memory_order_relaxed)) return Queue::kHolding;
    const std::uint64_t queue = queue_.load(std::memory_order_acquire);
    if (queue == 0) return Queue::kNotAsked;
    if (QueueQuietHere(queue)) return Queue::kEmpty;
    const bool prepared = PrepareQueueLook(queue);
    int queued = 0;
    if (sys::InotifyQueued(static_cast<int>(queue & 0xFFFFFFFFu), &queued) != 0)
      return Queue::kNotAsked;
    QueueLooked(prepared, queued == 0);
    return queued == 0 ? Queue::kEmpty : Queue::kHolding;
  }

  // Lets this thread arm its poll of the queue (see LookAtQueue), with the cache held in either
  // way: the descriptor stays open meanwhile.
  void WatchQueueHere() const {
    if (inotify_ >= 0) WatchQueue(inotify_, queue_.load(std::memory_order_relaxed));
  }

  // Whether a lookup that asks for the queued changes to be applied first (`drain`), whose look at
  // the queue found `queue`, has none to apply: then it may share the cache. Inside a
  // BeginDrainOnce span, a queue found empty counts as the span's drain.
  static bool NoDrainDue(bool drain, Queue queue) {
    if (!drain || (t_drainScopes > 0 && t_drainedInScope)) return true;
    if (queue != Queue::kEmpty) return false;
    if (t_drainScopes > 0) t_drainedInScope = true;
    return true;
  }

  void Drain(Queue queue = Queue::kNotAsked) {
    if (inotify_ < 0) return;
    WatchQueueHere();
    if (t_drainScopes > 0) {
      if (t_drainedInScope) return;
      t_drainedInScope = true;
    }
    // An event is queued before the call that made its change returns, so an empty queue means
    // every change completed so far is applied. Asking how much is queued costs less than a read
    // that finds nothing, which is the usual answer; right after a name given here (a copy's
    // files, one after the other), the queue holds its event and is read at once.
    if (queue == Queue::kEmpty) return;
    const bool expected = g_changeExpected.exchange(false, std::memory_order_relaxed);
    if (queue == Queue::kNotAsked && !expected) {
      int queued = 0;
      if (sys::InotifyQueued(inotify_, &queued) == 0 && queued == 0) return;
    }
    for (;;) {
      const ssize_t length = sys::InotifyRead(inotify_, events_, sizeof events_);
      if (length <= 0) return;
      for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(events_ + offset);
        offset += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        if (event->mask & IN_Q_OVERFLOW) {
          Reset();
          return;
        }
        Apply(*event);
      }
      // A read that left room for another event emptied the queue: every change completed
      // before it began is applied, and the next read would find nothing.
      if (static_cast<std::size_t>(length) + kLargestEvent <= sizeof events_) return;
    }
  }

  void Apply(const struct inotify_event& event) {
    if (event.len != 0 && IsPrivateName(event.name)) return;  // never listed
    auto watched = watches_.find(event.wd);
    MarkReadingsConcerned(event, watched == watches_.end() ? nullptr : &watched->second);
    if (watched == watches_.end()) return;
    ++generation_;
    const std::vector<std::string> directories = watched->second;
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
      for (const std::string& directory : directories) DropSubtree(directory);
      return;
    }
    if (event.len == 0) return;
    const std::string name(event.name);
    for (const std::string& directory : directories) {
      auto it = listings_.find(directory);
      if (it == listings_.end()) continue;
      if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
        it->second.Add(name, (event.mask & IN_ISDIR) ? DT_DIR : DT_UNKNOWN);
      } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
        it->second.Remove(name);
      }
      if ((event.mask & IN_ISDIR) &&
          (event.mask & (IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE))) {
        DropSubtree(JoinPath(directory, name));
      }
    }
  }

  // Whether `path` is `directory` or lies below it.
  static bool IsWithin(const std::string& path, const std::string& directory) {
    return path.size() >= directory.size() && path.compare(0, directory.size(), directory) == 0 &&
           (path.size() == directory.size() || path[directory.size()] == '/' ||
            directory.back() == '/');
  }

  static std::string JoinPath(const std::string& directory, const std::string& name) {
    return directory.back() == '/' ? directory + name : directory + "/" + name;
  }

  CacheLock mutex_;
  // In a child made by fork, the cache it started in place of (StartedAfresh), left as it stood.
  const DirectoryCache* inherited_ = nullptr;
  std::uint64_t generation_ = 1;  // counts the changes applied and listings dropped
  std::uint64_t drops_ = 0;       // counts the listings dropped or replaced
  int inotify_ = -2;              // -2: not yet opened; -1: unavailable
  // inotify_ where it is open (its low 32 bits) and which opening of one it is (the high ones: a
  // closed descriptor's number comes back), for a look at the queue without the cache held; 0
  // while none is open. A look that meets a descriptor closed meanwhile (the cache started again)
  // finds no queue or a new, empty one: with every listing dropped, nothing is left for it to
  // bring in step.
  std::atomic<std::uint64_t> queue_{0};
  std::uint32_t queueOpenings_ = 0;
  ListingMap listings_;
  PathSet paths_;  // of listings_, in order: a subtree's paths lie together
  WatchMap watches_;
  std::unordered_map<std::uint64_t, bool> remoteMounts_;  // by mount: IsRemote
  RecentListings recent_;
  std::list<Reading> readings_;
  // Taken by the readings that begin under a shared hold, to add themselves to `readings_` (the
  // cache held alone needs it not).
  std::mutex readingsBegun_;
  std::vector<int> deferredWatches_;  // to give back once no reading is left
  std::vector<int> unwatched_;        // to give back once the cache is let go (Hold)
  UseOrder byUse_;                    // the listings of listings_, the one used last first
  // Where a drain reads the queued events (a member, so that a drain's calls keep to the stack's
  // usual pages).
  alignas(struct inotify_event) char events_[65536];
  static constexpr std::size_t kLargestEvent = sizeof(struct inotify_event) + NAME_MAX + 1;
};

// The process's cache: it lives until exit (static objects use it), and a child made by fork
// starts one of its own before anything else runs in it.
constinit DirectoryCache* g_cache = nullptr;

void StartCacheAfreshInChild() { g_cache = DirectoryCache::StartedAfresh(*g_cache); }

DirectoryCache& Cache() {
  static const bool started = [] {
    g_cache = new DirectoryCache;
    return pthread_atfork(nullptr, nullptr, StartCacheAfreshInChild) == 0;
  }();
  static_cast<void>(started);
  return *g_cache;
}

}  // namespace

int FindEntry(const std::string& directory, const std::string_view* exact,
              const std::string& folded, bool verify, bool drain, EntryAnswer& answer,
              bool* listFailed) {
  return Cache().Find(directory, exact, folded, verify, drain, answer, listFailed);
}

int FindEntryIfStanding(std::span<const ListingStamp> stand, std::uint64_t drops,
                        const std::string& directory, const std::string_view* exact,
                        const std::string& folded, bool drain, EntryAnswer& answer,
                        bool* listFailed) {
  return Cache().FindIfStanding(stand, drops, directory, exact, folded, drain, answer, listFailed);
}

int VisitDirectory(const std::string& directory, bool verify, bool reread,
                   const EntryVisitor& visit, bool* openFailed) {
  return Cache().Visit(directory, verify, reread, visit, openFailed);
}

int ListDirectory(const std::string& directory, bool verify, const EntryVisitor& visit,
                  bool* openFailed) {
  return Cache().List(directory, verify, visit, openFailed);
}

bool CacheUnchangedSince(std::uint64_t generation) { return Cache().UnchangedSince(generation); }

void ForgetUnwatchedListingsOnWayTo(const std::string& path) {
  Cache().ForgetUnwatchedOnWayTo(path);
}

void DropDirectoryCache() { Cache().DropAll(); }

void DropDirectoryCacheClosingQueueAside() { Cache().DropAllClosingQueueAside(); }

void BeginListingsNotKept() { ++t_listingsNotKept; }

void EndListingsNotKept() { --t_listingsNotKept; }

void DrainAgainInScope() { t_drainedInScope = false; }

void BeginDrainOnce() {
  if (t_drainScopes++ == 0) t_drainedInScope = false;
}

void EndDrainOnce() { --t_drainScopes; }

void ExpectQueuedChange() { g_changeExpected.store(true, std::memory_order_relaxed); }

}  // namespace dtesk::platform::detail
