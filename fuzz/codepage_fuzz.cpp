// The code-page conversions of every supported page, checked against the page's own byte tables
// and against each other: the well-formedness test and the ASCII test (a word at a time) against a
// plain walk; the strict conversions against the lossless ones; a strict round trip through UTF-8
// that comes back to the same code; and the display conversion, whose result is well-formed text of
// the page and equals the strict conversion whenever nothing had to be replaced.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "dtesk/codepage.h"

#define CHECK(condition) ((condition) ? void() : Fail(__LINE__))

namespace {

const unsigned kCodePages[] = {932, 936, 949, 950, 1252};

// Aborts, naming the line of the check that failed.
void Fail(int line) {
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

bool IsWellFormedByTables(std::string_view bytes, const dtesk::platform::CodePageInfo& cp) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0) return false;
    if (cp.lead[c]) {
      if (i + 1 >= bytes.size() || !cp.trail[static_cast<unsigned char>(bytes[i + 1])])
        return false;
      i += 2;
    } else {
      if (!cp.single[c]) return false;
      ++i;
    }
  }
  return true;
}

bool IsAsciiByBytes(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t point = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      point = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      point = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      point = c & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    if ((length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10FFFF)) ||
        (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

std::string WithoutZeros(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '\0') out += c;
  }
  return out;
}

void CheckCodePageText(std::string_view bytes, const dtesk::platform::CodePageInfo& cp) {
  using namespace dtesk::platform;
  CHECK(IsWellFormed(bytes, cp) == IsWellFormedByTables(bytes, cp));
  CHECK(IsAscii(bytes) == IsAsciiByBytes(bytes));

  const std::string lossless = ToUtf8(bytes);
  if (IsAsciiByBytes(bytes)) CHECK(lossless == bytes);
  const std::optional<std::string> strict = TryToUtf8(bytes);
  // Only text of the page is bound to come back: the converter may decode a byte that the page's
  // tables leave undefined, and such a byte is never written back.
  if (!strict || !IsWellFormedByTables(bytes, cp)) return;
  CHECK(*strict == lossless);
  CHECK(IsUtf8(*strict));
  // The code that UTF-8 text converts to comes back as the same text, and that text as the code.
  const std::optional<std::string> code = TryFromUtf8(*strict);
  CHECK(code.has_value());
  CHECK(FromUtf8(*strict) == *code);
  const std::optional<std::string> again = TryToUtf8(*code);
  CHECK(again.has_value() && *again == *strict);
  CHECK(TryFromUtf8(*again) == code);
}

void CheckUtf8Text(std::string_view utf8, const dtesk::platform::CodePageInfo& cp) {
  using namespace dtesk::platform;
  bool substituted = true;
  const std::string shown = FromUtf8Substituting(utf8, '?', &substituted);
  CHECK(IsWellFormed(shown, cp));
  const std::optional<std::string> strict = TryFromUtf8(utf8);
  if (!substituted) CHECK(strict.has_value() && *strict == shown);
  if (strict) {
    CHECK(!substituted);
    CHECK(FromUtf8(utf8) == *strict);
    const std::optional<std::string> back = TryToUtf8(*strict);
    CHECK(back.has_value() && IsUtf8(*back));
    const std::optional<std::string> code = TryFromUtf8(*back);
    CHECK(code.has_value() && *code == *strict);
  } else if (IsUtf8(utf8)) {
    CHECK(substituted);
  }
}

}  // namespace

// The first byte picks the code page; the rest is taken both as text of the page and as UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned page = kCodePages[data[0] % 5];
  dtesk::platform::SetCodePage(page);
  const dtesk::platform::CodePageInfo& cp = dtesk::platform::ActiveCodePage();
  CHECK(cp.number == page);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckCodePageText(text, cp);
  CheckUtf8Text(WithoutZeros(text), cp);
  return 0;
}
