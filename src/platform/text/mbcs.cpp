#include "platform/text/mbcs.h"

#include <cctype>
#include <cstdint>

#include "dtesk/codepage.h"

namespace crt {
namespace {

using dtesk::platform::ActiveCodePage;
using dtesk::platform::CodePageInfo;

// Size of the character at p: 2 for a lead byte followed by a non-zero byte, else 1.
std::size_t CharSize(const CodePageInfo& cp, const unsigned char* p) {
  return (cp.lead[p[0]] && p[1] != 0) ? 2 : 1;
}

// The character at p as _mbschr compares it: the byte, or lead << 8 | trail.
unsigned CharCode(const unsigned char* p, std::size_t size) {
  return size == 2 ? (unsigned{p[0]} << 8) | p[1] : p[0];
}

// A lead byte followed by the terminating zero ends the string as if it were the zero.
bool AtEnd(const CodePageInfo& cp, const unsigned char* p) {
  return p[0] == 0 || (cp.lead[p[0]] && p[1] == 0);
}

int FoldLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 0x20 : c; }

}  // namespace

unsigned char* _mbschr(const unsigned char* s, unsigned int c) {
  const CodePageInfo& cp = ActiveCodePage();
  const unsigned char* p = s;
  for (; !AtEnd(cp, p); p += CharSize(cp, p))
    if (CharCode(p, CharSize(cp, p)) == c) return const_cast<unsigned char*>(p);
  return c == 0 ? const_cast<unsigned char*>(p) : nullptr;
}

unsigned char* _mbsrchr(const unsigned char* s, unsigned int c) {
  const CodePageInfo& cp = ActiveCodePage();
  const unsigned char* found = nullptr;
  const unsigned char* p = s;
  for (; !AtEnd(cp, p); p += CharSize(cp, p))
    if (CharCode(p, CharSize(cp, p)) == c) found = p;
  return const_cast<unsigned char*>(c == 0 ? p : found);
}

unsigned char* _mbsstr(const unsigned char* s, const unsigned char* sub) {
  const CodePageInfo& cp = ActiveCodePage();
  // A lead byte that ends sub ends it as the zero would: it is not searched for.
  std::size_t length = 0;
  while (!AtEnd(cp, sub + length)) length += CharSize(cp, sub + length);
  if (length == 0) return const_cast<unsigned char*>(s);
  for (const unsigned char* p = s; !AtEnd(cp, p); p += CharSize(cp, p)) {
    std::size_t i = 0;
    while (i < length && p[i] == sub[i]) ++i;
    if (i == length) return const_cast<unsigned char*>(p);
  }
  return nullptr;
}

int _mbbtype(unsigned char c, int type) {
  const CodePageInfo& cp = ActiveCodePage();
  if (type == 1) return cp.trail[c] ? _MBC_TRAIL : _MBC_ILLEGAL;
  if (cp.lead[c]) return _MBC_LEAD;
  return cp.single[c] ? _MBC_SINGLE : _MBC_ILLEGAL;
}

int _ismbblead(unsigned int c) { return ActiveCodePage().lead[c & 0xFF] ? 1 : 0; }

int _ismbbtrail(unsigned int c) { return ActiveCodePage().trail[c & 0xFF] ? 1 : 0; }

unsigned char* _mbsinc(const unsigned char* s) {
  const CodePageInfo& cp = ActiveCodePage();
  return const_cast<unsigned char*>(s + CharSize(cp, s));
}

int _strnicmp(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = FoldLower(static_cast<unsigned char>(a[i]));
    const int cb = FoldLower(static_cast<unsigned char>(b[i]));
    if (ca != cb || ca == 0) return ca - cb;
  }
  return 0;
}

int _stricmp(const char* a, const char* b) { return _strnicmp(a, b, static_cast<std::size_t>(-1)); }

LONG atol(const char* s) {
  while (std::isspace(static_cast<unsigned char>(*s))) ++s;
  const bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  constexpr long long kLimit = static_cast<long long>(INT32_MAX) + 1;  // |INT32_MIN|
  long long value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    value = value * 10 + (*s - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<LONG>(value);
}

}  // namespace crt
