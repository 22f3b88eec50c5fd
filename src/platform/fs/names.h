#pragma once

// Names crossing the POSIX boundary: Windows names are code-page bytes, names on disk are UTF-8 (or
// raw bytes of a tree copied without conversion). Names are compared in code-page form, folded to
// upper case.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "dtesk/codepage.h"
#include "dtesk/types.h"

namespace dtesk::platform::detail {

// 0 when `component` may name an entry; 123 when it holds * ? " < > | : or a control character
// (searched character by character, so a trail byte never counts); `allowWildcards` lets * and ?
// through (search patterns).
DWORD CheckComponent(std::string_view component, bool allowWildcards = false);

// What an ASCII byte is to a path: part of a name, a separator, a wildcard (* ?), or a character
// Windows forbids in names (" < > | : and controls).
enum class PathByte : unsigned char { kName, kSeparator, kWildcard, kForbidden };

inline constexpr std::array<PathByte, 128> kPathBytes = [] {
  std::array<PathByte, 128> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = PathByte::kForbidden;
  for (unsigned char c : std::string_view("\"<>|:")) table[c] = PathByte::kForbidden;
  table['*'] = table['?'] = PathByte::kWildcard;
  table['\\'] = table['/'] = PathByte::kSeparator;
  return table;
}();

// The characters Windows forbids in names: controls and \ / : * ? " < > |.
inline bool IsForbiddenInName(unsigned char c) {
  return c < 0x80 && kPathBytes[c] != PathByte::kName;
}

// The on-disk form of a Windows name: UTF-8 (ASCII unchanged, no conversion). nullopt when the
// bytes are not valid text of the code page (such a name can only match an entry stored as raw
// bytes).
std::optional<std::string> NameToDisk(std::string_view component);

struct WindowsName {
  std::string name;  // code-page form
  bool openable;     // false: listed with '?' in place of what cannot be expressed or is forbidden
};

// The Windows form of a name on disk: UTF-8 converted to the code page; a name that is not UTF-8
// but well-formed in the code page passed through raw; anything that cannot be expressed, and every
// character Windows forbids in names (\ : * ? " < > | and controls), shown as '?'.
WindowsName NameFromDisk(std::string_view diskName);

// True when the Windows form of a name on disk is the same bytes (ASCII without a character that
// Windows forbids): NameFromDisk would copy it unchanged.
bool IsPlainDiskName(std::string_view diskName);

// The folded (upper-cased, code-page) form used to compare names without regard to case.
std::string FoldName(std::string_view name);
// The same into `folded`, reusing its storage.
void FoldNameInto(std::string_view name, std::string& folded);

// A separator byte of a Windows path ('\' or '/'); it counts only where it is a whole character,
// which the callers find by walking characters (platform/text/separators.h for the last one).
inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "a.b.c" -> "a.b"; ".x" -> ""; "abc" -> "abc".
std::string TitleOf(std::string_view name);

}  // namespace dtesk::platform::detail
