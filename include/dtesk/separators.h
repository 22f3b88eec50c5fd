#pragma once

// Separators and cuts in code-page text. Every function walks whole characters forward from the
// start of the text in the active code page: a trail byte is never a separator, even when it equals
// '\' (表 is 95 5C), and a cut never splits a double-byte character.
//
// Two separator rules, named by what they accept:
//   - Backslash:      '\' only, the separator the library writes into every path it builds;
//   - PathSeparator:  '\' or '/', both of which the file calls accept on input.

#include <cstddef>
#include <string>
#include <string_view>

#include "dtesk/export.h"

namespace dtesk::platform {

inline constexpr std::size_t kNoSeparator = std::string_view::npos;

// Index of the last '\' of `text` that is a whole character, or kNoSeparator.
DTESK_API std::size_t LastBackslash(std::string_view text);
// Index of the last '\' or '/' of `text` that is a whole character, or kNoSeparator.
DTESK_API std::size_t LastPathSeparator(std::string_view text);
// Index of the first '\' that is a whole character and starts at `from` or later, or kNoSeparator.
DTESK_API std::size_t NextBackslash(std::string_view text, std::size_t from = 0);

// True when the last character of `text` is a '\' (false for empty text).
DTESK_API bool EndsWithBackslash(std::string_view text);
// True when the last character of `text` is a '\' or a '/' (false for empty text).
DTESK_API bool EndsWithPathSeparator(std::string_view text);

// `directory` followed by '\' unless it already ends with one, then `name`. An empty directory
// gives
// "\" + name.
DTESK_API std::string JoinWithBackslash(std::string_view directory, std::string_view name);

// The length of the longest prefix of `text` that holds at most `limit` bytes and ends on a
// character boundary: a double-byte character that would straddle the limit is left out whole.
DTESK_API std::size_t WholeCharPrefixLength(std::string_view text, std::size_t limit);

}  // namespace dtesk::platform
