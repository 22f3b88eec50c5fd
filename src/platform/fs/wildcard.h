#pragma once

// Windows wildcard matching of names (code page), without regard to case. The pattern is first
// rewritten as Windows does: "*.*" is "*"; trailing dots and spaces are dropped, and a pattern that
// ended in '.' matches only names without an extension. Then '*' matches any run of characters; '?'
// one character, or none at a dot or at the end; a '.' followed by '*' or '?' a dot or the end of
// the name; anything else itself. "." matches the patterns that match the empty name, ".." those
// and the patterns that match ".." itself.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dtesk::platform::detail {

bool HasWildcards(std::string_view pattern);
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// One pattern, rewritten and split once, matched against many names (a directory search). Time
// per name is at most proportional to pattern x name; a pattern of literals and '*' against an
// ASCII name is matched without the table.
class WildcardMatcher {
 public:
  explicit WildcardMatcher(std::string_view pattern);

  // `folded`: the name as FoldName gives it.
  bool MatchesFolded(std::string_view folded);
  bool Matches(std::string_view name);

 private:
  enum class Op { literal, star, question, dot };
  struct Element {
    Op op;
    std::size_t offset;  // the character of a literal, in pattern_
    std::size_t length;
  };

  bool MatchName(std::string_view folded);
  bool MatchSimple(std::string_view folded) const;
  bool MatchTable(std::string_view folded);
  std::string_view Text(const Element& element) const {
    return std::string_view(pattern_).substr(element.offset, element.length);
  }

  std::string pattern_;  // folded and rewritten
  std::vector<Element> elements_;
  bool noExtension_ = false;
  bool simple_ = true;              // literals of one byte and '*' only
  std::vector<std::size_t> chars_;  // scratch: character starts of the pattern, then of a name
  std::vector<char> table_;         // scratch: the (element, character) table
};

}  // namespace dtesk::platform::detail
