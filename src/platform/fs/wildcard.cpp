#include "platform/fs/wildcard.h"

#include <string>
#include <vector>

#include "platform/fs/names.h"
#include "platform/text/codepage.h"

namespace dtesk::platform::detail {
namespace {

enum class Op { literal, star, question, dot };

struct Element {
  Op op;
  std::string_view text;  // the character of a literal
};

// Character boundaries of `s` (start offsets, then s.size()).
std::vector<std::size_t> Characters(std::string_view s) {
  const CodePageInfo& cp = ActiveCodePage();
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < s.size(); i += CharSizeAt(cp, s.data(), i, s.size())) starts.push_back(i);
  starts.push_back(s.size());
  return starts;
}

// Whether `pattern` matches all of `name`: a table over (pattern element, character position),
// filled from the ends, so any pattern costs time proportional to pattern x name.
bool MatchElements(const std::vector<Element>& pattern, std::string_view name) {
  const std::vector<std::size_t> chars = Characters(name);
  const std::size_t end = chars.size() - 1;  // number of characters
  const std::size_t width = end + 1;
  std::vector<char> matches((pattern.size() + 1) * width, 0);
  auto at = [&](std::size_t p, std::size_t c) -> char& { return matches[p * width + c]; };
  at(pattern.size(), end) = 1;
  for (std::size_t p = pattern.size(); p-- > 0;) {
    const Element& element = pattern[p];
    for (std::size_t c = width; c-- > 0;) {
      const bool atEnd = c == end;
      const bool atDot = !atEnd && name[chars[c]] == '.';
      bool result = false;
      switch (element.op) {
        case Op::star:
          result = at(p + 1, c) || (!atEnd && at(p, c + 1));
          break;
        case Op::question:  // one character, or none at a dot or at the end
          result = (atEnd || atDot) ? at(p + 1, c) : at(p + 1, c + 1);
          break;
        case Op::dot:  // a dot, or the end of the name
          result = atEnd ? at(p + 1, c) : (atDot && at(p + 1, c + 1));
          break;
        case Op::literal:
          result = !atEnd && name.substr(chars[c], chars[c + 1] - chars[c]) == element.text &&
                   at(p + 1, c + 1);
          break;
      }
      at(p, c) = result ? 1 : 0;
    }
  }
  return at(0, 0) != 0;
}

bool HasDot(std::string_view name) {
  const CodePageInfo& cp = ActiveCodePage();
  for (std::size_t i = 0; i < name.size(); i += CharSizeAt(cp, name.data(), i, name.size())) {
    if (name[i] == '.') return true;
  }
  return false;
}

}  // namespace

bool HasWildcards(std::string_view pattern) {
  const CodePageInfo& cp = ActiveCodePage();
  for (std::size_t i = 0; i < pattern.size();) {
    const std::size_t size = CharSizeAt(cp, pattern.data(), i, pattern.size());
    if (size == 1 && (pattern[i] == '*' || pattern[i] == '?')) return true;
    i += size;
  }
  return false;
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  std::string rewritten = FoldName(pattern == "*.*" ? std::string_view("*") : pattern);
  bool noExtension = false;
  std::size_t keep = rewritten.size();
  while (keep > 0 && (rewritten[keep - 1] == '.' || rewritten[keep - 1] == ' ')) {
    noExtension = noExtension || rewritten[keep - 1] == '.';
    --keep;
  }
  if (keep > 0) rewritten.resize(keep);
  else noExtension = false;

  const std::vector<std::size_t> chars = Characters(rewritten);
  std::vector<Element> elements;
  for (std::size_t i = 0; i + 1 < chars.size(); ++i) {
    const std::string_view ch(rewritten.data() + chars[i], chars[i + 1] - chars[i]);
    const char next = chars[i + 1] < rewritten.size() ? rewritten[chars[i + 1]] : '\0';
    if (ch == "*") elements.push_back({Op::star, ch});
    else if (ch == "?") elements.push_back({Op::question, ch});
    else if (ch == "." && (next == '*' || next == '?')) elements.push_back({Op::dot, ch});
    else elements.push_back({Op::literal, ch});
  }

  const std::string folded = FoldName(name);
  // "." and ".." match what the empty name matches; ".." also matches itself ("*..*").
  if (folded == ".") return MatchElements(elements, "");
  if (folded == "..") return MatchElements(elements, "") || MatchElements(elements, folded);
  if (noExtension && HasDot(folded)) return false;
  return MatchElements(elements, folded);
}

}  // namespace dtesk::platform::detail
