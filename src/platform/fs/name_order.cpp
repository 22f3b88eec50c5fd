/*
 * Builds sort keys that put file names in directory order, and compares names by them.
 * NtfsOrderKey decodes a name one code point at a time and appends each as upper-cased UTF-16
 * units, giving up at the first invalid sequence. NtfsOrderKeyOfListed tries it on up to two
 * spellings of a name and returns a key even when both fail. CompareInNtfsOrder takes each name as
 * a key or, where the key is empty, as folded bytes, so that ASCII and other names sort together.
 */
#include "platform/fs/name_order.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "dtesk/codepage.h"
#include "platform/text/converter.h"

namespace dtesk::platform::detail {
namespace {

// One code point decoded from strict UTF-8 at `i` (advanced past it), or -1 when the bytes there
// are not valid UTF-8.
long DecodeAt(std::string_view s, std::size_t& i) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data()) + i;
  const std::size_t length = Utf8SequenceLength(bytes, s.size() - i);
  if (length == 0) return -1;
  // The shift masks off the length bits of the lead byte, and each later byte adds six bits. For
  // C3 A9 the length is 2: C3 & 1F gives 3, then 3 << 6 | 29 gives E9.
  unsigned long value = length == 1 ? bytes[0] : bytes[0] & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (bytes[k] & 0x3Fu);
  i += length;
  return static_cast<long>(value);
}

// Upper case of one UTF-16 unit, for the letters any supported code page can express.
char16_t UpperCaseUnit(char16_t u) {
  const auto in = [u](char16_t first, char16_t last) { return u >= first && u <= last; };
  const auto shifted = [u](int by) { return static_cast<char16_t>(u - by); };
  if (in(u'a', u'z')) return shifted(0x20);
  if (in(0x00E0, 0x00FE) && u != 0x00F7) return shifted(0x20);  // Latin-1 letters
  if (u == 0x00FF) return 0x0178;
  // Here the capital is the even unit and its small letter the odd one after it (0101 becomes
  // 0100); in the ranges of the next line the capital is the odd one (013A becomes 0139).
  if (in(0x0100, 0x0137) || in(0x014A, 0x0177)) return u & 1 ? shifted(1) : u;  // Latin Ext-A pairs
  if (in(0x0139, 0x0148) || in(0x0179, 0x017E)) return u & 1 ? u : shifted(1);
  if (u == 0x0192) return 0x0191;
  if (in(0x03B1, 0x03C1) || in(0x03C3, 0x03CB)) return shifted(0x20);  // Greek
  if (u == 0x03C2) return 0x03A3;
  if (u == 0x03AC) return 0x0386;
  if (in(0x03AD, 0x03AF)) return shifted(0x25);
  if (u == 0x03CC) return 0x038C;
  if (in(0x03CD, 0x03CE)) return shifted(0x3F);
  if (in(0x0430, 0x044F)) return shifted(0x20);  // Cyrillic
  if (in(0x0450, 0x045F)) return shifted(0x50);
  if (in(0x2170, 0x217F)) return shifted(0x10);  // Roman numerals
  if (in(0x24D0, 0x24E9)) return shifted(0x1A);  // circled letters
  if (in(0xFF41, 0xFF5A)) return shifted(0x20);  // full-width Latin
  return u;
}

}  // namespace

std::optional<std::u16string> NtfsOrderKey(std::string_view utf8) {
  std::u16string key;
  key.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const long point = DecodeAt(utf8, i);
    if (point < 0) return std::nullopt;
    if (point >= 0x10000) {
      // A point that needs two units becomes a surrogate pair with its case unchanged: 1F600
      // leaves F600, which gives D83D and DE00.
      const auto rest = static_cast<unsigned long>(point - 0x10000);
      key += static_cast<char16_t>(0xD800 + (rest >> 10));
      key += static_cast<char16_t>(0xDC00 + (rest & 0x3FF));
    } else {
      key += UpperCaseUnit(static_cast<char16_t>(point));
    }
  }
  return key;
}

std::u16string NtfsOrderKeyOfListed(std::string_view diskName, std::string_view windowsName) {
  if (auto key = NtfsOrderKey(diskName)) return std::move(*key);
  if (auto utf8 = TryToUtf8(windowsName)) {
    if (auto key = NtfsOrderKey(*utf8)) return std::move(*key);
  }
  std::u16string key;
  // The cast through unsigned char makes a byte E9 the unit 00E9; a signed char would be extended
  // to FFE9.
  for (char c : windowsName) key += static_cast<char16_t>(static_cast<unsigned char>(c));
  return key;
}

int CompareInNtfsOrder(std::string_view foldedA, std::u16string_view keyA, std::string_view foldedB,
                       std::u16string_view keyB) {
  // string_view compares its bytes as unsigned, which is the order the unit loop below gives.
  if (keyA.empty() && keyB.empty()) return foldedA.compare(foldedB);
  const std::size_t sizeA = keyA.empty() ? foldedA.size() : keyA.size();
  const std::size_t sizeB = keyB.empty() ? foldedB.size() : keyB.size();
  const auto unit = [](std::string_view folded, std::u16string_view key, std::size_t i) {
    return key.empty() ? static_cast<char16_t>(static_cast<unsigned char>(folded[i])) : key[i];
  };
  for (std::size_t i = 0; i < sizeA && i < sizeB; ++i) {
    const char16_t a = unit(foldedA, keyA, i);
    const char16_t b = unit(foldedB, keyB, i);
    if (a != b) return a < b ? -1 : 1;
  }
  // With no difference up to the shorter end, the shorter name comes first.
  return sizeA < sizeB ? -1 : sizeA > sizeB ? 1 : 0;
}

}  // namespace dtesk::platform::detail
