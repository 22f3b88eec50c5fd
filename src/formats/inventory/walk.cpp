#include "formats/inventory/walk.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "dtesk/drive_map.h"
#include "dtesk/last_error.h"
#include "platform/fs/native_listing.h"
#include "platform/fs/tree_walk.h"

namespace dtesk::inventory {

namespace {

// The most threads that walk at once: beyond this the directory cache they share is the limit.
constexpr unsigned kMostWalkers = 4;

// The heap a helper thread readies before it walks: about what one walker of a large tree holds at
// most.
constexpr std::size_t kWalkerHeap = std::size_t{2} << 20;

// How far all the threads have come, for the progress callback.
struct Totals {
  std::atomic<std::size_t> directories{0};
  std::atomic<std::size_t> projects{0};
};

// One thread's walk.
struct Walker {
  LayoutScanner& scanner;
  int maxDepth;
  Totals& totals;
  // The first thread's callback, told the totals; null on the other threads.
  const std::function<void(std::size_t, std::size_t)>* progress;
  WalkResult result;
};

// The Windows error the file layer meets reading the directory at `directory`; a read that failed
// once and not again counts as a device error.
DWORD ReadError(const CString& directory) {
  dtesk::platform::DirectoryHandle handle;
  DWORD error = handle.Open(directory);
  std::vector<dtesk::platform::WalkEntry> listed;
  if (error == 0) error = handle.List(listed);
  return error != 0 ? error : ERROR_IO_DEVICE;
}

// Asks every layout about the directory whose entries are `names`, each entry found with its
// POSIX path.
void ScanOne(Walker& walker, DirectoryNames& names) {
  ++walker.result.directories;
  ++walker.totals.directories;
  std::vector<ScanEntry>& entries = walker.result.entries;
  if (std::optional<std::string> windows = dtesk::platform::PosixToWindowsPath(names.Path())) {
    const CString directory(std::move(*windows));
    if (!names.Complete()) {
      walker.result.unreadable.push_back(
          {names.Path(), std::string(directory.View()), ReadError(directory)});
    }
    const std::size_t first = entries.size();
    walker.scanner.ScanDirectory(directory, names.Complete() ? &names : nullptr, entries);
    walker.totals.projects += entries.size() - first;
    // A plain path maps back to the directory it came from: no need to resolve it again. Other
    // paths are resolved now, while the listings on their way are fresh in the directory cache.
    const bool plain = IsPlainWindowsPath(directory);
    for (std::size_t i = first; i < entries.size(); ++i) {
      ScanEntry& entry = entries[i];
      entry.posixPath = plain && entry.path == directory ? names.Path() : PosixPathOf(entry.path);
    }
  } else {
    walker.result.unreadable.push_back({names.Path(), std::nullopt, ERROR_INVALID_NAME});
  }
  if (walker.progress != nullptr && *walker.progress)
    (*walker.progress)(walker.totals.directories, walker.totals.projects);
}

// Reads a directory with `read` and scans it. The reading and every look the layouts take at the
// directory answer as of the moment the reading began: the directory changes queued by then are
// taken in once, not at every path resolved.
template <typename Read>
std::unique_ptr<DirectoryNames> ReadAndScan(Walker& walker, Read read) {
  const dtesk::platform::ChangesTakenOnce changes;
  std::unique_ptr<DirectoryNames> names = read();
  ScanOne(walker, *names);
  return names;
}

// Walks the subdirectories of the directory (scanned already, `depth` levels below the root)
// whose entries are `names`.
void WalkBelow(Walker& walker, DirectoryNames& names, int depth) {
  if (depth >= walker.maxDepth) return;
  for (const std::string& child : names.SubdirectoriesToWalk()) {
    const std::unique_ptr<DirectoryNames> below =
        ReadAndScan(walker, [&] { return names.TakeSubdirectory(child); });
    WalkBelow(walker, *below, depth + 1);
  }
}

void Append(WalkResult& into, WalkResult&& part) {
  into.entries.insert(into.entries.end(), std::make_move_iterator(part.entries.begin()),
                      std::make_move_iterator(part.entries.end()));
  into.directories += part.directories;
  into.unreadable.insert(into.unreadable.end(), std::make_move_iterator(part.unreadable.begin()),
                         std::make_move_iterator(part.unreadable.end()));
}

// The subtrees below the root, each walked whole by whichever thread takes it next. A subtree's
// top directory is read when a thread takes it, not before, so that its listing is fresh in the
// directory cache when the walk gets there.
class Subtrees {
 public:
  explicit Subtrees(DirectoryNames& root)
      : root_(root), spellings_(root.SubdirectoriesToWalk()), found_(spellings_.size()) {}

  std::size_t Count() const { return spellings_.size(); }

  // Walks subtrees until none is left. An exception is kept for the caller (the other threads
  // finish their subtrees).
  void Work(Walker& walker) {
    try {
      for (std::size_t i = next_++; i < spellings_.size(); i = next_++) {
        const std::unique_ptr<DirectoryNames> top = ReadAndScan(walker, [&] { return Take(i); });
        WalkBelow(walker, *top, 1);
        found_[i] = std::exchange(walker.result, {});
      }
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      next_ = spellings_.size();
    }
  }

  // The subtrees' findings in walk order, after every thread has finished.
  void CollectInto(WalkResult& result) {
    if (failure_) std::rethrow_exception(failure_);
    std::size_t entries = result.entries.size();
    for (const WalkResult& part : found_) entries += part.entries.size();
    result.entries.reserve(entries);  // each entry moved once
    for (WalkResult& part : found_) Append(result, std::move(part));
  }

 private:
  std::unique_ptr<DirectoryNames> Take(std::size_t i) {
    std::lock_guard lock(mutex_);  // the root keeps the subdirectories the layouts read
    return root_.TakeSubdirectory(spellings_[i]);
  }

  DirectoryNames& root_;
  std::vector<std::string> spellings_;
  std::vector<WalkResult> found_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::exception_ptr failure_;
};

unsigned WalkerCount(std::size_t subtrees) {
  const unsigned cores = dtesk::platform::UsableProcessors();
  return static_cast<unsigned>(
      std::min<std::size_t>({cores, kMostWalkers, std::max<std::size_t>(subtrees, 1)}));
}

}  // namespace

std::string PosixPathOf(const CString& windowsPath) {
  std::optional<std::string> posix = dtesk::platform::ResolvePosixPath(windowsPath.GetString());
  if (!posix) posix = dtesk::platform::WindowsToPosixPath(windowsPath.GetString());
  return posix.value_or(std::string());
}

WalkResult WalkTree(const std::string& root, const InventoryOptions& options) {
  Totals totals;
  const int maxDepth = options.maxDepth;
  LayoutScanner scanner(options.manager);
  Walker first{scanner, maxDepth, totals, &options.progress, {}};
  const std::unique_ptr<DirectoryNames> top =
      ReadAndScan(first, [&] { return std::make_unique<DirectoryNames>(root); });
  DirectoryNames& names = *top;
  if (maxDepth <= 0) {
    dtesk::platform::LetGoOfWalkListings();
    return std::move(first.result);
  }
  WalkResult result = std::exchange(first.result, {});

  Subtrees subtrees(names);
  std::vector<std::thread> helpers;
  for (unsigned i = 1; i < WalkerCount(subtrees.Count()); ++i) {
    helpers.emplace_back([&] {
      dtesk::platform::ReadyThreadHeap(kWalkerHeap);
      LayoutScanner own(options.manager);
      Walker walker{own, maxDepth, totals, nullptr, {}};
      subtrees.Work(walker);
    });
  }
  subtrees.Work(first);
  for (std::thread& helper : helpers) helper.join();
  dtesk::platform::LetGoOfWalkListings();
  subtrees.CollectInto(result);
  return result;
}

}  // namespace dtesk::inventory
