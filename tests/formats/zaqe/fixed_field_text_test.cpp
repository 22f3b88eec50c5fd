// Titles and names written into the fixed fields of the information files (ZAQR.DAT, ZAQ.DAT) and
// the configuration files (ZAQE.CNF): text longer than its field is cut at the last whole
// character, so no field ends in a lead byte without its trail byte.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/zaqe/config_image.h"
#include "formats/zaqr/information_file.h"

namespace {

std::string Bytes(const std::vector<BYTE>& image) {
  return std::string(image.begin(), image.end());
}

struct Writer {
  const char* field;
  std::size_t offset;
  std::size_t width;
  std::function<std::string(const std::string&)> write;  // the whole file image for one value
};

std::string ZaqrImage(WORD level, const std::string& title, const std::string& cpuName) {
  const ZaqrPrjInf info{level, CString(title.c_str()), CString(), 0x22};
  return Bytes(dtesk::zaqr::InformationFileImage(info, 0x22, CString(cpuName.c_str())));
}

std::string SubProjectCnf(const std::string& pcName, const std::string& title1,
                          const std::string& title2, const std::string& exName) {
  return dtesk::zaqe::ComposeSubProjectCnf({pcName, "01", exName}, title1, title2);
}

TEST(FixedFieldText, ATextLongerThanItsFieldIsCutAtTheLastWholeCharacter) {
  const Writer writers[] = {
      {"ZAQR.DAT title", 4, 32, [](const std::string& v) { return ZaqrImage(1, v, ""); }},
      {"ZAQ.DAT title", 4, 32, [](const std::string& v) { return ZaqrImage(2, v, "CPU"); }},
      {"ZAQ.DAT CPU name", 67, 5, [](const std::string& v) { return ZaqrImage(2, "T", v); }},
      {"ZAQE.CNF project title", 7, 32,
       [](const std::string& v) { return dtesk::zaqe::ComposeProjectCnf(v); }},
      {"ZAQE.CNF PCNAME", 7, 3,
       [](const std::string& v) { return SubProjectCnf(v, "T", "U", "EX"); }},
      {"ZAQE.CNF TITLE1", 30, 32,
       [](const std::string& v) { return SubProjectCnf("PC", v, "U", "EX"); }},
      {"ZAQE.CNF TITLE2", 71, 20,
       [](const std::string& v) { return SubProjectCnf("PC", "T", v, "EX"); }},
      {"ZAQE.CNF EXNAME", 113, 3,
       [](const std::string& v) { return SubProjectCnf("PC", "T", "U", v); }},
  };
  const std::string so = "\x83\x5C";  // ソ
  for (const Writer& w : writers) {
    struct Value {
      std::string text;
      std::size_t kept;  // bytes of it in the field
    };
    std::string characters;
    while (characters.size() < w.width + 2) characters += so;
    const Value values[] = {
        {std::string(w.width - 1, 'A') + so, w.width - 1},  // straddles the end: left out whole
        {std::string(w.width - 2, 'A') + so, w.width},      // ends exactly at the end
        {characters, w.width - w.width % 2},                // double-byte text throughout
        {std::string(w.width + 1, 'A'), w.width},           // single-byte text: cut at the width
    };
    for (const Value& v : values) {
      SCOPED_TRACE(std::string(w.field) + ": " + v.text);
      const std::string image = w.write(v.text);
      ASSERT_GE(image.size(), w.offset + w.width);
      EXPECT_EQ(image.substr(w.offset, w.width),
                v.text.substr(0, v.kept) + std::string(w.width - v.kept, ' '));
      // Everything else is the image of the text the field holds.
      EXPECT_EQ(image, w.write(v.text.substr(0, v.kept)));
    }
  }
}

}  // namespace
