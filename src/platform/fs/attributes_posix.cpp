/*
 * Combines an entry's mode bits with its stored attribute word and writes changes back to both. A
 * read passes through FromRead into ParseDosAttrib, and AttributesOf merges the result with the
 * status. A change starts from the value read before, because FormatDosAttrib needs the old bytes
 * to keep a binary value's form. Devices that answer EOPNOTSUPP go into a set shared by the whole
 * process; reads there then count as absent and writes as done.
 */
#include "platform/fs/attributes.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/fs/sys.h"

namespace dtesk::platform::detail {
namespace {

constexpr const char* kAttributeName = "user.DOSATTRIB";

constinit std::mutex g_unsupportedMutex;
// Set once a device is added: until then every device takes extended attributes, and the set needs
// no lock to say so.
constinit std::atomic<bool> g_anyUnsupported{false};

// Made on first use and never destroyed (usable from static initialisers and destructors).
std::unordered_set<dev_t>& UnsupportedDevices() {
  static auto* const devices = new std::unordered_set<dev_t>;
  return *devices;
}

bool XattrsUnsupported(dev_t device) {
  if (!g_anyUnsupported.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(g_unsupportedMutex);
  return UnsupportedDevices().count(device) != 0;
}

void MarkUnsupported(dev_t device) {
  std::lock_guard lock(g_unsupportedMutex);
  UnsupportedDevices().insert(device);
  g_anyUnsupported.store(true, std::memory_order_release);
}

bool ParseHexText(std::string_view text, DWORD& value) {
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  DWORD parsed = 0;
  for (std::size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    parsed = (parsed << 4) | static_cast<DWORD>(digit);
  }
  value = parsed;
  return true;
}

std::size_t Align(std::size_t offset, std::size_t to) { return (offset + to - 1) / to * to; }

// Reads little-endian on any host, from the highest byte down. The caller checks that four bytes
// remain; the cast keeps bytes from 0x80 up from spreading their sign.
std::uint32_t Load32(std::string_view bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
  return value;
}

std::string HexText(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return text;
}

// The stored value a file or directory has without the extended attribute.
DWORD DefaultStored(const struct stat& st, std::string_view diskName) {
  DWORD value = S_ISREG(st.st_mode) ? kArchive : 0;
  if (!diskName.empty() && diskName[0] == '.' && diskName != "." && diskName != "..")
    value |= kHidden;
  return value;
}

StoredAttributes FromRead(ssize_t length, const char* buffer, int error, dev_t device) {
  StoredAttributes stored;
  if (length < 0) {
    // No support, no attribute and a value longer than the caller's buffer (ERANGE) all read as
    // absent without an error; the first also marks the device.
    if (error == EOPNOTSUPP)
      MarkUnsupported(device);
    else if (error != ENODATA && error != ERANGE)
      stored.error = error;
    return stored;
  }
  ParseDosAttrib(std::string_view(buffer, static_cast<std::size_t>(length)), stored);
  return stored;
}

int WriteStored(int fd, const struct stat& st, DWORD value, const StoredAttributes& old) {
  if (XattrsUnsupported(st.st_dev)) return 0;
  const std::string blob = FormatDosAttrib(value, old);
  if (sys::FsetXattr(fd, kAttributeName, blob.data(), blob.size(), 0) == 0) return 0;
  if (errno == EOPNOTSUPP) {
    MarkUnsupported(st.st_dev);
    return 0;  // only what the mode expresses is kept there
  }
  return errno;
}

}  // namespace

// On false, `out` has been reset but may hold a word offset, so `present` is what tells whether
// the other fields count.
bool ParseDosAttrib(std::string_view blob, StoredAttributes& out) {
  out = StoredAttributes{};
  const std::size_t zero = blob.find('\0');
  const std::string_view text = blob.substr(0, zero);
  // A zero alone does not make the value binary; bytes must follow the padded text. "0x21" with
  // one closing zero has size 5, not above Align(5, 2) = 6, and is read as text.
  const bool binary = zero != std::string_view::npos && blob.size() > Align(zero + 1, 2);
  if (binary) {
    std::size_t offset = Align(zero + 1, 2);
    if (offset + 4 > blob.size()) return false;
    const unsigned version =
        static_cast<unsigned char>(blob[offset]) |
        (static_cast<unsigned>(static_cast<unsigned char>(blob[offset + 1])) << 8);
    // After the text "0x21" the header starts at 6 and the structure at Align(10, 4) = 12. The
    // word is then at 12 in version 1 and at 16 in versions 2 to 5.
    offset = Align(offset + 4, 4);
    if (version == 1) {
      out.wordOffset = offset;
    } else if (version >= 2 && version <= 5) {
      out.wordOffset = offset + 4;
    } else {
      return false;
    }
    if (out.wordOffset + 4 > blob.size()) return false;
    out.value = Load32(blob, out.wordOffset);
  } else if (!ParseHexText(text, out.value)) {
    return false;
  }
  out.present = true;
  out.blob = blob;
  return true;
}

std::string FormatDosAttrib(DWORD attributes, const StoredAttributes& old) {
  // Offset 0 can stand for the text form because a binary word has at least a zero and the header
  // before it.
  if (!old.present || old.wordOffset == 0) return HexText(attributes);
  // Binary: new text part, then version and level, then the structure with its word replaced.
  const std::size_t oldZero = old.blob.find('\0');
  const std::size_t oldHeader = Align(oldZero + 1, 2);
  const std::size_t oldStructure = Align(oldHeader + 4, 4);
  std::string blob = HexText(attributes);
  blob.push_back('\0');
  blob.resize(Align(blob.size(), 2), '\0');
  blob.append(old.blob, oldHeader, 4);
  blob.resize(Align(blob.size(), 4), '\0');
  const std::size_t structure = blob.size();
  blob.append(old.blob, oldStructure, std::string::npos);
  // The word moves when the text part changes length: "0x2" puts the structure at 8, "0x20" at 12.
  // Its distance from the structure's start is what stays.
  const std::size_t word = structure + (old.wordOffset - oldStructure);
  for (int i = 0; i < 4; ++i)
    blob[word + static_cast<std::size_t>(i)] = static_cast<char>((attributes >> (8 * i)) & 0xFF);
  return blob;
}

StoredAttributes ReadStored(int fd, dev_t device) {
  if (XattrsUnsupported(device)) return {};
  char buffer[256];
  const ssize_t length = sys::FgetXattr(fd, kAttributeName, buffer, sizeof buffer);
  return FromRead(length, buffer, errno, device);
}

StoredAttributes ReadStoredAt(const std::string& posix, dev_t device) {
  if (XattrsUnsupported(device)) return {};
  char buffer[256];
  const ssize_t length = sys::GetXattr(posix.c_str(), kAttributeName, buffer, sizeof buffer);
  return FromRead(length, buffer, errno, device);
}

DWORD AttributesOf(const struct stat& st, std::string_view diskName,
                   const StoredAttributes& stored) {
  DWORD value = (stored.present ? stored.value : DefaultStored(st, diskName)) & kSettable;
  // A directory's mode is not looked at; its read-only bit comes from the stored value alone. A
  // regular file ".a" of mode 0444 without a stored value gives 0x20 | 0x02 | 0x01 = 0x23.
  if (S_ISDIR(st.st_mode)) {
    value = (value & ~kArchive) | kDirectory | (stored.present ? stored.value & kArchive : 0);
  } else if ((st.st_mode & 0222) == 0) {
    value |= kReadOnly;
  }
  return value;
}

int ChangeAttributes(int fd, const struct stat& st, std::string_view diskName, DWORD attributes) {
  const StoredAttributes old = ReadStored(fd, st.st_dev);
  if (old.error) return old.error;
  return ChangeAttributes(fd, st, diskName, attributes, old);
}

int ChangeAttributes(int fd, const struct stat& st, std::string_view diskName, DWORD attributes,
                     const StoredAttributes& old) {
  // Bits outside the settable ones come from the old value; a first value for a directory gets the
  // directory bit.
  const DWORD keep = old.present ? old.value & ~kSettable : (S_ISDIR(st.st_mode) ? kDirectory : 0);
  const DWORD stored = keep | (attributes & kSettable);
  // Without a stored value the request is compared with the default, so asking for just archive on
  // a file "a.txt" writes no attribute.
  const bool storedChanges =
      old.present ? old.value != stored : (stored & kSettable) != DefaultStored(st, diskName);
  const bool isDirectory = S_ISDIR(st.st_mode);
  const bool makeReadOnly = !isDirectory && (attributes & kReadOnly) && (st.st_mode & 0222);
  const bool makeWritable = !isDirectory && !(attributes & kReadOnly) && (st.st_mode & 0222) == 0;
  // Linux ties writing user attributes to the file's write permission, so the write bit is added
  // before the stored value changes and removed after it. Adding gives only the owner's bit (0444
  // to 0644); removing clears all three (0664 to 0444).
  if (makeWritable && sys::Fchmod(fd, (st.st_mode & 07777) | S_IWUSR) != 0) return errno;
  if (storedChanges) {
    if (const int error = WriteStored(fd, st, stored, old)) return error;
  }
  if (makeReadOnly && sys::Fchmod(fd, st.st_mode & 07777 & ~0222u) != 0) return errno;
  return 0;
}

int MarkArchived(int fd, const struct stat& st, std::string_view diskName, bool created) {
  if (created) {
    // A new file has no stored value. Its default says archive, unless its name begins with a dot
    // (the default then says hidden, which a new file is not): the value is written.
    const bool dotName = !diskName.empty() && diskName[0] == '.';
    return dotName ? WriteStored(fd, st, kArchive, StoredAttributes{}) : 0;
  }
  // A value in neither known form reads as absent and is left as it is; a failed read ends the
  // call before any write.
  const StoredAttributes old = ReadStored(fd, st.st_dev);
  if (old.error) return old.error;
  if (!old.present) return 0;  // the default of a regular file already says archive
  const DWORD stored = old.value | kArchive;
  if (stored == old.value) return 0;
  return WriteStored(fd, st, stored, old);
}

}  // namespace dtesk::platform::detail
