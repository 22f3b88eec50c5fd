#pragma once

// What the code-page conversions share between the portable code (codepage.cpp) and the system's
// converter (codepage_posix.cpp: glibc's iconv; codepage_windows.cpp: the Windows code page
// functions). Standard types only: the Windows file includes windows.h, which must not meet the
// platform's own types.

#include <cstddef>
#include <string>
#include <string_view>

namespace dtesk::platform::detail {

// What a conversion does with input it cannot convert.
enum class OnFailure {
  kStop,        // give up: the conversion fails
  kCopyRaw,     // copy it through (a valid UTF-8 character whole, anything else a byte at a time)
  kSubstitute,  // write the replacement character for it
};

// Length of the valid UTF-8 sequence at s[0..n), or 0 when it is not one (overlong forms,
// surrogates and values above U+10FFFF are not valid).
std::size_t Utf8SequenceLength(const unsigned char* s, std::size_t n);

// Deals with the `size` bytes at src that do not convert. Returns false when the policy is kStop.
bool Unconvertible(OnFailure onFailure, char replacement, const char* src, std::size_t size,
                   std::string& out, bool* substituted);

// The number of the active code page (GetCodePage, for the files that cannot see its types).
unsigned ActivePageNumber();

// Whether `bytes` is well-formed text of code page `page` by the layer's own tables (IsWellFormed).
bool IsPageText(unsigned page, std::string_view bytes);

// Converts `in` with the system's converter of code page `page`: code page -> UTF-8 when toUtf8,
// else UTF-8 -> code page, appending to out. Returns false when kStop met something it cannot
// convert, and whatever the policy when the converter cannot tell where the failure lies (the
// caller then converts the text again a character at a time, which always can). True means every
// part converted or was dealt with by the policy.
bool SystemConvert(unsigned page, std::string_view in, bool toUtf8, OnFailure onFailure,
                   char replacement, std::string& out, bool* substituted);

}  // namespace dtesk::platform::detail
