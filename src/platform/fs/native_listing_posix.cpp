/*
 * Lists directories for tree walks and answers small questions about paths, processors and the
 * heap. ListNativeDirectory first asks ListPosixDirectory for names and types, and reads the
 * directory itself only if that fails. Both sources fill the same temporary list, whose entries
 * then become NativeEntry values, with lstat and stat called only where the type is unknown or a
 * link.
 */
#include "platform/fs/native_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/fs/dir_cache.h"
#include "platform/fs/tree_walk.h"

namespace dtesk::platform {
namespace {

// An entry as listed, before its type is settled.
struct ListedEntry {
  std::string name;
  unsigned char type;  // DT_*
};

// Reads the directory with a descriptor of its own, keeping what could be read of it. True when
// it was read to its end.
bool ReadFromDisk(const std::string& directory, std::vector<ListedEntry>& listed) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // The records are read in place through a dirent64 pointer, so the buffer needs that type's
  // alignment.
  alignas(dirent64) char buffer[32768];
  bool complete = true;
  for (;;) {
    const ssize_t got = getdents64(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      complete = false;
      break;
    }
    for (ssize_t offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
      // The offset moves on before the name is tested, or the `continue` for "." would meet the
      // same record forever.
      offset += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      listed.push_back({std::string(name), entry->d_type});
    }
  }
  close(fd);
  return complete;
}

}  // namespace

bool ListNativeDirectory(const std::string& directory, bool throughLink,
                         std::vector<NativeEntry>& entries) {
  std::vector<ListedEntry> listed;
  listed.reserve(16);  // most directories hold fewer entries
  bool complete =
      ListPosixDirectory(directory, throughLink, [&](std::string_view name, unsigned char type) {
        listed.push_back({std::string(name), type});
      }) == 0;
  if (!complete) {
    // The failed attempt may have delivered some entries already; keeping them would list those
    // names twice.
    listed.clear();
    complete = ReadFromDisk(directory, listed);
  }
  entries.reserve(entries.size() + listed.size());
  for (ListedEntry& one : listed) {
    NativeEntry entry{std::move(one.name), one.type == DT_DIR, one.type == DT_LNK};
    if (one.type == DT_UNKNOWN) {
      // lstat looks at the link itself, where stat would follow it and never report one.
      struct stat st {};
      entry.isLink =
          lstat(JoinNativePath(directory, entry.name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    if (one.type == DT_UNKNOWN || entry.isLink) {
      struct stat st {};
      // stat follows a link to its target. A dangling link makes it fail, so the entry stays a
      // link that is not a directory.
      entry.isDirectory =
          stat(JoinNativePath(directory, entry.name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    entries.push_back(std::move(entry));
  }
  return complete;
}

std::string JoinNativePath(std::string_view directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  // The root already is the separator: "/" and "etc" give "/etc", not "//etc".
  if (directory != "/") path += directory;
  path += '/';
  path += name;
  return path;
}

bool CanEnterNativeDirectory(const std::string& directory) {
  // AT_EACCESS tests the effective user and group, which are the ones chdir goes by; the default
  // would test the real ones.
  return faccessat(AT_FDCWD, directory.c_str(), X_OK, AT_EACCESS) == 0;
}

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  // Reached when the affinity call fails, as it does if the kernel's mask is larger than `set`.
  // hardware_concurrency may return 0, hence the floor of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

void LetGoOfWalkListings() { detail::DropDirectoryCacheClosingQueueAside(); }

void ReadyThreadHeap(std::size_t bytes) {
  // Blocks below the size the C library maps on their own, so each grows the thread's heap.
  constexpr std::size_t kBlock = 96 * 1024;
  std::vector<void*> blocks;
  blocks.reserve(bytes / kBlock + 1);
  // All blocks are held until the last is taken, since one freed at once could simply be handed
  // out again and the heap would not grow. The size is rounded up: 200000 bytes take three blocks
  // of 98304. A failed malloc leaves a null pointer, which free accepts.
  for (std::size_t held = 0; held < bytes; held += kBlock) blocks.push_back(std::malloc(kBlock));
  for (void* block : blocks) std::free(block);
}

}  // namespace dtesk::platform
