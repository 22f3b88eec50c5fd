/*
 * Finds backslashes and slashes in code-page paths, joins path parts and shortens text without
 * splitting a character. Separators are tested only on single-byte characters, so a trail byte 5C
 * does not count as one. ASCII text is scanned directly; other text is walked from its start.
 */
#include "dtesk/separators.h"

#include "dtesk/codepage.h"

namespace dtesk::platform {
namespace {

bool IsBackslash(char c) { return c == '\\'; }
bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// Calls visit(index, size) for each character of `text`, first to last, while it returns true.
template <typename Visit>
void ForEachChar(std::string_view text, Visit visit) {
  if (IsAscii(text)) {  // the common case needs no lead-byte table
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!visit(i, std::size_t{1})) return;
    }
    return;
  }
  const CodePageInfo& cp = ActiveCodePage();
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t size = CharSizeAt(cp, text.data(), i, text.size());
    if (!visit(i, size)) return;
    i += size;
  }
}

template <typename IsSeparator>
std::size_t LastOf(std::string_view text, IsSeparator isSeparator) {
  if (IsAscii(text)) {
    for (std::size_t i = text.size(); i-- > 0;) {
      if (isSeparator(text[i])) return i;
    }
    return kNoSeparator;
  }
  // Scanning backwards could take a trail byte for a separator, so the walk goes forward and keeps
  // the last hit.
  std::size_t last = kNoSeparator;
  ForEachChar(text, [&](std::size_t i, std::size_t size) {
    if (size == 1 && isSeparator(text[i])) last = i;
    return true;
  });
  return last;
}

template <typename IsSeparator>
bool EndsWith(std::string_view text, IsSeparator isSeparator) {
  const std::size_t last = LastOf(text, isSeparator);
  // kNoSeparator is ruled out first, as it is not an index to add 1 to.
  return last != kNoSeparator && last + 1 == text.size();
}

}  // namespace

std::size_t LastBackslash(std::string_view text) { return LastOf(text, IsBackslash); }

std::size_t LastPathSeparator(std::string_view text) { return LastOf(text, IsPathSeparator); }

std::size_t NextBackslash(std::string_view text, std::size_t from) {
  std::size_t found = kNoSeparator;
  ForEachChar(text, [&](std::size_t i, std::size_t size) {
    // Characters before from are still walked, to know where the later ones begin.
    if (i >= from && size == 1 && IsBackslash(text[i])) found = i;
    return found == kNoSeparator;
  });
  return found;
}

bool EndsWithBackslash(std::string_view text) { return EndsWith(text, IsBackslash); }

bool EndsWithPathSeparator(std::string_view text) { return EndsWith(text, IsPathSeparator); }

std::string JoinWithBackslash(std::string_view directory, std::string_view name) {
  std::string joined;
  joined.reserve(directory.size() + 1 + name.size());
  joined.append(directory);
  // A directory ending in the character 95 5C still gets its backslash. An empty directory gets
  // one too, so the name "a" becomes "\a".
  if (!EndsWithBackslash(directory)) joined += '\\';
  joined.append(name);
  return joined;
}

std::size_t WholeCharPrefixLength(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t length = 0;
  ForEachChar(text, [&](std::size_t i, std::size_t size) {
    // Stops before a character that would cross the limit: for A 95 5C, limit 2 gives 1.
    if (i + size > limit) return false;
    length = i + size;
    return true;
  });
  return length;
}

}  // namespace dtesk::platform
