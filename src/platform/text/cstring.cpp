/*
 * Byte string whose searches, trims, case mapping and comparisons work on whole characters of the
 * active code page. A byte alone does not show whether it is a trail byte, so those methods walk
 * from the start of data_, turn characters into codes and test the codes; pure ASCII text can take
 * a shortcut. Indexes and lengths count bytes, and Left, Right, Mid, Insert and Delete cut at the
 * given byte even inside a double-byte character. A caller that writes through GetBuffer calls
 * ReleaseBuffer afterwards to set the length.
 */
#include "dtesk/cstring.h"

#include <cstdio>
#include <cstring>

#include "dtesk/codepage.h"

namespace {

using dtesk::platform::ActiveCodePage;
using dtesk::platform::CharSizeAt;
using dtesk::platform::CodePageInfo;
using dtesk::platform::IsAscii;

// Brings a caller's int into 0..max: with max 5, -3 gives 0 and 9 gives 5. A max of size_t(-1)
// leaves only the check for negatives.
std::size_t Clamp(int value, std::size_t max) {
  if (value < 0) return 0;
  const auto v = static_cast<std::size_t>(value);
  return v < max ? v : max;
}

// Calls visit(index, size) for every character of s, from the start, until visit returns false.
template <class Visit>
void ForEachChar(const CodePageInfo& cp, std::string_view s, Visit visit) {
  for (std::size_t i = 0; i < s.size();) {
    // The size is read before visit runs, so a visitor may overwrite the character in place, as
    // MapCase does. It must not change the length of the text, because s is a view of it.
    const std::size_t size = CharSizeAt(cp, s.data(), i, s.size());
    if (!visit(i, size)) return;
    i += size;
  }
}

// The bytes 95 5C give 0x955C, which cannot equal the single byte 0x5C. The casts to unsigned char
// keep bytes from 0x80 up from turning into huge values by sign extension.
unsigned CodeAt(std::string_view s, std::size_t i, std::size_t size) {
  const auto b = static_cast<unsigned char>(s[i]);
  return size == 2 ? (unsigned{b} << 8) | static_cast<unsigned char>(s[i + 1]) : b;
}

// The range covers 0x09 to 0x0D. Double-byte codes do not match, so the ideographic space of code
// page 932 (0x8140) is not trimmed.
bool IsWhiteSpace(unsigned code) { return code == ' ' || (code >= '\t' && code <= '\r'); }

// True when the character `code` is one of the characters of set (walked as code-page text).
bool SetHas(const CodePageInfo& cp, const char* set, unsigned code) {
  // A null set holds nothing: SpanIncluding then gives an empty string, SpanExcluding the whole
  // text and FindOneOf -1.
  if (set == nullptr) return false;
  const std::string_view s(set);
  bool found = false;
  ForEachChar(cp, s, [&](std::size_t i, std::size_t size) {
    found = CodeAt(s, i, size) == code;
    // found is overwritten at each character, so the walk has to stop at the first match.
    return !found;
  });
  return found;
}

// Index where the trailing run of characters accepted by `trim` begins (s.size() when none).
template <class Pred>
std::size_t TrailingRunStart(const CodePageInfo& cp, std::string_view s, Pred trim) {
  std::size_t start = s.size();
  if (IsAscii(s)) {  // a character in every byte: the run can be found from the end
    while (start > 0 && trim(static_cast<unsigned char>(s[start - 1]))) --start;
    return start;
  }
  // start marks where the current accepted run began and returns to s.size() at a rejected
  // character. Trimming x from the bytes x 82 A0 x x (size 5), it goes 0, 5, 3, 3.
  ForEachChar(cp, s, [&](std::size_t i, std::size_t size) {
    if (!trim(CodeAt(s, i, size)))
      start = s.size();
    else if (start == s.size())
      start = i;
    return true;
  });
  return start;
}

// Length of the leading run of characters accepted by `keep`.
template <class Pred>
std::size_t LeadingRunLength(const CodePageInfo& cp, std::string_view s, Pred keep) {
  // Stays at the full size when no character is rejected; FindOneOf reads that as "not found".
  std::size_t length = s.size();
  ForEachChar(cp, s, [&](std::size_t i, std::size_t size) {
    if (keep(CodeAt(s, i, size))) return true;
    length = i;
    return false;
  });
  return length;
}

// Maps in place: a double-byte result goes back as two bytes, so the length and the later
// character boundaries do not move.
template <class MapSingle, class MapDouble>
void MapCase(std::string& data, MapSingle single, MapDouble twice) {
  const CodePageInfo& cp = ActiveCodePage();
  ForEachChar(cp, data, [&](std::size_t i, std::size_t size) {
    if (size == 1) {
      data[i] = static_cast<char>(single(static_cast<unsigned char>(data[i])));
    } else {
      const unsigned mapped = twice(CodeAt(data, i, 2));
      data[i] = static_cast<char>(mapped >> 8);
      data[i + 1] = static_cast<char>(mapped & 0xFF);
    }
    return true;
  });
}

// The character code at p of a zero-terminated string as the run-time compares it (lead << 8 |
// trail; a lead byte before the zero counts as the end), and how far to step.
unsigned CompareCode(const CodePageInfo& cp, const unsigned char* p, std::size_t& step) {
  if (cp.lead[p[0]]) {
    step = 2;
    return p[1] == 0 ? 0 : (unsigned{p[0]} << 8) | p[1];
  }
  step = 1;
  return p[0];
}

// Orders by numeric character code, not by language rules, and stops at the first zero even if the
// string holds more. Comparing "a" with "B" gives 1 unfolded (0x61 > 0x42) but -1 in lower case
// (0x61 < 0x62). A null b counts as empty.
template <class Fold>
int CompareStrings(const char* a, const char* b, Fold fold) {
  const CodePageInfo& cp = ActiveCodePage();
  auto pa = reinterpret_cast<const unsigned char*>(a);
  auto pb = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
  for (;;) {
    std::size_t stepA = 0;
    std::size_t stepB = 0;
    const unsigned ca = fold(cp, CompareCode(cp, pa, stepA));
    const unsigned cb = fold(cp, CompareCode(cp, pb, stepB));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
    pa += stepA;
    pb += stepB;
  }
}

unsigned LowerCode(const CodePageInfo& cp, unsigned code) {
  return code < 0x100 ? cp.lower[code] : cp.lowerDouble(code);
}

}  // namespace

// std::string must not be built from a null pointer, so null is taken as empty text.
CString::CString(const char* s) : data_(s != nullptr ? s : "") {}

CString::CString(const unsigned char* s) : CString(reinterpret_cast<const char*>(s)) {}

CString::CString(char ch, int repeat) : data_(Clamp(repeat, static_cast<std::size_t>(-1)), ch) {}

// Takes exactly length bytes, zeros included, so s must have that many to read. With a null s the
// length is ignored.
CString::CString(const char* s, int length)
    : data_(s != nullptr ? s : "", s != nullptr ? Clamp(length, static_cast<std::size_t>(-1)) : 0) {
}

CString& CString::operator=(const char* s) {
  data_ = s != nullptr ? s : "";
  return *this;
}

CString& CString::operator=(const unsigned char* s) {
  return *this = reinterpret_cast<const char*>(s);
}

CString& CString::operator=(char ch) {
  data_.assign(1, ch);
  return *this;
}

CString& CString::operator+=(const char* s) {
  if (s != nullptr) data_ += s;
  return *this;
}

// As in the constructor with a length, zeros among the bytes are copied too.
void CString::Append(const char* s, int length) {
  if (s != nullptr) data_.append(s, Clamp(length, static_cast<std::size_t>(-1)));
}

namespace {

// `a` then `b`, in one allocation.
std::string Joined(std::string_view a, std::string_view b) {
  std::string joined;
  joined.reserve(a.size() + b.size());
  joined.append(a).append(b);
  return joined;
}

std::string_view ViewOf(const char* s) { return s != nullptr ? std::string_view(s) : ""; }

}  // namespace

CString operator+(const CString& a, const CString& b) { return CString(Joined(a.data_, b.data_)); }

CString operator+(const CString& a, const char* b) { return CString(Joined(a.data_, ViewOf(b))); }

CString operator+(const char* a, const CString& b) { return CString(Joined(ViewOf(a), b.data_)); }

// The braces make a one-byte view of the parameter b, which lives until Joined has copied it.
CString operator+(const CString& a, char b) { return CString(Joined(a.data_, {&b, 1})); }

CString operator+(char a, const CString& b) { return CString(Joined({&a, 1}, b.data_)); }

int CString::Compare(const char* s) const {
  return CompareStrings(data_.c_str(), s, [](const CodePageInfo&, unsigned code) { return code; });
}

int CString::CompareNoCase(const char* s) const {
  return CompareStrings(data_.c_str(), s, LowerCode);
}

CString CString::Left(int count) const {
  return CString(std::string_view(data_).substr(0, Clamp(count, data_.size())));
}

CString CString::Right(int count) const {
  // n cannot exceed the size, so the subtraction below cannot wrap: Right(2) of "abcde" starts at
  // 3.
  const std::size_t n = Clamp(count, data_.size());
  return CString(std::string_view(data_).substr(data_.size() - n));
}

CString CString::Mid(int first) const {
  return CString(std::string_view(data_).substr(Clamp(first, data_.size())));
}

CString CString::Mid(int first, int count) const {
  // substr throws for a start past the end, hence the clamp. The count is then held to what
  // remains: Mid(3, 9) of "abcde" is start 3, count 2, "de".
  const std::size_t start = Clamp(first, data_.size());
  return CString(std::string_view(data_).substr(start, Clamp(count, data_.size() - start)));
}

CString CString::SpanIncluding(const char* set) const {
  const CodePageInfo& cp = ActiveCodePage();
  return Left(static_cast<int>(
      LeadingRunLength(cp, data_, [&](unsigned code) { return SetHas(cp, set, code); })));
}

CString CString::SpanExcluding(const char* set) const {
  const CodePageInfo& cp = ActiveCodePage();
  return Left(static_cast<int>(
      LeadingRunLength(cp, data_, [&](unsigned code) { return !SetHas(cp, set, code); })));
}

int CString::Find(char ch, int start) const {
  if (ch == '\0') return -1;
  const std::size_t from = Clamp(start, data_.size());
  if (IsAscii(data_)) {  // a character in every byte
    const std::size_t at = data_.find(ch, from);
    return at == std::string::npos ? -1 : static_cast<int>(at);
  }
  int found = -1;
  ForEachChar(ActiveCodePage(), data_, [&](std::size_t i, std::size_t size) {
    // The walk begins at 0 even when from is later, as boundaries are known only from the start.
    // Requiring size 1 skips trail bytes: a backslash in 95 5C 5C is found at 2, not at 1.
    if (size == 1 && i >= from && data_[i] == ch) found = static_cast<int>(i);
    return found < 0;
  });
  return found;
}

int CString::Find(const char* sub, int start) const {
  // Must come before the clamp, which would pull start back to the end and let an empty sub match
  // there. In "abc" an empty sub is found from 3 at 3, and from 4 not at all.
  if (start > GetLength()) return -1;
  const std::size_t from = Clamp(start, data_.size());
  const std::string_view needle(sub != nullptr ? sub : "");
  if (needle.empty()) return static_cast<int>(from);
  int found = -1;
  ForEachChar(ActiveCodePage(), data_, [&](std::size_t i, std::size_t) {
    // Near the end compare sees fewer bytes than the needle has and reports a difference, so no
    // bounds check is needed.
    if (i >= from && data_.compare(i, needle.size(), needle) == 0) found = static_cast<int>(i);
    return found < 0;
  });
  return found;
}

int CString::ReverseFind(char ch) const {
  if (ch == '\0') return -1;
  int found = -1;
  ForEachChar(ActiveCodePage(), data_, [&](std::size_t i, std::size_t size) {
    if (size == 1 && data_[i] == ch) found = static_cast<int>(i);
    // Goes on to the end, since a later match replaces an earlier one.
    return true;
  });
  return found;
}

int CString::FindOneOf(const char* set) const {
  const CodePageInfo& cp = ActiveCodePage();
  const std::size_t n =
      LeadingRunLength(cp, data_, [&](unsigned code) { return !SetHas(cp, set, code); });
  return n < data_.size() ? static_cast<int>(n) : -1;
}

CString& CString::MakeUpper() {
  const CodePageInfo& cp = ActiveCodePage();
  MapCase(
      data_, [&](unsigned char b) { return cp.upper[b]; }, cp.upperDouble);
  return *this;
}

CString& CString::MakeLower() {
  const CodePageInfo& cp = ActiveCodePage();
  MapCase(
      data_, [&](unsigned char b) { return cp.lower[b]; }, cp.lowerDouble);
  return *this;
}

CString& CString::MakeReverse() {
  // Reverses the order of characters but keeps the bytes inside each in order. For A 95 5C B, end
  // goes from 4 to 3, 1 and 0, giving B 95 5C A.
  std::string reversed(data_.size(), '\0');
  std::size_t end = data_.size();
  ForEachChar(ActiveCodePage(), data_, [&](std::size_t i, std::size_t size) {
    end -= size;
    data_.copy(reversed.data() + end, size, i);
    return true;
  });
  data_.swap(reversed);
  return *this;
}

CString& CString::TrimRight() {
  data_.resize(TrailingRunStart(ActiveCodePage(), data_, IsWhiteSpace));
  return *this;
}

CString& CString::TrimRight(char target) {
  // Codes of single bytes run from 0 to 255; a plain char that is negative would not equal any of
  // them.
  const auto code = static_cast<unsigned char>(target);
  data_.resize(TrailingRunStart(ActiveCodePage(), data_, [&](unsigned c) { return c == code; }));
  return *this;
}

CString& CString::TrimRight(const char* targets) {
  const CodePageInfo& cp = ActiveCodePage();
  data_.resize(TrailingRunStart(cp, data_, [&](unsigned c) { return SetHas(cp, targets, c); }));
  return *this;
}

CString& CString::TrimLeft() {
  data_.erase(0, LeadingRunLength(ActiveCodePage(), data_, IsWhiteSpace));
  return *this;
}

CString& CString::TrimLeft(char target) {
  const auto code = static_cast<unsigned char>(target);
  data_.erase(0, LeadingRunLength(ActiveCodePage(), data_, [&](unsigned c) { return c == code; }));
  return *this;
}

CString& CString::TrimLeft(const char* targets) {
  const CodePageInfo& cp = ActiveCodePage();
  data_.erase(0, LeadingRunLength(cp, data_, [&](unsigned c) { return SetHas(cp, targets, c); }));
  return *this;
}

int CString::Replace(char oldCh, char newCh) {
  // A zero as newCh would end the text early for readers of a zero-terminated string.
  if (oldCh == '\0' || newCh == '\0') return 0;
  int count = 0;
  ForEachChar(ActiveCodePage(), data_, [&](std::size_t i, std::size_t size) {
    if (size == 1 && data_[i] == oldCh) {
      data_[i] = newCh;
      ++count;
    }
    return true;
  });
  return count;
}

int CString::Replace(const char* oldText, const char* newText) {
  const std::string_view from(oldText != nullptr ? oldText : "");
  const std::string_view to(newText != nullptr ? newText : "");
  // An empty pattern would match at each character, and the loop would put newText in its place.
  if (from.empty()) return 0;
  std::string result;
  int count = 0;
  std::size_t skipUntil = 0;
  ForEachChar(ActiveCodePage(), data_, [&](std::size_t i, std::size_t size) {
    // Passes over characters inside the last match, so matches do not overlap: replacing "aa" by
    // "b" in "aaa" gives "ba" and a count of 1.
    if (i < skipUntil) return true;
    if (data_.compare(i, from.size(), from) == 0) {
      result += to;
      skipUntil = i + from.size();
      ++count;
    } else {
      result.append(data_, i, size);
    }
    return true;
  });
  // data_ is unchanged until here, so oldText and newText may point into it.
  if (count > 0) data_.swap(result);
  return count;
}

int CString::Remove(char ch) {
  // Built apart, because erasing from data_ during the walk would shift the indexes under it.
  std::string result;
  result.reserve(data_.size());
  int count = 0;
  ForEachChar(ActiveCodePage(), data_, [&](std::size_t i, std::size_t size) {
    if (size == 1 && data_[i] == ch)
      ++count;
    else
      result.append(data_, i, size);
    return true;
  });
  data_.swap(result);
  return count;
}

int CString::Insert(int index, char ch) {
  data_.insert(Clamp(index, data_.size()), 1, ch);
  return GetLength();
}

int CString::Insert(int index, const char* s) {
  if (s != nullptr) data_.insert(Clamp(index, data_.size()), s);
  return GetLength();
}

int CString::Delete(int index, int count) {
  // Deleting 10 from index 3 of "abcde" removes the 2 bytes that remain and returns 3.
  const std::size_t start = Clamp(index, data_.size());
  data_.erase(start, Clamp(count, data_.size() - start));
  return GetLength();
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(const char* format, va_list args) {
  // Cleared before the arguments are read, so none of them may point into this string's text.
  data_.clear();
  AppendFormatV(format, args);
}

void CString::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

void CString::AppendFormatV(const char* format, va_list args) {
  // vsnprintf uses up its va_list, so the measuring pass runs on a copy and args stays whole for
  // the writing pass.
  va_list probe;
  va_copy(probe, args);
  const int needed = std::vsnprintf(nullptr, 0, format, probe);
  va_end(probe);
  // Negative means a formatting error and 0 no output; either way the text stays as it was on
  // entry.
  if (needed <= 0) return;
  const std::size_t old = data_.size();
  data_.resize(old + static_cast<std::size_t>(needed));
  // The extra byte is for the terminator, which lands on the zero std::string keeps after its last
  // character. Appending 42 to 3 characters resizes to 5, writes at 3 and 4, and puts the zero at
  // 5.
  std::vsnprintf(data_.data() + old, static_cast<std::size_t>(needed) + 1, format, args);
}

char* CString::GetBuffer(int minLength) {
  const std::size_t wanted = Clamp(minLength, static_cast<std::size_t>(-1));
  // Only grows, so the present text is kept. The added bytes are zero, which lets ReleaseBuffer
  // with a negative length find where the caller's text ends.
  if (wanted > data_.size()) data_.resize(wanted);
  return data_.data();
}

char* CString::GetBufferSetLength(int length) {
  data_.resize(Clamp(length, static_cast<std::size_t>(-1)));
  return data_.data();
}

void CString::ReleaseBuffer(int newLength) {
  // The search is bounded by the size, so a buffer filled without a zero keeps its full length. An
  // explicit length can shorten the text but not extend it.
  if (newLength < 0)
    data_.resize(strnlen(data_.data(), data_.size()));
  else
    data_.resize(Clamp(newLength, data_.size()));
}
