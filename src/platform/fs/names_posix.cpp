#include "platform/fs/names.h"

#include "dtesk/codepage.h"
#include "dtesk/last_error.h"

namespace dtesk::platform::detail {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t length;
    unsigned value;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      value = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      value = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      value = c & 0x07u;
    } else
      return false;
    if (i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      value = (value << 6) | (t & 0x3Fu);
    }
    if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
        (length == 4 && (value < 0x10000 || value > 0x10FFFF))) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

std::optional<std::string> NameToDisk(std::string_view component) {
  if (IsAscii(component)) return std::string(component);
  if (!IsWellFormed(component)) return std::nullopt;
  return TryToUtf8(component);
}

WindowsName NameFromDisk(std::string_view diskName) {
  WindowsName result;
  if (IsAscii(diskName)) {
    // ASCII: the same bytes; only the characters Windows forbids need replacing.
    result.name = diskName;
    result.openable = true;
    for (char& c : result.name) {
      if (IsForbiddenInName(static_cast<unsigned char>(c))) {
        c = '?';
        result.openable = false;
      }
    }
    return result;
  }
  if (auto converted = TryFromUtf8(diskName)) {
    result.name = std::move(*converted);
  } else if (!IsValidUtf8(diskName) && IsWellFormed(diskName)) {
    result.name = diskName;
  } else {
    bool substituted = false;
    result.name = FromUtf8Substituting(diskName, '?', &substituted);
    result.openable = false;
    return result;
  }
  result.openable = true;
  const CodePageInfo& cp = ActiveCodePage();
  for (std::size_t i = 0; i < result.name.size();) {
    const std::size_t size = CharSizeAt(cp, result.name.data(), i, result.name.size());
    if (size == 1 && IsForbiddenInName(static_cast<unsigned char>(result.name[i]))) {
      result.name[i] = '?';
      result.openable = false;
    }
    i += size;
  }
  return result;
}

}  // namespace dtesk::platform::detail
