#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace dtesk::cli {

// Lists, on a thread of its own, the directories a scan is about to reach, in the order the scan
// reaches them (each directory, then its subdirectories that are not symbolic links in byte order,
// down to `max_depth`), so that their listings already wait in the file layer's cache when the
// scan gets there. It keeps at most a few hundred directories ahead of the scan, so that a large
// tree does not crowd the cache with listings the scan needs only much later.
class DirectoryPrefetch {
 public:
  DirectoryPrefetch(std::string root, int max_depth);
  DirectoryPrefetch(const DirectoryPrefetch&) = delete;
  DirectoryPrefetch& operator=(const DirectoryPrefetch&) = delete;
  // Stops the listing and waits for the thread.
  ~DirectoryPrefetch();

  // The scan has reached one more directory.
  void Reached();

 private:
  void Walk(const std::string& directory, int depth);
  // Waits while the listing is far enough ahead; false once it is to stop.
  bool MayGoOn();

  int max_depth_;
  std::atomic<std::size_t> listed_{0};
  std::atomic<std::size_t> reached_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> waiting_{false};
  std::mutex mutex_;
  std::condition_variable wanted_;
  std::thread thread_;
};

}  // namespace dtesk::cli
