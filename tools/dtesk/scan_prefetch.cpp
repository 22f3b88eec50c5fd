#include "scan_prefetch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/fs/tree_walk.h"

namespace dtesk::cli {

namespace {

// How many directories the listing may run ahead of the scan; once there, it waits until the scan
// has come within half of that (so that it does not wake for every directory the scan reaches).
constexpr std::size_t kAhead = 512;
constexpr std::size_t kResumeAhead = kAhead / 2;

std::string ChildPath(const std::string& directory, const std::string& name) {
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

}  // namespace

DirectoryPrefetch::DirectoryPrefetch(std::string root, int max_depth) : max_depth_(max_depth) {
  thread_ = std::thread([this, root = std::move(root)] {
    // A listing that fails here costs the scan nothing but the time it would have saved: the scan
    // reads that directory itself and reports what it finds.
    try {
      Walk(root, 0);
    } catch (...) {
    }
  });
}

DirectoryPrefetch::~DirectoryPrefetch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wanted_.notify_one();
  thread_.join();
}

void DirectoryPrefetch::Reached() {
  const std::size_t reached = reached_.fetch_add(1) + 1;
  if (waiting_.load() && listed_.load() <= reached + kResumeAhead) {
    std::lock_guard lock(mutex_);
    wanted_.notify_one();
  }
}

bool DirectoryPrefetch::MayGoOn() {
  if (stopping_.load()) return false;
  if (listed_.load() < reached_.load() + kAhead) return true;
  std::unique_lock lock(mutex_);
  waiting_ = true;
  wanted_.wait(lock, [&] { return stopping_.load() || listed_.load() <= reached_.load() + kResumeAhead; });
  waiting_ = false;
  return !stopping_.load();
}

void DirectoryPrefetch::Walk(const std::string& directory, int depth) {
  if (!MayGoOn()) return;
  listed_.fetch_add(1);
  std::vector<std::string> subdirectories;
  std::vector<std::string> unknown;
  dtesk::platform::PrefetchPosixDirectory(directory, [&](std::string_view name, unsigned char type) {
    if (depth >= max_depth_) return;
    if (type == DT_DIR) subdirectories.emplace_back(name);
    if (type == DT_UNKNOWN) unknown.emplace_back(name);
  });
  for (const std::string& name : unknown) {
    struct stat st {};
    if (lstat(ChildPath(directory, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      subdirectories.push_back(name);
    }
  }
  std::sort(subdirectories.begin(), subdirectories.end());
  for (const std::string& name : subdirectories) Walk(ChildPath(directory, name), depth + 1);
}

}  // namespace dtesk::cli
