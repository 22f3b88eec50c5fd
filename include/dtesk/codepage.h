#pragma once

// The process code page: the byte encoding of every CString, path and name inside the library, and
// the conversions between it and the UTF-8 of Linux names.
//
// Code pages: 932 (the default), 936, 949, 950 (double-byte) and 1252 (single-byte). The setting is
// process-wide; change it before the library is in use (a change is seen by every thread at its
// next call, but strings built under the old page keep their bytes).

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "dtesk/export.h"
#include "dtesk/types.h"

namespace dtesk::platform {

// Byte classes and case maps of one code page, indexed by byte value.
struct CodePageInfo {
  UINT number;               // 932, 936, ...
  const char* iconvName;     // glibc converter name ("CP932", never "SJIS")
  bool lead[256];            // starts a double-byte character
  bool trail[256];           // may follow a lead byte
  bool single[256];          // a valid character on its own (0x00-0x7F always)
  unsigned char upper[256];  // single-byte upper case (a lead byte maps to itself)
  unsigned char lower[256];  // single-byte lower case
  // Double-byte case maps: return the converted character (lead << 8 | trail), or the input.
  unsigned (*upperDouble)(unsigned);
  unsigned (*lowerDouble)(unsigned);
};

// The tables of a supported code page, or nullptr.
DTESK_API const CodePageInfo* FindCodePage(UINT number);

// The active code page's tables (never null; 932 until SetCodePage changes it). Cheap: one load.
DTESK_API const CodePageInfo& ActiveCodePage();

// The active code page's number.
DTESK_API UINT GetCodePage();

// Makes `number` the process code page. Returns false (and changes nothing) for an unsupported
// page.
DTESK_API bool SetCodePage(UINT number);

// Number of bytes of the character that starts at s[i] of s[0..n): 2 for a lead byte followed by a
// byte (any byte but the end of the range), else 1. Character boundaries are found by stepping with
// this from the start of a string, never by looking at the byte before a position.
inline std::size_t CharSizeAt(const CodePageInfo& cp, const char* s, std::size_t i, std::size_t n) {
  return (cp.lead[static_cast<unsigned char>(s[i])] && i + 1 < n && s[i + 1] != '\0') ? 2 : 1;
}

// True when every byte is below 0x80 (nothing to convert in any supported page).
// A word at a time (the last word may overlap the one before): names are checked on every lookup.
inline bool IsAscii(std::string_view bytes) noexcept {
  const auto load = [&bytes]<typename Word>(Word, std::size_t at) {
    Word word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return std::uint64_t{word};
  };
  const std::size_t n = bytes.size();
  std::uint64_t bits = 0;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) bits |= load(std::uint64_t{}, i);
    bits |= load(std::uint64_t{}, n - 8);
  } else if (n >= 4) {
    bits = load(std::uint32_t{}, 0) | load(std::uint32_t{}, n - 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) bits |= static_cast<unsigned char>(bytes[i]);
  }
  return (bits & 0x8080808080808080u) == 0;
}

// True when `bytes` is well-formed text of the code page: every lead byte followed by a valid trail
// byte, every other byte a valid single-byte character, no zero byte. An ASCII string is
// well-formed.
DTESK_API bool IsWellFormed(std::string_view bytes, const CodePageInfo& cp = ActiveCodePage());

// Code page -> UTF-8, lossless for names: a sequence the code page cannot decode is copied through
// as raw bytes, so FromUtf8(ToUtf8(x)) == x for names read back from disk (except for the page's
// duplicate codes, which share one Unicode character with another code and come back as that code).
// ASCII is copied unchanged.
DTESK_API std::string ToUtf8(std::string_view bytes);

// UTF-8 -> code page: bytes that are not valid UTF-8 are copied through raw (a name written in the
// code page by a Windows machine keeps its bytes), and a valid UTF-8 character that the code page
// cannot express is copied through as its UTF-8 bytes. ToUtf8(FromUtf8(x)) == x for valid UTF-8
// (except for the duplicates above); raw bytes that read as code-page text convert as that text.
DTESK_API std::string FromUtf8(std::string_view utf8);

// Strict conversions: nullopt when any part of the input does not convert.
DTESK_API std::optional<std::string> TryToUtf8(std::string_view bytes);
DTESK_API std::optional<std::string> TryFromUtf8(std::string_view utf8);

// UTF-8 -> code page for display: each UTF-8 character the code page cannot express, and each byte
// that is not valid UTF-8, becomes `replacement`. The result is well-formed in the code page (no
// dangling lead byte). Sets *substituted (when given) to whether any replacement was made.
DTESK_API std::string FromUtf8Substituting(std::string_view utf8, char replacement = '?',
                                           bool* substituted = nullptr);

}  // namespace dtesk::platform
