#pragma once

// A temporary directory mapped to a drive letter for the whole run of a fuzz program, with plain
// POSIX helpers that write the files each input describes.

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "dtesk/drive_map.h"

namespace dtesk::fuzz {

class FuzzTree {
 public:
  explicit FuzzTree(char drive) : m_drive(drive) {
    char pattern[] = "/tmp/dtesk-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    m_root = pattern;
    if (!dtesk::platform::MapDrive(drive, m_root)) std::abort();
  }
  ~FuzzTree() {
    dtesk::platform::UnmapDrive(m_drive);
    Remove("");
    rmdir(m_root.c_str());
  }
  FuzzTree(const FuzzTree&) = delete;
  FuzzTree& operator=(const FuzzTree&) = delete;

  // "F:\" + relative with '/' turned into '\'.
  std::string Win(std::string_view relative = "") const {
    std::string path = std::string(1, m_drive) + ":\\";
    for (char c : relative) path += c == '/' ? '\\' : c;
    return path;
  }

  std::string Posix(std::string_view relative) const {
    return relative.empty() ? m_root : m_root + "/" + std::string(relative);
  }

  void MakeDirs(std::string_view relative) const {
    std::string path = m_root;
    std::size_t start = 0;
    while (start <= relative.size()) {
      const std::size_t end = std::min(relative.find('/', start), relative.size());
      path.append("/").append(relative.substr(start, end - start));
      mkdir(path.c_str(), 0755);
      start = end + 1;
    }
  }

  void WriteFile(std::string_view relative, std::string_view content) const {
    const int fd = open(Posix(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    if (write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
      std::abort();
    }
    close(fd);
  }

  // Removes everything below `relative` ("" for the whole tree), keeping `relative` itself.
  void Remove(std::string_view relative) const {
    const std::string top = Posix(relative);
    nftw(top.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    mkdir(top.c_str(), 0755);
  }

 private:
  static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
  }

  char m_drive;
  std::string m_root;
};

// Cuts the input into pieces: each piece is preceded by one length byte (the rest of the input
// when the length byte runs past it).
class Pieces {
 public:
  Pieces(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}
  std::string_view Next(std::size_t limit = 255) {
    if (m_at >= m_size) return {};
    const std::size_t wanted = std::min<std::size_t>(m_data[m_at++], limit);
    const std::size_t part = std::min(wanted, m_size - m_at);
    std::string_view piece(reinterpret_cast<const char*>(m_data) + m_at, part);
    m_at += part;
    return piece;
  }
  unsigned char Byte() { return m_at < m_size ? m_data[m_at++] : 0; }

 private:
  const unsigned char* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

}  // namespace dtesk::fuzz
