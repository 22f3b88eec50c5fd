#pragma once

// What a subtree of a test tree holds, taken with plain POSIX calls: every entry below it with its
// type, permission bits, stored DOS attributes and content (a file's bytes, a link's target). Two
// snapshots compare equal when nothing was added, removed or changed. FIFOs, sockets and devices
// are recorded by type only, never opened (opening a FIFO would block).

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "support/temp_tree.h"

namespace dtesk::test {

struct EntryState {
  char type = '?';  // 'f' file, 'd' directory, 'l' link, 'p' FIFO, 's' socket, 'c'/'b' device
  unsigned mode = 0;
  std::string content;
  std::string dos_attributes;  // the raw user.DOSATTRIB value, "" when there is none
  bool operator==(const EntryState&) const = default;
};

using Snapshot = std::map<std::string, EntryState>;

namespace detail {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string DosAttributes(const std::string& path) {
  char value[256];
  const ssize_t length = ::lgetxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
  return length > 0 ? std::string(value, static_cast<std::size_t>(length)) : std::string();
}

inline char TypeOf(mode_t mode) {
  if (S_ISDIR(mode)) return 'd';
  if (S_ISFIFO(mode)) return 'p';
  if (S_ISSOCK(mode)) return 's';
  if (S_ISCHR(mode)) return 'c';
  if (S_ISBLK(mode)) return 'b';
  return 'f';
}

// Adds the entries below root/relative, keyed by their path relative to root.
inline void Walk(const std::string& root, const std::string& relative, Snapshot& out) {
  const std::string directory = relative.empty() ? root : root + "/" + relative;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string key = relative.empty() ? name : relative + "/" + name;
    const std::string path = root + "/" + key;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) continue;
    EntryState state;
    state.mode = status.st_mode & 07777;
    if (S_ISLNK(status.st_mode)) {
      char target[4096];
      const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
      state.type = 'l';
      state.content.assign(target, length > 0 ? static_cast<std::size_t>(length) : 0);
      state.mode = 0;
    } else {
      state.type = TypeOf(status.st_mode);
      state.dos_attributes = DosAttributes(path);
      if (state.type == 'f') state.content = ReadAll(path);
    }
    out[key] = state;
    if (state.type == 'd') Walk(root, key, out);
  }
  ::closedir(dir);
}

}  // namespace detail

// Every entry below the POSIX directory `root` (not the directory itself), keyed by its path
// relative to `root`.
inline Snapshot TakeSnapshot(const std::string& root) {
  Snapshot snapshot;
  detail::Walk(root, "", snapshot);
  return snapshot;
}

// Every entry below `relative` (not the entry itself), keyed by its path relative to `relative`
// ("" for the whole tree).
inline Snapshot TakeSnapshot(const TempTree& tree, std::string_view relative) {
  return TakeSnapshot(tree.Posix(relative));
}

// The entries of `snapshot` that lie outside `relative` (neither it nor below it).
inline Snapshot Outside(const Snapshot& snapshot, std::string_view relative) {
  Snapshot outside;
  const std::string prefix = std::string(relative) + "/";
  for (const auto& [key, state] : snapshot) {
    if (key == relative || key.starts_with(prefix)) continue;
    outside.emplace(key, state);
  }
  return outside;
}

// A readable account of what differs ("removed X", "changed Y", "added Z"); "" when equal.
inline std::string Difference(const Snapshot& before, const Snapshot& after) {
  std::string text;
  for (const auto& [key, state] : before) {
    const auto found = after.find(key);
    if (found == after.end()) {
      text += "removed " + key + "; ";
    } else if (!(found->second == state)) {
      text += "changed " + key + "; ";
    }
  }
  for (const auto& [key, state] : after) {
    if (!before.contains(key)) text += "added " + key + "; ";
  }
  return text;
}

}  // namespace dtesk::test
