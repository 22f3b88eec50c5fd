/*
 * Converts names between code-page bytes and their form on disk, with ASCII copied straight across
 * in both directions. NameToDisk refuses what it cannot convert, while NameFromDisk gives a name
 * in every case and clears `openable` when that name no longer stands for the entry exactly.
 */
#include "platform/fs/names.h"

#include "dtesk/codepage.h"
#include "dtesk/last_error.h"
#include "platform/text/converter.h"

namespace dtesk::platform::detail {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t length = Utf8SequenceLength(bytes + i, s.size() - i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::optional<std::string> NameToDisk(std::string_view component) {
  if (IsAscii(component)) return std::string(component);
  // Malformed text is turned away before the conversion, so the caller gets nullopt and not a name
  // built from broken characters.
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
  // Converted and raw names can still hold forbidden ASCII characters; the walk replaces those and
  // leaves trail bytes of the same value alone.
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
