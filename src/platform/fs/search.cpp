/*
 * Splits a search pattern into views of the caller's own text without copying, so that text must
 * outlive the result.
 */
#include "platform/fs/search.h"

#include "dtesk/last_error.h"
#include "dtesk/separators.h"

namespace dtesk::platform::detail {

DWORD SplitSearchPattern(const char* pattern, SearchPattern& out) {
  const std::string_view given = pattern ? std::string_view(pattern) : std::string_view("*.*");
  if (given.empty()) return ERROR_PATH_NOT_FOUND;
  std::size_t cut = LastPathSeparator(given);
  // With no separator in "C:*.txt", the colon at index 1 becomes the cut: directory "C:", name
  // "*.txt".
  if (cut == std::string_view::npos && given.size() >= 2 && given[1] == ':') cut = 1;
  out.whole = given;
  out.name = cut == std::string_view::npos ? given : given.substr(cut + 1);
  out.directory = cut == std::string_view::npos ? std::string_view(".") : given.substr(0, cut + 1);
  return ERROR_SUCCESS;
}

}  // namespace dtesk::platform::detail
