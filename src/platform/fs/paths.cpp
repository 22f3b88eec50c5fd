/*
 * Makes a Windows path full from its text and a given current directory, without asking the
 * system. The form of the path (UNC, with a drive, rooted or relative) picks a root and the
 * components to start from; the path's own components are folded onto these and the outcome is
 * joined with backslashes. Until that join the pieces are views into both arguments.
 */
#include "platform/fs/paths.h"

#include <algorithm>
#include <cctype>

#include "dtesk/separators.h"

namespace dtesk::platform::detail {
namespace {

std::vector<std::string_view> SplitComponents(std::string_view text) {
  std::vector<std::string_view> parts;
  parts.reserve(8);
  SplitInto(text, parts);
  return parts;
}

// Drops trailing dots and spaces (the last component of a path).
void TrimLastComponent(std::string_view& name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
}

}  // namespace

std::string FullPathFrom(std::string_view path, std::string_view currentDirectory) {
  std::string root;
  std::string_view rest;
  std::vector<std::string_view> base;
  const std::string_view currentDrive = currentDirectory.substr(0, 2);
  const bool unc = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
  std::size_t fixed = 0;  // leading components that ".." cannot remove (\\server\share)
  if (unc) {
    root = "\\\\";
    rest = path;
    // Server and share are ordinary components here, so "\\s\h\..\..\x" becomes "\\s\h\x".
    fixed = 2;
  } else if (HasDrive(path)) {
    root = std::string(path.substr(0, 2)) + "\\";
    rest = path.substr(2);
    const bool sameDrive = std::toupper(static_cast<unsigned char>(path[0])) ==
                           std::toupper(static_cast<unsigned char>(
                               currentDirectory.empty() ? 0 : currentDirectory[0]));
    // "C:x" in "C:\work" becomes "C:\work\x"; when the current directory is on another drive it
    // becomes "C:\x".
    if ((rest.empty() || !IsSeparator(rest[0])) && sameDrive && HasDrive(currentDirectory)) {
      base = SplitComponents(currentDirectory.substr(2));
    }
  } else if (!path.empty() && IsSeparator(path[0])) {
    root = std::string(currentDrive) + "\\";
    rest = path;
  } else {
    root = std::string(currentDrive) + "\\";
    // The clamp keeps substr from throwing when the current directory has fewer than two
    // characters.
    base =
        SplitComponents(currentDirectory.substr(std::min<std::size_t>(2, currentDirectory.size())));
    rest = path;
  }

  std::vector<std::string_view> parts = SplitComponents(rest);
  std::vector<std::string_view> components = std::move(base);
  components.reserve(components.size() + parts.size());
  // Only a last component that no separator follows loses its trailing dots and spaces ("C:\a \"
  // keeps "a "); when nothing of it remains, the separator before it stays ("C:\a\..." is "C:\a\").
  bool trailingSeparator = EndsWithPathSeparator(path);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    const bool last = i + 1 == parts.size() && !trailingSeparator;
    if (part == ".") continue;
    if (part == "..") {
      // With nothing left to remove, ".." is dropped: "C:\..\x" becomes "C:\x".
      if (components.size() > fixed) components.pop_back();
      continue;
    }
    if (last) {
      TrimLastComponent(part);
      if (part.empty()) {
        trailingSeparator = true;
        continue;
      }
    } else if (part.back() == '.' && (part.size() < 2 || part[part.size() - 2] != '.')) {
      // A single dot goes, two or more stay: "a.\b" becomes "a\b", but "a..\b" is kept. A lone "."
      // was skipped above, so the part cannot become empty.
      part.remove_suffix(1);
    }
    components.push_back(part);
  }
  std::string result = root;
  result.reserve(path.size() + currentDirectory.size() + 2);
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i) result += '\\';
    result += components[i];
  }
  // A bare root already ends in a backslash and must not get a second one.
  if (!components.empty() && trailingSeparator) result += '\\';
  return result;
}

std::string JoinPosix(std::string_view directory, std::string_view name) {
  std::string joined;
  joined.reserve(directory.size() + 1 + name.size());
  joined = directory;
  // An empty directory counts as the root: "" and "/" joined with "a" both give "/a".
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

}  // namespace dtesk::platform::detail
