/*
 * Checks, folds and shortens names held as code-page bytes. A byte that looks like ASCII may be
 * the second half of a double-byte character, so text with high bytes is walked from its start
 * with CharSizeAt, and single-byte rules apply only where the size is 1. Checking and folding
 * spare pure ASCII names that walk. The active code page is looked up at each call, so folded
 * names compare reliably only when they were folded under the same one.
 */
#include "platform/fs/names.h"

#include <cstdint>
#include <cstring>

#include "dtesk/codepage.h"
#include "dtesk/last_error.h"

namespace dtesk::platform::detail {

DWORD CheckComponent(std::string_view component, bool allowWildcards) {
  bool ascii = true;
  for (char ch : component) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      ascii = false;
      break;
    }
    if (IsForbiddenInName(c) && !(allowWildcards && (c == '*' || c == '?')))
      return ERROR_INVALID_NAME;
  }
  if (ascii) return ERROR_SUCCESS;
  const CodePageInfo& cp = ActiveCodePage();
  // The walk starts again at 0, since only stepping over whole characters tells a trail byte from
  // a real one. In code page 932 the pair 83 5C is one letter, and its 5C must not be refused as a
  // backslash.
  for (std::size_t i = 0; i < component.size();) {
    const std::size_t size = CharSizeAt(cp, component.data(), i, component.size());
    const auto c = static_cast<unsigned char>(component[i]);
    if (size == 1 && IsForbiddenInName(c) && !(allowWildcards && (c == '*' || c == '?'))) {
      return ERROR_INVALID_NAME;
    }
    i += size;
  }
  return ERROR_SUCCESS;
}

bool IsPlainDiskName(std::string_view diskName) {
  for (char c : diskName) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || IsForbiddenInName(byte)) return false;
  }
  return true;
}

std::string FoldName(std::string_view name) {
  std::string folded;
  FoldNameInto(name, folded);
  return folded;
}

namespace {

// a-z to A-Z in ASCII text, eight bytes at a time: a byte's high bit marks it as a lower-case
// letter (no byte below 0x80 carries into the next), and clearing 0x20 there upper-cases it.
void UpperCaseAscii(std::string& text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  const auto upper = [](std::uint64_t word) {
    // Adding 1F sets the high bit from 'a' up (61 + 1F = 80), and adding 5 sets it only past 'z'
    // (7A + 5 = 7F, 7B + 5 = 80). Bytes with the first bit and not the second are a-z, and 80 >> 2
    // is the 20 to flip.
    const std::uint64_t fromA = word + (0x80 - 'a') * kOnes;
    const std::uint64_t pastZ = word + (0x80 - 'z' - 1) * kOnes;
    return word ^ (((fromA & ~pastZ) & (0x80 * kOnes)) >> 2);
  };
  const auto upperAt = [&](std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    word = upper(word);
    std::memcpy(text.data() + at, &word, sizeof word);
  };
  const std::size_t n = text.size();
  // A shorter text holds no whole word, and n - 8 below would wrap around.
  if (n < 8) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
    return;
  }
  for (std::size_t i = 0; i + 8 <= n; i += 8) upperAt(i);
  // For 11 bytes the loop does 0 to 7 and this call does 3 to 10.
  if (n % 8) upperAt(n - 8);  // the last word again, in part: upper-casing twice changes nothing
}

}  // namespace

void FoldNameInto(std::string_view name, std::string& folded) {
  folded.assign(name);
  if (IsAscii(name)) {  // every code page upper-cases ASCII as ASCII does
    UpperCaseAscii(folded);
    return;
  }
  const CodePageInfo& cp = ActiveCodePage();
  for (std::size_t i = 0; i < folded.size();) {
    const auto c = static_cast<unsigned char>(folded[i]);
    const std::size_t size = CharSizeAt(cp, folded.data(), i, folded.size());
    if (size == 1) {
      folded[i] = static_cast<char>(cp.upper[c]);
    } else if (cp.upperDouble) {
      // The lead byte is the high half of the pair, and the result goes back into the same two
      // bytes, so folding never changes the length. Without an upperDouble function the pair stays
      // as it is.
      const unsigned pair = (unsigned{c} << 8) | static_cast<unsigned char>(folded[i + 1]);
      const unsigned upper = cp.upperDouble(pair);
      folded[i] = static_cast<char>(upper >> 8);
      folded[i + 1] = static_cast<char>(upper & 0xFF);
    }
    i += size;
  }
}

std::string TitleOf(std::string_view name) {
  const CodePageInfo& cp = ActiveCodePage();
  std::size_t dot = std::string_view::npos;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t size = CharSizeAt(cp, name.data(), i, name.size());
    // Each later dot replaces the earlier one, so the last one in the name decides.
    if (size == 1 && name[i] == '.') dot = i;
    i += size;
  }
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

}  // namespace dtesk::platform::detail
