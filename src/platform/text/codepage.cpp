#include "dtesk/codepage.h"

#include <atomic>

#include "platform/text/converter.h"

namespace dtesk::platform {
namespace detail {

std::size_t Utf8SequenceLength(const unsigned char* s, std::size_t n) {
  const unsigned b = s[0];
  std::size_t length;
  unsigned min;
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4, min = 0x10000;
  } else {
    return 0;
  }
  if (n < length) return 0;
  unsigned value = b & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (s[i] & 0x3Fu);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

bool Unconvertible(OnFailure onFailure, char replacement, const char* src, std::size_t size,
                   std::string& out, bool* substituted) {
  switch (onFailure) {
    case OnFailure::kStop:
      return false;
    case OnFailure::kCopyRaw:
      out.append(src, size);
      return true;
    case OnFailure::kSubstitute:
      out += replacement;
      if (substituted != nullptr) *substituted = true;
      return true;
  }
  return false;
}

unsigned ActivePageNumber() { return GetCodePage(); }

bool IsPageText(unsigned page, std::string_view bytes) {
  const CodePageInfo* cp = FindCodePage(page);
  return cp != nullptr && IsWellFormed(bytes, *cp);
}

}  // namespace detail

namespace {

using detail::OnFailure;
using detail::Unconvertible;
using detail::Utf8SequenceLength;

struct ByteRange {
  unsigned first;
  unsigned last;
};

struct DoubleRange {  // lower-case characters [lowFirst, lowFirst + count) <-> [upFirst, ...)
  unsigned lowFirst;
  unsigned upFirst;
  unsigned count;
};

template <std::size_t N>
constexpr void Mark(bool (&table)[256], const ByteRange (&ranges)[N]) {
  for (const ByteRange& r : ranges)
    for (unsigned b = r.first; b <= r.last; ++b) table[b] = true;
}

constexpr void AsciiCase(CodePageInfo& cp) {
  for (unsigned b = 0; b < 256; ++b) {
    cp.upper[b] = static_cast<unsigned char>(b >= 'a' && b <= 'z' ? b - 0x20 : b);
    cp.lower[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
  }
}

template <std::size_t N>
constexpr unsigned MapDouble(unsigned c, const DoubleRange (&ranges)[N], bool toUpper) {
  for (const DoubleRange& r : ranges) {
    const unsigned from = toUpper ? r.lowFirst : r.upFirst;
    const unsigned to = toUpper ? r.upFirst : r.lowFirst;
    if (c >= from && c < from + r.count) return to + (c - from);
  }
  return c;
}

// Full-width Latin, Greek and Cyrillic letters of code page 932 (the Cyrillic lower case skips
// 847F).
constexpr DoubleRange kCase932[] = {
    {0x8281, 0x8260, 26}, {0x83BF, 0x839F, 24}, {0x8470, 0x8440, 15}, {0x8480, 0x844F, 18}};
// Full-width Latin letters of 936 and 949 (rows A3), and of 950 (lower case split over two rows).
constexpr DoubleRange kCaseA3[] = {{0xA3E1, 0xA3C1, 26}};
constexpr DoubleRange kCase950[] = {{0xA2E9, 0xA2CF, 22}, {0xA340, 0xA2E5, 4}};

unsigned Upper932(unsigned c) { return MapDouble(c, kCase932, true); }
unsigned Lower932(unsigned c) { return MapDouble(c, kCase932, false); }
unsigned UpperA3(unsigned c) { return MapDouble(c, kCaseA3, true); }
unsigned LowerA3(unsigned c) { return MapDouble(c, kCaseA3, false); }
unsigned Upper950(unsigned c) { return MapDouble(c, kCase950, true); }
unsigned Lower950(unsigned c) { return MapDouble(c, kCase950, false); }
unsigned Unchanged(unsigned c) { return c; }

template <std::size_t L, std::size_t T, std::size_t S>
constexpr CodePageInfo DoubleByte(UINT number, const char* iconvName, const ByteRange (&lead)[L],
                                  const ByteRange (&trail)[T], const ByteRange (&single)[S],
                                  unsigned (*upper)(unsigned), unsigned (*lower)(unsigned)) {
  CodePageInfo cp{number, iconvName, {}, {}, {}, {}, {}, upper, lower};
  Mark(cp.lead, lead);
  Mark(cp.trail, trail);
  Mark(cp.single, single);
  AsciiCase(cp);
  return cp;
}

constexpr CodePageInfo k932 =
    DoubleByte(932, "CP932", {{0x81, 0x9F}, {0xE0, 0xFC}}, {{0x40, 0x7E}, {0x80, 0xFC}},
               {{0x00, 0x7F}, {0xA1, 0xDF}}, Upper932, Lower932);
constexpr CodePageInfo k936 = DoubleByte(936, "CP936", {{0x81, 0xFE}}, {{0x40, 0x7E}, {0x80, 0xFE}},
                                         {{0x00, 0x80}}, UpperA3, LowerA3);
constexpr CodePageInfo k949 =
    DoubleByte(949, "CP949", {{0x81, 0xFE}}, {{0x41, 0x5A}, {0x61, 0x7A}, {0x81, 0xFE}},
               {{0x00, 0x7F}}, UpperA3, LowerA3);
constexpr CodePageInfo k950 = DoubleByte(950, "CP950", {{0x81, 0xFE}}, {{0x40, 0x7E}, {0xA1, 0xFE}},
                                         {{0x00, 0x7F}}, Upper950, Lower950);

// 1252: every byte but the five it leaves undefined; Latin-1 letters and the four of 0x8A-0x9F have
// cases.
constexpr CodePageInfo Make1252() {
  CodePageInfo cp{1252, "CP1252", {}, {}, {}, {}, {}, Unchanged, Unchanged};
  Mark(cp.single, {{0x00, 0xFF}});
  for (unsigned b : {0x81u, 0x8Du, 0x8Fu, 0x90u, 0x9Du}) cp.single[b] = false;
  AsciiCase(cp);
  const auto pair = [&cp](unsigned up, unsigned low) {
    cp.upper[low] = static_cast<unsigned char>(up);
    cp.lower[up] = static_cast<unsigned char>(low);
  };
  for (unsigned low = 0xE0; low <= 0xFE; ++low)
    if (low != 0xF7) pair(low - 0x20, low);
  pair(0x8A, 0x9A);
  pair(0x8C, 0x9C);
  pair(0x8E, 0x9E);
  pair(0x9F, 0xFF);
  return cp;
}
constexpr CodePageInfo k1252 = Make1252();

constexpr const CodePageInfo* kPages[] = {&k932, &k936, &k949, &k950, &k1252};

constinit std::atomic<const CodePageInfo*> g_active{&k932};

std::size_t AsciiByteCount(std::string_view s) {
  std::size_t count = 0;
  for (const char c : s) count += static_cast<unsigned char>(c) < 0x80 ? 1 : 0;
  return count;
}

// Number of single-byte ASCII characters of code-page text (trail bytes in 0x40-0x7E not counted).
std::size_t AsciiCharCount(const CodePageInfo& cp, std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t size = CharSizeAt(cp, s.data(), i, s.size());
    count += (size == 1 && static_cast<unsigned char>(s[i]) < 0x80) ? 1 : 0;
    i += size;
  }
  return count;
}

// Code page -> UTF-8 one character at a time (the page's tables tell where each one ends): a
// character converts when the converter takes all of it alone.
bool ConvertCharwiseToUtf8(const CodePageInfo& cp, std::string_view in, OnFailure onFailure,
                           char replacement, std::string& out, bool* substituted) {
  for (std::size_t i = 0; i < in.size();) {
    const std::size_t size = CharSizeAt(cp, in.data(), i, in.size());
    const std::string_view one = in.substr(i, size);
    std::string converted;
    if (detail::SystemConvert(cp.number, one, true, OnFailure::kStop, replacement, converted,
                              nullptr))
      out += converted;
    else if (!Unconvertible(onFailure, replacement, one.data(), size, out, substituted))
      return false;
    i += size;
  }
  return true;
}

// UTF-8 -> code page one character at a time, where a non-ASCII character that the converter turns
// into an ASCII byte counts as not converting: glibc's CP932 maps U+00A5 (yen) to 0x5C and U+203E
// to 0x7E, which would put a backslash or a tilde into a name that had neither. So does one that it
// turns into bytes the page's tables do not take for a character: glibc's CP950 maps U+0080 to the
// lone byte 0x80, which the rest of the library would read as a byte that names no character.
bool ConvertCharwise(const CodePageInfo& cp, std::string_view in, OnFailure onFailure,
                     char replacement, std::string& out, bool* substituted) {
  for (std::size_t i = 0; i < in.size();) {
    const auto* p = reinterpret_cast<const unsigned char*>(in.data() + i);
    const std::size_t valid = Utf8SequenceLength(p, in.size() - i);
    const std::size_t size = valid != 0 ? valid : 1;
    const std::string_view one = in.substr(i, size);
    std::string converted;
    const bool ok = size > 1 &&
                    detail::SystemConvert(cp.number, one, false, OnFailure::kStop, replacement,
                                          converted, nullptr) &&
                    !(converted.size() == 1 && static_cast<unsigned char>(converted[0]) < 0x80) &&
                    IsWellFormed(converted, cp);
    if (size == 1 && valid != 0)
      out += one;
    else if (ok)
      out += converted;
    else if (!Unconvertible(onFailure, replacement, one.data(), size, out, substituted))
      return false;
    i += size;
  }
  return true;
}

std::optional<std::string> Run(std::string_view in, bool toUtf8, OnFailure onFailure,
                               char replacement = '?', bool* substituted = nullptr) {
  if (IsAscii(in)) return std::string(in);
  const CodePageInfo& cp = ActiveCodePage();
  std::string out;
  out.reserve(in.size() * (toUtf8 ? 3 : 1) + 8);
  bool thisSubstituted = false;
  const bool whole =
      detail::SystemConvert(cp.number, in, toUtf8, onFailure, replacement, out, &thisSubstituted);
  if (!whole && onFailure == OnFailure::kStop) return std::nullopt;
  // Text that converted whole to well-formed text of the page with its ASCII intact needs no
  // second look; anything else (the converter lost its place; UTF-8 with raw bytes, a zero or a
  // character the page's tables do not define) is converted again a character at a time.
  if (!whole ||
      (!toUtf8 && (AsciiCharCount(cp, out) != AsciiByteCount(in) || !IsWellFormed(out, cp)))) {
    out.clear();
    thisSubstituted = false;
    const bool converted =
        toUtf8 ? ConvertCharwiseToUtf8(cp, in, onFailure, replacement, out, &thisSubstituted)
               : ConvertCharwise(cp, in, onFailure, replacement, out, &thisSubstituted);
    if (!converted) return std::nullopt;
  }
  if (substituted != nullptr && thisSubstituted) *substituted = true;
  return out;
}

}  // namespace

const CodePageInfo* FindCodePage(UINT number) {
  for (const CodePageInfo* cp : kPages)
    if (cp->number == number) return cp;
  return nullptr;
}

const CodePageInfo& ActiveCodePage() { return *g_active.load(std::memory_order_relaxed); }

UINT GetCodePage() { return ActiveCodePage().number; }

bool SetCodePage(UINT number) {
  const CodePageInfo* cp = FindCodePage(number);
  if (cp == nullptr) return false;
  g_active.store(cp, std::memory_order_relaxed);
  return true;
}

bool IsWellFormed(std::string_view bytes, const CodePageInfo& cp) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0) return false;
    if (cp.lead[b]) {
      if (i + 1 >= bytes.size() || !cp.trail[static_cast<unsigned char>(bytes[i + 1])])
        return false;
      ++i;
    } else if (!cp.single[b]) {
      return false;
    }
  }
  return true;
}

std::string ToUtf8(std::string_view bytes) { return *Run(bytes, true, OnFailure::kCopyRaw); }

std::string FromUtf8(std::string_view utf8) { return *Run(utf8, false, OnFailure::kCopyRaw); }

std::optional<std::string> TryToUtf8(std::string_view bytes) {
  return Run(bytes, true, OnFailure::kStop);
}

std::optional<std::string> TryFromUtf8(std::string_view utf8) {
  return Run(utf8, false, OnFailure::kStop);
}

std::string FromUtf8Substituting(std::string_view utf8, char replacement, bool* substituted) {
  if (substituted != nullptr) *substituted = false;
  return *Run(utf8, false, OnFailure::kSubstitute, replacement, substituted);
}

}  // namespace dtesk::platform
