#pragma once

// Windows wildcard matching of names (code page), without regard to case. The pattern is first
// rewritten as Windows does: "*.*" is "*"; trailing dots and spaces are dropped, and a pattern that
// ended in '.' matches only names without an extension. Then '*' matches any run of characters; '?'
// one character, or none at a dot or at the end; a '.' followed by '*' or '?' a dot or the end of
// the name; anything else itself. "." matches the patterns that match the empty name, ".." those
// and the patterns that match ".." itself.

#include <string_view>

namespace dtesk::platform::detail {

bool HasWildcards(std::string_view pattern);
bool MatchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace dtesk::platform::detail
