/*
 * Compares whole information file images byte by byte for each project level. The expected images
 * are put together from a 36-byte title header, runs of 0xFF and, for level 2, the CPU fields.
 */
#include "formats/zaqr/information_file.h"

#include <gtest/gtest.h>

#include <string>

namespace dtesk::zaqr {
namespace {

std::string Image(WORD level, const char* title, WORD fileCode = 0, const char* cpuName = "") {
  // The last two values are fillers that must not show up in any image.
  const ZaqrPrjInf info{level, title, "unused", 0x7777};
  const std::vector<BYTE> image = InformationFileImage(info, fileCode, cpuName);
  return std::string(image.begin(), image.end());
}

std::string Ff(std::size_t count) { return std::string(count, '\xFF'); }

std::string TitleHeader(const std::string& paddedTitle) {
  // The explicit length keeps the zero byte, which would otherwise end the string.
  return std::string("\x40\x00\x22\x01", 4) + paddedTitle;
}

TEST(InformationFile, ProjectFileHoldsTheTitleAlone) {
  EXPECT_EQ(Image(1, "Line one"), TitleHeader("Line one" + std::string(24, ' ')) + Ff(28));
}

TEST(InformationFile, TitleIsCutTo32Bytes) {
  const std::string title(40, 'T');
  EXPECT_EQ(Image(1, title.c_str()), TitleHeader(std::string(32, 'T')) + Ff(28));
}

TEST(InformationFile, SubProjectCarriesCpuCodeAndFiveBytesOfTheName) {
  // The code is stored low byte first, so 0x0013 becomes 13 00; "ZQ-13H" loses its sixth
  // character, while "AB" gains three blanks.
  const std::string expected = TitleHeader("CPU one" + std::string(25, ' ')) +
                               std::string("\x04\x02\x13\x00", 4) + Ff(24) +
                               std::string("\x08\x00\x00", 3) + "ZQ-13";
  EXPECT_EQ(Image(2, "CPU one", 0x0013, "ZQ-13H"), expected);
  EXPECT_EQ(Image(2, "", 0x1234, "AB").substr(36),
            std::string("\x04\x02\x34\x12", 4) + Ff(24) + std::string("\x08\x00\x00", 3) + "AB   ");
}

TEST(InformationFile, OtherLevelsGiveTheLongFormWithoutCpu) {
  EXPECT_EQ(Image(3, "X"), TitleHeader("X" + std::string(31, ' ')) + Ff(36));
  // 36 + 36 bytes, as long as the level 2 image.
  EXPECT_EQ(Image(0, "X").size(), 72u);
}

}  // namespace
}  // namespace dtesk::zaqr
