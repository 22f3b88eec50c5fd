// Stand-in for the text layer's conversions until that layer's Windows files exist: code page 932.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/text/wide.h"

namespace dtesk::platform {

// Both directions call the Windows converter twice, first without a buffer to measure the result,
// then to fill a string of that size. ToWide reports bytes that don't convert by returning false,
// while FromWide puts '?' for such characters.
bool ToWide(std::string_view text, std::wstring& out) {
  out.clear();
  // The converter fails on a length of zero, so empty text has to succeed here.
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int needed =
      ::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (needed <= 0) return false;
  out.resize(static_cast<std::size_t>(needed));
  return ::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), needed) ==
         needed;
}

std::string FromWide(std::wstring_view wide) {
  std::string out;
  if (wide.empty()) return out;
  const int size = static_cast<int>(wide.size());
  // Counts bytes, not characters: "A" and one kanji give 3. The explicit length means no
  // terminator is counted.
  const int needed = ::WideCharToMultiByte(932, 0, wide.data(), size, nullptr, 0, "?", nullptr);
  if (needed <= 0) return out;
  out.resize(static_cast<std::size_t>(needed));
  ::WideCharToMultiByte(932, 0, wide.data(), size, out.data(), needed, "?", nullptr);
  return out;
}

}  // namespace dtesk::platform
