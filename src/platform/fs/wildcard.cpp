#include "platform/fs/wildcard.h"

#include "dtesk/codepage.h"
#include "platform/fs/names.h"

namespace dtesk::platform::detail {
namespace {

// Character boundaries of `s` (start offsets, then s.size()) into `starts`.
void Characters(std::string_view s, std::vector<std::size_t>& starts) {
  starts.clear();
  starts.reserve(s.size() + 1);
  if (IsAscii(s)) {
    for (std::size_t i = 0; i <= s.size(); ++i) starts.push_back(i);
    return;
  }
  const CodePageInfo& cp = ActiveCodePage();
  for (std::size_t i = 0; i < s.size(); i += CharSizeAt(cp, s.data(), i, s.size()))
    starts.push_back(i);
  starts.push_back(s.size());
}

bool HasDot(std::string_view name) {
  if (IsAscii(name)) return name.find('.') != std::string_view::npos;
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
  return WildcardMatcher(pattern).Matches(name);
}

WildcardMatcher::WildcardMatcher(std::string_view pattern)
    : pattern_(FoldName(pattern == "*.*" ? std::string_view("*") : pattern)) {
  std::size_t keep = pattern_.size();
  while (keep > 0 && (pattern_[keep - 1] == '.' || pattern_[keep - 1] == ' ')) {
    noExtension_ = noExtension_ || pattern_[keep - 1] == '.';
    --keep;
  }
  if (keep > 0)
    pattern_.resize(keep);
  else
    noExtension_ = false;

  std::vector<std::size_t>& chars = chars_;
  Characters(pattern_, chars);
  elements_.reserve(chars.size() - 1);
  for (std::size_t i = 0; i + 1 < chars.size(); ++i) {
    const std::size_t length = chars[i + 1] - chars[i];
    const std::string_view ch(pattern_.data() + chars[i], length);
    const char next = chars[i + 1] < pattern_.size() ? pattern_[chars[i + 1]] : '\0';
    Op op = Op::literal;
    if (ch == "*")
      op = Op::star;
    else if (ch == "?")
      op = Op::question;
    else if (ch == "." && (next == '*' || next == '?'))
      op = Op::dot;
    // Runs of '*' match what one '*' matches.
    if (op == Op::star && !elements_.empty() && elements_.back().op == Op::star) continue;
    elements_.push_back({op, chars[i], length});
    simple_ = simple_ && (op == Op::star || (op == Op::literal && length == 1));
  }
}

bool WildcardMatcher::Matches(std::string_view name) { return MatchesFolded(FoldName(name)); }

bool WildcardMatcher::MatchesFolded(std::string_view folded) {
  // "." and ".." match what the empty name matches; ".." also matches itself ("*..*").
  if (folded == ".") return MatchName("");
  if (folded == "..") return MatchName("") || MatchName(folded);
  if (noExtension_ && HasDot(folded)) return false;
  return MatchName(folded);
}

bool WildcardMatcher::MatchName(std::string_view folded) {
  if (!simple_ || !IsAscii(folded)) return MatchTable(folded);
  // The common shapes: "*", "*.EXT" and a plain name.
  const bool leadingStar = !elements_.empty() && elements_.front().op == Op::star;
  const std::string_view rest = std::string_view(pattern_).substr(leadingStar ? 1 : 0);
  if (rest.find('*') == std::string_view::npos) {
    if (!leadingStar) return folded == rest;
    return folded.size() >= rest.size() && folded.substr(folded.size() - rest.size()) == rest;
  }
  return MatchSimple(folded);
}

// Literals of one byte and '*' against an ASCII name: the usual walk that goes back to the last
// '*' on a mismatch (each '*' only ever moves forward, so time is at most pattern x name).
bool WildcardMatcher::MatchSimple(std::string_view name) const {
  std::size_t p = 0;
  std::size_t c = 0;
  std::size_t starP = elements_.size();
  std::size_t starC = 0;
  while (c < name.size()) {
    if (p < elements_.size() && elements_[p].op == Op::literal &&
        pattern_[elements_[p].offset] == name[c]) {
      ++p;
      ++c;
    } else if (p < elements_.size() && elements_[p].op == Op::star) {
      starP = p++;
      starC = c;
    } else if (starP != elements_.size()) {
      p = starP + 1;
      c = ++starC;
    } else {
      return false;
    }
  }
  while (p < elements_.size() && elements_[p].op == Op::star) ++p;
  return p == elements_.size();
}

// Whether the pattern matches all of `name`: a table over (pattern element, character position),
// filled from the ends, so any pattern costs time proportional to pattern x name.
bool WildcardMatcher::MatchTable(std::string_view name) {
  Characters(name, chars_);
  const std::vector<std::size_t>& chars = chars_;
  const std::size_t end = chars.size() - 1;  // number of characters
  const std::size_t width = end + 1;
  table_.assign((elements_.size() + 1) * width, 0);
  auto at = [&](std::size_t p, std::size_t c) -> char& { return table_[p * width + c]; };
  at(elements_.size(), end) = 1;
  for (std::size_t p = elements_.size(); p-- > 0;) {
    const Element& element = elements_[p];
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
          result = !atEnd && name.substr(chars[c], chars[c + 1] - chars[c]) == Text(element) &&
                   at(p + 1, c + 1);
          break;
      }
      at(p, c) = result ? 1 : 0;
    }
  }
  return at(0, 0) != 0;
}

}  // namespace dtesk::platform::detail
