// Code-page conversions through the Windows code page functions, by way of UTF-16. Every
// conversion names the layer's code page explicitly, never CP_ACP: the process code page is the
// system's.
//
// Names from Windows (FromWide) never take a best-fit look-alike for a character the page lacks:
// U+301C as 0x8160 would open U+FF5E's file by that name, U+00A5 as 0x5C put a backslash into it.
// The UTF-8 conversions do take Windows' best fit, as glibc's tables hold the same many-to-one
// codes (U+301C and U+FF5E both 0x8160), and the portable rules refuse a non-ASCII character that
// comes out as ASCII (U+00A5 as 0x5C).

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <limits>

#include "platform/text/converter.h"
#include "platform/text/wide.h"

namespace dtesk::platform {
namespace {

bool IsAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Bytes of code page `page` (CP_UTF8 included) -> UTF-16; false when a sequence is not valid there.
bool Widen(UINT page, std::string_view text, std::wstring& out) {
  out.clear();
  if (text.empty()) return true;
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  const int size = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (needed <= 0) return false;
  out.resize(static_cast<std::size_t>(needed));
  return MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), needed) ==
         needed;
}

// UTF-16 -> bytes of code page `page`. With `strict`, false when a character has no code there;
// without, each such character becomes '?'. With `bestFit`, a character the page lacks may take
// the code of a look-alike.
bool Narrow(UINT page, std::wstring_view wide, bool strict, bool bestFit, std::string& out) {
  out.clear();
  if (wide.empty()) return true;
  if (wide.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  const int size = static_cast<int>(wide.size());
  // UTF-8 takes neither a default character nor the best-fit flag; it fails on a lone surrogate.
  const bool utf8 = page == CP_UTF8;
  const DWORD flags =
      utf8 ? (strict ? WC_ERR_INVALID_CHARS : 0) : (bestFit ? 0 : WC_NO_BEST_FIT_CHARS);
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
  const char* defaultChar = utf8 ? nullptr : "?";
  const int needed =
      WideCharToMultiByte(page, flags, wide.data(), size, nullptr, 0, defaultChar, usedDefaultOut);
  if (needed <= 0) return false;
  out.resize(static_cast<std::size_t>(needed));
  if (WideCharToMultiByte(page, flags, wide.data(), size, out.data(), needed, defaultChar,
                          usedDefaultOut) != needed)
    return false;
  return !(strict && usedDefault);
}

}  // namespace

bool ToWide(std::string_view text, std::wstring& out) {
  if (IsAscii(text)) {  // the common case: every byte is its own UTF-16 unit
    out.assign(text.begin(), text.end());
    return true;
  }
  return Widen(detail::ActivePageNumber(), text, out);
}

std::string FromWide(std::wstring_view wide) {
  std::string out;
  if (!Narrow(detail::ActivePageNumber(), wide, false, false, out)) out.assign(wide.size(), '?');
  return out;
}

namespace detail {

// Windows reports a failure without saying where it lies, so any failure is answered with false
// and the caller converts again a character at a time (a single character converts or it does not).
// Windows decodes some bytes that the layer's tables take for no character (0x80 of 932 as
// U+0080): code-page input must be well-formed by those tables first.
bool SystemConvert(unsigned page, std::string_view in, bool toUtf8, OnFailure, char,
                   std::string& out, bool*) {
  if (toUtf8 && !IsPageText(page, in)) return false;
  std::wstring wide;
  std::string converted;
  if (!Widen(toUtf8 ? page : CP_UTF8, in, wide) ||
      !Narrow(toUtf8 ? CP_UTF8 : page, wide, true, !toUtf8, converted))
    return false;
  out += converted;
  return true;
}

}  // namespace detail
}  // namespace dtesk::platform
