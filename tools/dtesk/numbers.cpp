/*
 * Turns text into a range-checked integer in fixed steps: sign, base prefix, unsigned magnitude,
 * range, and only then the signed value. The sign comes before the prefix, so "-0x10" gives -16.
 */
#include "numbers.h"

#include <charconv>

namespace dtesk::cli {

std::int64_t ParseNumber(std::string_view text, std::int64_t low, std::int64_t high) {
  const std::string shown(text);
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  int base = 10;
  // A bare "0x" is too short for this test, so it is read as decimal and refused at the "x".
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  std::uint64_t magnitude = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    throw UsageError("'" + shown + "' is not a number (decimal, or hexadecimal with 0x)");
  }
  // The magnitude is checked before it is negated, so no value outside int64 is ever formed.
  const std::uint64_t limit = negative ? (low < 0 ? static_cast<std::uint64_t>(-(low + 1)) + 1 : 0)
                                       : (high < 0 ? 0 : static_cast<std::uint64_t>(high));
  const std::string range =
      " is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")";
  if (magnitude > limit) throw UsageError("'" + shown + "'" + range);
  // Subtracting 1 before the cast and again after it reaches the lowest int64, whose magnitude has
  // no positive int64 counterpart.
  const std::int64_t value = magnitude == 0 ? 0
                             : negative     ? -static_cast<std::int64_t>(magnitude - 1) - 1
                                            : static_cast<std::int64_t>(magnitude);
  // Needed when low is above zero: with low 5, the text "3" passes the magnitude test and is
  // caught here.
  if (value < low) throw UsageError("'" + shown + "'" + range);
  return value;
}

}  // namespace dtesk::cli
