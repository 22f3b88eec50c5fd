/*
 * Composes and parses the fixed-layout text of the configuration files. Each value sits at a fixed
 * offset, so composing starts from an image of blanks, lays keys and line ends, then puts the
 * values into the gaps. Parsing uses the same Field constants, so a changed offset affects both
 * directions and files already written. The motion file is the exception: its value is found by
 * key and line end.
 */
#include "formats/zaqe/config_image.h"

#include <algorithm>

#include "dtesk/separators.h"

namespace dtesk::zaqe {
namespace {

constexpr std::string_view kTitle1Key = "TITLE1=";
constexpr std::string_view kPcNameKey = "PCNAME=";
constexpr std::string_view kExNameKey = "EXNAME=";
constexpr std::string_view kMotionCpuKey = "CPU=";

// Fields of the sub-project form: offset and width of each value.
struct Field {
  std::size_t offset;
  std::size_t width;
};
// A value starts right after its seven-character key and is followed by CR LF. PCNAME= at 0 thus
// has its value at 7 to 9, its line end at 10 and the next key at 12; widening a field moves all
// that follow it.
constexpr Field kProjectTitle{7, 32};
constexpr Field kPcName{7, 3};
constexpr Field kPcFlag{19, 2};
constexpr Field kSubTitle1{30, 32};
constexpr Field kSubTitle2{71, 20};
constexpr Field kExCom{100, 4};
constexpr Field kExNameKeyField{106, 7};
constexpr Field kExName{113, 3};

// Copies the whole characters of value that fit in the field's width into the blank-filled image
// (a double-byte character that would straddle the end of the field is left out, never half
// written).
void Lay(std::string& image, Field field, std::string_view value) {
  // As many bytes are replaced as are written, so the image keeps its length and the rest of the
  // field stays blank. A 40-byte title in a field of 32 keeps 32 bytes, or 31 when the last would
  // be half a character.
  const std::size_t kept = platform::WholeCharPrefixLength(value, field.width);
  image.replace(field.offset, kept, value.substr(0, kept));
}

// Leaves width bytes untouched between key and line end: for PCFLAG= at 12 with width 2, the CR LF
// goes to 12 + 7 + 2 = 21.
void LayLine(std::string& image, std::size_t offset, std::string_view key, std::size_t width) {
  image.replace(offset, key.size(), key);
  image.replace(offset + key.size() + width, 2, "\r\n");
}

std::string Text(const std::array<unsigned char, kCnfReadSize>& bytes, Field field) {
  const auto* begin = reinterpret_cast<const char*>(bytes.data()) + field.offset;
  // A value that fills its field has no zero after it, so the search stops at the field's width.
  const auto* end = std::find(begin, begin + field.width, '\0');
  return std::string(begin, end);
}

// Lists the characters itself because std::isspace depends on the locale and must not be given a
// negative char, such as a byte of a double-byte character.
bool IsTrailingSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string TrimmedText(const std::array<unsigned char, kCnfReadSize>& bytes, Field field) {
  std::string text = Text(bytes, field);
  while (!text.empty() && IsTrailingSpace(text.back())) text.pop_back();
  return text;
}

bool KeyAt(const std::array<unsigned char, kCnfReadSize>& bytes, std::size_t offset,
           std::string_view key) {
  // Nothing checks the range here: offset plus key length must stay within kCnfReadSize.
  return std::equal(key.begin(), key.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char k, unsigned char b) { return static_cast<unsigned char>(k) == b; });
}

}  // namespace

std::string ComposeProjectCnf(std::string_view title) {
  std::string image(kProjectCnfSize, ' ');
  LayLine(image, 0, kTitle1Key, kProjectTitle.width);
  Lay(image, kProjectTitle, title);
  return image;
}

std::string ComposeSubProjectCnf(const SubProjectCpuNames& cpu, std::string_view title1,
                                 std::string_view title2) {
  std::string image(kSubProjectCnfSize, ' ');
  LayLine(image, 0, kPcNameKey, kPcName.width);
  LayLine(image, 12, "PCFLAG=", kPcFlag.width);
  LayLine(image, 23, kTitle1Key, kSubTitle1.width);
  LayLine(image, 64, "TITLE2=", kSubTitle2.width);
  LayLine(image, 93, "EX_COM=", kExCom.width);
  LayLine(image, kExNameKeyField.offset, kExNameKey, kExName.width);
  Lay(image, kPcName, cpu.pcName);
  Lay(image, kPcFlag, cpu.pcFlag);
  Lay(image, kSubTitle1, title1);
  Lay(image, kSubTitle2, title2);
  Lay(image, kExCom, "1111");
  Lay(image, kExName, cpu.exName);
  return image;
}

CnfContent ParseCnf(const std::array<unsigned char, kCnfReadSize>& bytes) {
  CnfContent content;
  // The first key tells the forms apart, since the sub-project form has its TITLE1= at 23, not at
  // 0.
  if (KeyAt(bytes, 0, kTitle1Key)) {
    content.form = CnfContent::Form::project;
    content.title = TrimmedText(bytes, kProjectTitle);
  } else if (KeyAt(bytes, 0, kPcNameKey)) {
    content.form = CnfContent::Form::subProject;
    content.title = TrimmedText(bytes, kSubTitle1);
    content.extraText = TrimmedText(bytes, kSubTitle2);
    // EXNAME= wins over PCNAME=, so at most one name is filled. Unlike the titles, names keep
    // their trailing blanks.
    if (KeyAt(bytes, kExNameKeyField.offset, kExNameKey)) {
      content.exName = Text(bytes, kExName);
    } else {
      content.pcName = Text(bytes, kPcName);
    }
  }
  return content;
}

std::optional<std::string> ParseMotionCpu(std::string_view bytes) {
  // When there is no zero byte, find gives npos and min turns that into the whole length.
  const std::string_view text = bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
  const std::size_t lineEnd = text.find('\n');
  // A first line without its line feed counts as malformed. "CPU=ABC" followed by a line feed
  // gives "ABC", and an empty value gives an empty string, not nullopt.
  if (lineEnd == std::string_view::npos) return std::nullopt;
  const std::string_view firstLine = text.substr(0, lineEnd);
  if (!firstLine.starts_with(kMotionCpuKey)) return std::nullopt;
  return std::string(firstLine.substr(kMotionCpuKey.size()));
}

}  // namespace dtesk::zaqe
