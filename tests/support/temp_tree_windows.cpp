/*
 * Sets up and inspects a temporary directory through std::filesystem, the wide C runtime calls and
 * the helpers of native_attributes.h. m_root is kept as UTF-8; the methods join it with their
 * relative path in Posix() and pass the result through Native() before they touch the disk, and
 * names coming back go through Utf8(). No drive is mapped, so the destructor only clears read-only
 * marks and deletes the tree.
 */
#include <sys/stat.h>
#include <cstdio>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "support/native_attributes.h"
#include "support/temp_tree.h"

namespace dtesk::test {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " failed for " + path);
}

// A path of the tree from its UTF-8 form.
fs::path Native(const std::string& utf8) {
  // The char8_t string tells fs::path that the bytes are UTF-8; a plain std::string would be read
  // in the active code page.
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A new directory below the system's temporary directory (GetTempPath: TMP, TEMP, the profile's).
fs::path MakeTreeDirectory() {
  std::random_device seed;
  std::mt19937_64 random((std::uint64_t{seed()} << 32) | seed());
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    // The mask leaves 48 bits, which %012llx prints as exactly 12 digits.
    std::snprintf(name, sizeof name, "dtesk-%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFF'FFFF'FFFFull));
    std::error_code error;
    // A name already taken gives false and the next draw is tried, so the directory returned is
    // always new.
    if (fs::create_directory(base / name, error)) return base / name;
  }
  Fail("create_directory", Utf8(base));
}

}  // namespace

// The drive letter asked for is ignored: the tree is seen by its native path.
TempTree::TempTree(char) {
  const fs::path root = MakeTreeDirectory();
  m_root = Utf8(root);
  m_drive = static_cast<char>(std::toupper(static_cast<unsigned char>(m_root.at(0))));
  m_winRoot = m_root + "\\";
}

TempTree::~TempTree() {
  std::error_code ignored;
  const fs::path root = Native(m_root);
  // DeleteFile refuses read-only files, so the mark is cleared throughout the tree first; the root
  // is done apart because the iterator does not yield it.
  ClearNativeReadOnly(root);
  for (auto it = fs::recursive_directory_iterator(root, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    ClearNativeReadOnly(it->path());
  }
  fs::remove_all(root, ignored);
}

void TempTree::WriteFile(std::string_view relative, std::string_view content, mode_t mode) const {
  const std::string path = Posix(relative);
  fs::create_directories(Native(path).parent_path());
  {
    // Binary mode keeps "\n" from becoming "\r\n". The block closes the file before Chmod may make
    // it read-only.
    std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
    if (!out.write(content.data(), static_cast<std::streamsize>(content.size()))) {
      Fail("write", path);
    }
  }
  // 0644 has the owner's write bit and needs no call; 0444 lacks it.
  if ((mode & 0200) == 0) Chmod(relative, mode);
}

void TempTree::MakeDir(std::string_view relative, mode_t mode) const {
  const std::string path = Posix(relative);
  fs::create_directories(Native(path));
  if ((mode & 0200) == 0) Chmod(relative, mode);
}

void TempTree::SetDosAttributes(std::string_view relative, DWORD attributes) const {
  const std::string path = Posix(relative);
  if (!SetNativeAttributes(Native(path), attributes)) Fail("SetFileAttributes", path);
}

std::string TempTree::DosAttributeValue(std::string_view relative) const {
  const std::string path = Posix(relative);
  unsigned long attributes = 0;
  // An entry whose attributes cannot be read throws here; the result is never "".
  if (!GetNativeAttributes(Native(path), attributes)) Fail("GetFileAttributes", path);
  char text[16];
  std::snprintf(text, sizeof text, "0x%lx", attributes);
  return text;
}

void TempTree::SetTimes(std::string_view relative, std::time_t accessed,
                        std::time_t modified) const {
  const std::string path = Posix(relative);
  if (!SetNativeTimes(Native(path), accessed, modified)) Fail("SetFileTime", path);
}

EntryTimes TempTree::Times(std::string_view relative) const {
  const std::string path = Posix(relative);
  EntryTimes times;
  if (!GetNativeTimes(Native(path), times.accessed, times.modified)) Fail("GetFileTime", path);
  return times;
}

void TempTree::Chmod(std::string_view relative, mode_t mode) const {
  const std::string path = Posix(relative);
  if (::_wchmod(Native(path).c_str(), (mode & 0200) != 0 ? _S_IREAD | _S_IWRITE : _S_IREAD) != 0) {
    Fail("chmod", path);
  }
}

mode_t TempTree::Mode(std::string_view relative) const {
  struct _stat64 st {};
  const std::string path = Posix(relative);
  if (::_wstat64(Native(path).c_str(), &st) != 0) Fail("stat", path);
  // The runtime derives these bits from the read-only attribute and copies the owner's to group
  // and others, so a text file set to 0644 reads back as 0666.
  return static_cast<mode_t>(st.st_mode & 07777);
}

std::string TempTree::ReadFile(std::string_view relative) const {
  const std::string path = Posix(relative);
  std::ifstream in(Native(path), std::ios::binary);
  if (!in) Fail("open", path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempTree::Exists(std::string_view relative) const {
  std::error_code error;
  // With the error code a missing entry gives false instead of an exception; a link is tested
  // itself, not its target.
  return fs::exists(fs::symlink_status(Native(Posix(relative)), error));
}

void TempTree::Remove(std::string_view relative) const {
  const std::string path = Posix(relative);
  if (::_wremove(Native(path).c_str()) != 0) Fail("remove", path);
}

std::vector<std::string> TempTree::List(std::string_view relative) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Native(Posix(relative)))) {
    names.push_back(Utf8(entry.path().filename()));
  }
  // Sorted after the conversion, so the order is that of the UTF-8 bytes.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dtesk::test
