/*
 * Sets up and inspects a temporary directory with Linux system calls and std::filesystem, beside
 * the drive mapping that the code under test goes through. The constructor creates the directory
 * and maps the drive to it; the destructor undoes this in reverse. In between, the methods turn
 * their relative path into a full one with Posix() and act on the disk at once, keeping no state
 * beyond m_drive, m_winRoot and m_root.
 */
#include "support/temp_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "dtesk/drive_map.h"

namespace dtesk::test {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " failed for " + path);
}

}  // namespace

TempTree::TempTree(char drive) : m_drive(drive), m_winRoot{drive, ':', '\\'} {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/dtesk-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards and must be
  // writable memory.
  if (!mkdtemp(pattern.data())) Fail("mkdtemp", pattern);
  m_root = pattern;
  if (!platform::MapDrive(drive, m_root)) Fail("MapDrive", m_root);
}

TempTree::~TempTree() {
  // Unmapped first, so the drive never leads to a half-deleted tree.
  platform::UnmapDrive(m_drive);
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(m_root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // A directory without owner write or search permission would keep its entries from being
    // removed. It is opened up here before increment() steps into it. Links are left out because
    // chmod follows them and could change a directory outside the tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0755);
  }
  std::filesystem::remove_all(m_root, ignored);
}

void TempTree::WriteFile(std::string_view relative, std::string_view content, mode_t mode) const {
  const std::string path = Posix(relative);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // umask cuts the mode given to open, and an existing file keeps its own, so fchmod sets the
  // wanted bits afterwards.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("open", path);
  if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
    ::close(fd);
    Fail("write", path);
  }
  ::fchmod(fd, mode);
  ::close(fd);
}

void TempTree::MakeDir(std::string_view relative, mode_t mode) const {
  const std::string path = Posix(relative);
  // Only the last directory gets mode; parents made on the way keep the default.
  std::filesystem::create_directories(path);
  ::chmod(path.c_str(), mode);
}

void TempTree::SetDosAttributes(std::string_view relative, DWORD attributes) const {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(attributes));
  SetDosAttributeValue(relative, text);
}

void TempTree::SetDosAttributeValue(std::string_view relative, std::string_view value) const {
  const std::string path = Posix(relative);
  if (::lsetxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0) != 0) {
    Fail("setxattr", path);
  }
}

std::string TempTree::DosAttributeValue(std::string_view relative) const {
  const std::string path = Posix(relative);
  char buffer[256];
  ssize_t n = ::lgetxattr(path.c_str(), "user.DOSATTRIB", buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

void TempTree::SetTimes(std::string_view relative, std::time_t accessed,
                        std::time_t modified) const {
  const std::string path = Posix(relative);
  const timespec times[2] = {{accessed, 0}, {modified, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) Fail("utimensat", path);
}

EntryTimes TempTree::Times(std::string_view relative) const {
  struct stat st {};
  const std::string path = Posix(relative);
  if (::lstat(path.c_str(), &st) != 0) Fail("lstat", path);
  const auto nanoseconds = [](const timespec& time) {
    // Widened before the multiplication: 2 s and 5 ns give 2000000005.
    return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
  };
  return {nanoseconds(st.st_atim), nanoseconds(st.st_mtim)};
}

void TempTree::Chmod(std::string_view relative, mode_t mode) const {
  const std::string path = Posix(relative);
  if (::chmod(path.c_str(), mode) != 0) Fail("chmod", path);
}

mode_t TempTree::Mode(std::string_view relative) const {
  struct stat st {};
  const std::string path = Posix(relative);
  if (::lstat(path.c_str(), &st) != 0) Fail("lstat", path);
  // Drops the file type: 0100644 becomes 0644.
  return st.st_mode & 07777;
}

std::string TempTree::ReadFile(std::string_view relative) const {
  const std::string path = Posix(relative);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("open", path);
  std::string content;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
    content.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return content;
}

bool TempTree::Exists(std::string_view relative) const {
  struct stat st {};
  // lstat does not follow links, so a dangling link exists.
  return ::lstat(Posix(relative).c_str(), &st) == 0;
}

void TempTree::Remove(std::string_view relative) const {
  const std::string path = Posix(relative);
  // unlink refuses a directory, which ends in Fail.
  if (::unlink(path.c_str()) != 0) Fail("unlink", path);
}

std::vector<std::string> TempTree::List(std::string_view relative) const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Posix(relative))) {
    names.push_back(entry.path().filename().string());
  }
  // The iterator gives no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dtesk::test
