#include "platform/fs/paths.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <list>
#include <mutex>

#include "dtesk/codepage.h"
#include "dtesk/drive_map.h"
#include "dtesk/last_error.h"
#include "dtesk/separators.h"
#include "platform/fs/errors.h"
#include "platform/fs/names.h"
#include "platform/fs/sys.h"

namespace dtesk::platform {
namespace {

// Each letter points at the POSIX directory it stands for, or is null. Every path that was ever
// mapped is kept (once) until the process ends, so a reader needs no lock: it takes the pointer and
// reads a string that never changes. The table is made on first use and never destroyed, so drives
// can be mapped and paths resolved from any static initialiser or destructor.
struct DriveTable {
  DriveTable() { drives[2].store(&systemRoot, std::memory_order_relaxed); }

  std::mutex mutex;
  std::list<std::string> mappedRoots;  // guarded by mutex
  const std::string systemRoot = "/";
  std::atomic<const std::string*> drives[26] = {};
};

DriveTable& Drives() {
  static DriveTable* const table = new DriveTable;
  return *table;
}

using detail::DriveIndex;
using detail::HasDrive;

const std::string* Drive(int index) {
  return Drives().drives[index].load(std::memory_order_acquire);
}

const std::string* Interned(std::string root) {
  DriveTable& table = Drives();
  std::lock_guard lock(table.mutex);
  if (root == table.systemRoot) return &table.systemRoot;
  for (const std::string& known : table.mappedRoots) {
    if (known == root) return &known;
  }
  return &table.mappedRoots.emplace_back(std::move(root));
}

// SplitInto and CheckComponent for ASCII text, in one pass: 123 for a forbidden character, or for
// a wildcard anywhere but in the last part when `pattern` allows them there.
DWORD SplitAsciiInto(std::string_view text, detail::PathParts& parts, bool pattern) {
  std::size_t start = 0;
  bool wildcard = false;         // in the part being read
  bool earlierWildcard = false;  // in a part that turned out not to be the last
  for (std::size_t i = 0; i < text.size(); ++i) {
    const detail::PathByte kind = detail::kPathBytes[static_cast<unsigned char>(text[i])];
    if (kind == detail::PathByte::kName) [[likely]]
      continue;
    switch (kind) {
      case detail::PathByte::kName:
        break;
      case detail::PathByte::kSeparator:
        if (i > start) {
          if (earlierWildcard) return ERROR_INVALID_NAME;
          parts.push_back(text.substr(start, i - start));
          earlierWildcard = wildcard;
          wildcard = false;
        }
        start = i + 1;
        break;
      case detail::PathByte::kWildcard:
        if (!pattern) return ERROR_INVALID_NAME;
        wildcard = true;
        break;
      case detail::PathByte::kForbidden:
        return ERROR_INVALID_NAME;
    }
  }
  if (text.size() > start) {
    if (earlierWildcard) return ERROR_INVALID_NAME;
    parts.push_back(text.substr(start));
  }
  return ERROR_SUCCESS;
}

// The POSIX directory of a mapped drive, copied into `root` with room for a path below it; the
// mapping's own string (which never changes), or null when the drive is not mapped.
const std::string* CopyDriveRoot(char letter, std::string& root, std::size_t room) {
  const int index = DriveIndex(letter);
  if (index < 0) return nullptr;
  const std::string* drive = Drive(index);
  if (!drive) return nullptr;
  root.reserve(drive->size() + room);
  root = *drive;
  return drive;
}

}  // namespace

bool MapDrive(char letter, std::string_view posixDirectory) {
  const int index = DriveIndex(letter);
  if (index < 0 || posixDirectory.empty() || posixDirectory[0] != '/') return false;
  std::string root(posixDirectory);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  Drives().drives[index].store(Interned(std::move(root)), std::memory_order_release);
  return true;
}

bool UnmapDrive(char letter) {
  const int index = DriveIndex(letter);
  if (index < 0) return false;
  return Drives().drives[index].exchange(nullptr, std::memory_order_acq_rel) != nullptr;
}

std::optional<std::string> MappedDrive(char letter) {
  const int index = DriveIndex(letter);
  if (index < 0) return std::nullopt;
  const std::string* drive = Drive(index);
  if (!drive) return std::nullopt;
  return *drive;
}

std::optional<std::string> WindowsToPosixPath(std::string_view windowsPath) {
  auto full = detail::FullPath(windowsPath);
  if (!full) return std::nullopt;
  detail::SplitPath split;
  if (detail::SplitFullPath(*full, split) != ERROR_SUCCESS) return std::nullopt;
  std::string posix = split.driveRoot;
  for (std::size_t i = 0; i < split.components.size(); ++i) {
    auto disk = detail::NameToDisk(split.components[i]);
    if (!disk) return std::nullopt;
    posix = detail::JoinPosix(posix, *disk);
  }
  return posix;
}

std::optional<std::string> PosixToWindowsPath(std::string_view posixPath) {
  if (posixPath.empty() || posixPath[0] != '/') return std::nullopt;
  int best = -1;
  const std::string* bestRoot = nullptr;
  for (int i = 0; i < 26; ++i) {
    const std::string* drive = Drive(i);
    if (!drive) continue;
    const std::string& root = *drive;
    const bool matches =
        root == "/" || (posixPath.substr(0, root.size()) == root &&
                        (posixPath.size() == root.size() || posixPath[root.size()] == '/'));
    if (matches && (best < 0 || root.size() > bestRoot->size())) {
      best = i;
      bestRoot = drive;
    }
  }
  if (best < 0) return std::nullopt;
  std::string windows{static_cast<char>('A' + best), ':', '\\'};
  std::string_view rest = posixPath.substr(*bestRoot == "/" ? 0 : bestRoot->size());
  windows.reserve(windows.size() + rest.size());
  bool first = true;
  while (!rest.empty()) {
    const std::size_t start = rest.find_first_not_of('/');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const std::size_t end = rest.find('/');
    const std::string_view name = rest.substr(0, end);
    if (!first) windows += '\\';
    if (detail::IsPlainDiskName(name)) {
      windows += name;
    } else {
      detail::WindowsName converted = detail::NameFromDisk(name);
      if (!converted.openable) return std::nullopt;
      windows += converted.name;
    }
    first = false;
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  return windows;
}

namespace detail {

std::optional<std::string> CurrentWindowsDirectory() {
  std::string buffer(PATH_MAX, '\0');
  while (!sys::GetCwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) {
      SetLastError(WindowsErrorFromErrno(errno) == ERROR_FILE_NOT_FOUND
                       ? ERROR_PATH_NOT_FOUND
                       : WindowsErrorFromErrno(errno));
      return std::nullopt;
    }
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  auto windows = PosixToWindowsPath(buffer);
  if (!windows) SetLastError(ERROR_PATH_NOT_FOUND);
  return windows;
}

// True for an ASCII drive-absolute path that is already in full form: backslashes only, no runs,
// no "." or ".." and no trailing dots or spaces in any component.
bool IsFullAlready(std::string_view path) {
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\' || DriveIndex(path[0]) < 0) return false;
  // What each byte is to that test: part of a name, a backslash, a dot or a space (which may not
  // end a component), or a byte that needs the full treatment ('/' and everything above ASCII).
  enum : unsigned char { kName, kBackslash, kDotOrSpace, kOther };
  static constexpr auto kKinds = [] {
    std::array<unsigned char, 256> kinds{};
    for (std::size_t c = 0x80; c < kinds.size(); ++c) kinds[c] = kOther;
    kinds['/'] = kOther;
    kinds['\\'] = kBackslash;
    kinds['.'] = kinds[' '] = kDotOrSpace;
    return kinds;
  }();
  unsigned char previous = kBackslash;
  for (std::size_t i = 3; i < path.size(); ++i) {
    const unsigned char kind = kKinds[static_cast<unsigned char>(path[i])];
    // A backslash may not follow a backslash, a dot or a space (runs, "." and "..", trailing
    // dots and spaces of a component).
    if (kind == kOther || (kind == kBackslash && previous != kName)) return false;
    previous = kind;
  }
  return previous != kDotOrSpace;
}

std::optional<std::string> FullPath(std::string_view path) {
  if (IsFullAlready(path)) return std::string(path);
  // A drive-absolute path needs no current directory (the common case: keep it free of getcwd).
  if (HasDrive(path) && path.size() > 2 && IsSeparator(path[2])) return FullPathFrom(path, "");
  auto current = CurrentWindowsDirectory();
  if (!current) return std::nullopt;
  return FullPathFrom(path, *current);
}

DWORD SplitFullPath(std::string_view fullPath, SplitPath& out, bool pattern) {
  out.components.clear();
  out.trailingSeparator = false;
  if (fullPath.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  if (!HasDrive(fullPath)) return ERROR_PATH_NOT_FOUND;
  out.mapping = CopyDriveRoot(fullPath[0], out.driveRoot, 2 * fullPath.size() + 8);
  if (!out.mapping) return ERROR_PATH_NOT_FOUND;
  const std::string_view rest = fullPath.substr(2);
  if (IsAscii(rest)) {
    if (const DWORD error = SplitAsciiInto(rest, out.components, pattern)) return error;
  } else {
    SplitInto(rest, out.components);
    for (std::size_t i = 0; i < out.components.size(); ++i) {
      const bool last = i + 1 == out.components.size();
      if (const DWORD error = CheckComponent(out.components[i], pattern && last)) return error;
    }
  }
  // The parts end where their text does: anything after the last one is a separator run.
  out.trailingSeparator =
      !out.components.empty() && out.components.back().data() + out.components.back().size() !=
                                     fullPath.data() + fullPath.size();
  return ERROR_SUCCESS;
}

}  // namespace detail
}  // namespace dtesk::platform
