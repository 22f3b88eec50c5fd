#pragma once

// The C run-time's multibyte character helpers, double-byte aware in the process code page.
// Every search walks whole characters from the start of the string, so a trail byte (0x5C, the
// backslash, is a trail byte in code page 932: 表 is 95 5C) never matches a single-byte search.
// A lead byte followed by the terminating zero ends the string.

#include <cstddef>

#include "dtesk/export.h"
#include "dtesk/types.h"

namespace crt {

// Results of _mbbtype.
inline constexpr int _MBC_SINGLE = 0;    // a valid single-byte character
inline constexpr int _MBC_LEAD = 1;      // a lead byte
inline constexpr int _MBC_TRAIL = 2;     // a valid trail byte (type 1 asked)
inline constexpr int _MBC_ILLEGAL = -1;  // none of the above

// First occurrence of the character c (single byte, or lead << 8 | trail) in s, or nullptr.
// c == 0 finds the terminating zero.
DTESK_API unsigned char* _mbschr(const unsigned char* s, unsigned int c);
// Last occurrence of c in s, or nullptr. c == 0 finds the terminating zero.
DTESK_API unsigned char* _mbsrchr(const unsigned char* s, unsigned int c);
// First occurrence of the string sub in s starting at a character boundary, or nullptr.
// An empty sub finds s.
DTESK_API unsigned char* _mbsstr(const unsigned char* s, const unsigned char* sub);
// Classifies byte c. type 1: c follows a lead byte: _MBC_TRAIL if it is a valid trail byte, else
// _MBC_ILLEGAL. Any other type: _MBC_LEAD for a lead byte, _MBC_SINGLE for a valid single-byte
// character, else _MBC_ILLEGAL.
DTESK_API int _mbbtype(unsigned char c, int type);
// Non-zero when c (its low byte) is a lead byte of the process code page.
DTESK_API int _ismbblead(unsigned int c);
// Non-zero when c (its low byte) may follow a lead byte.
DTESK_API int _ismbbtrail(unsigned int c);
// The character after the one at s: s + 2 for a lead byte followed by a non-zero byte, else s + 1.
DTESK_API unsigned char* _mbsinc(const unsigned char* s);

// char overloads: the same functions for the plain char strings the callers hold.
inline char* _mbschr(const char* s, unsigned int c) {
  return reinterpret_cast<char*>(_mbschr(reinterpret_cast<const unsigned char*>(s), c));
}
inline char* _mbsrchr(const char* s, unsigned int c) {
  return reinterpret_cast<char*>(_mbsrchr(reinterpret_cast<const unsigned char*>(s), c));
}
inline char* _mbsstr(const char* s, const char* sub) {
  return reinterpret_cast<char*>(_mbsstr(reinterpret_cast<const unsigned char*>(s),
                                         reinterpret_cast<const unsigned char*>(sub)));
}
inline char* _mbsinc(const char* s) {
  return reinterpret_cast<char*>(_mbsinc(reinterpret_cast<const unsigned char*>(s)));
}

// Compares at most n bytes without regard to ASCII case (both sides folded to lower case, as the
// C run-time does): <0, 0, >0. Bytes above 0x7F compare as they are.
DTESK_API int _strnicmp(const char* a, const char* b, std::size_t n);
// The same without a length limit.
DTESK_API int _stricmp(const char* a, const char* b);

// The 32-bit atol: leading white space, optional sign, decimal digits; stops at the first other
// character; 0 when there are no digits. A value beyond the 32-bit range gives LONG's limit.
DTESK_API LONG atol(const char* s);

}  // namespace crt
