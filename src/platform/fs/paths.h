#pragma once

// Full Windows paths and their POSIX forms through the drive map.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dtesk/codepage.h"
#include "dtesk/types.h"
#include "platform/fs/names.h"

namespace dtesk::platform::detail {

// Drive letters are ASCII letters of either case.
inline int DriveIndex(char letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  return -1;
}

inline bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && DriveIndex(path[0]) >= 0;
}

// Splits at separator characters (never at a trail byte); runs give no empty parts. The parts
// refer into `text`.
template <typename Parts>
void SplitInto(std::string_view text, Parts& parts) {
  const CodePageInfo& cp = ActiveCodePage();
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t size = static_cast<unsigned char>(text[i]) < 0x80
                                 ? 1
                                 : CharSizeAt(cp, text.data(), i, text.size());
    if (size == 1 && IsSeparator(text[i])) {
      if (i > start) parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
    i += size;
  }
  if (text.size() > start) parts.push_back(text.substr(start));
}

// The full form of `path` against `currentDirectory` (a full Windows path), as crt::_fullpath
// describes it. Never touches the disk.
std::string FullPathFrom(std::string_view path, std::string_view currentDirectory);

// The process current directory in Windows form; nullopt (last error set) when it has none.
std::optional<std::string> CurrentWindowsDirectory();

// FullPathFrom against the process current directory; nullopt (last error set) when there is none.
std::optional<std::string> FullPath(std::string_view path);

// The components of a path shorter than MAX_PATH (so at most 130 of them), held without allocating
// or clearing storage: each is an offset and a length into the path.
class PathParts {
 public:
  void push_back(std::string_view part) {
    if (count_ == 0) base_ = part.data();  // every later part lies further into the same path
    parts_[count_++] = {static_cast<std::uint16_t>(part.data() - base_),
                        static_cast<std::uint16_t>(part.size())};
  }
  void clear() { count_ = 0; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::string_view operator[](std::size_t index) const {
    return std::string_view(base_ + parts_[index].offset, parts_[index].length);
  }
  std::string_view back() const { return (*this)[count_ - 1]; }

 private:
  struct Part {
    std::uint16_t offset, length;
  };
  const char* base_ = nullptr;
  std::size_t count_ = 0;
  Part parts_[MAX_PATH / 2 + 1];  // left uninitialised: only the first count_ are used
};

// A full Windows path taken apart: the POSIX directory of its drive and its components (code page).
struct SplitPath {
  std::string driveRoot;  // POSIX directory of the drive ("/" for C: by default), with room to grow
  const std::string* mapping = nullptr;  // the drive map's string for it (the same while mapped)
  PathParts components;                  // into the path taken apart; empty for a drive root
  bool trailingSeparator = false;
};

// `out` refers into `fullPath`, which must outlive it.
// 0, or 3 for a UNC path or an unmapped drive, 206 for 260 bytes or more, 123 for a forbidden
// character in a component (wildcards allowed in the last one when `pattern`).
DWORD SplitFullPath(std::string_view fullPath, SplitPath& out, bool pattern = false);

// Joins a POSIX directory and a name.
std::string JoinPosix(std::string_view directory, std::string_view name);

}  // namespace dtesk::platform::detail
