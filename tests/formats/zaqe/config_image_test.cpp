/*
 * Checks the byte images of the configuration files in memory, without touching a disk. The
 * composing functions are compared with literal images and offsets, and their output is then fed
 * through ReadBuffer into ParseCnf, so writer and reader are tested against each other.
 * ParseMotionCpu is tested on its own with hand-written texts. The tests fix field widths and
 * offsets, so a change to a line's layout shows up here first as a shifted offset.
 */
#include "formats/zaqe/config_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace {

using dtesk::zaqe::CnfContent;
using dtesk::zaqe::ComposeProjectCnf;
using dtesk::zaqe::ComposeSubProjectCnf;
using dtesk::zaqe::ParseCnf;
using dtesk::zaqe::ParseMotionCpu;

// ParseCnf takes a buffer of fixed size. A shorter file leaves zero bytes behind its text, and
// those mark where it ends; a longer one is cut at the buffer size.
std::array<unsigned char, dtesk::zaqe::kCnfReadSize> ReadBuffer(const std::string& file) {
  std::array<unsigned char, dtesk::zaqe::kCnfReadSize> bytes{};
  std::memcpy(bytes.data(), file.data(), std::min(file.size(), bytes.size()));
  return bytes;
}

TEST(ZaqeCnfImage, ProjectFormIsFortyOneBytes) {
  // The title has 9 characters and is padded with 23 blanks to 32. With the 7-byte key and the
  // line end that makes 41 bytes.
  EXPECT_EQ(ComposeProjectCnf("Plant one"), "TITLE1=Plant one" + std::string(23, ' ') + "\r\n");
  const std::string cut = ComposeProjectCnf(std::string(40, 'T'));
  EXPECT_EQ(cut, "TITLE1=" + std::string(32, 'T') + "\r\n");
}

TEST(ZaqeCnfImage, SubProjectFormIsOneHundredEighteenBytesInSixLines) {
  const std::string image = ComposeSubProjectCnf({"B2 ", "40", "XB "}, "Line two", "Second");
  EXPECT_EQ(image,
            "PCNAME=B2 \r\n"
            "PCFLAG=40\r\n"
            "TITLE1=Line two" +
                std::string(24, ' ') +
                "\r\n"
                "TITLE2=Second" +
                std::string(14, ' ') +
                "\r\n"
                "EX_COM=1111\r\n"
                "EXNAME=XB \r\n");
  // The six lines take 12, 11, 41, 29, 13 and 12 bytes.
  EXPECT_EQ(image.size(), 118u);
}

TEST(ZaqeCnfImage, SubProjectFieldsAreCutToTheirWidthsAndBlankWhenUnknown) {
  const std::string image =
      ComposeSubProjectCnf({"", "", ""}, std::string(33, 'a'), std::string(21, 'b'));
  EXPECT_EQ(image.size(), 118u);
  // Each offset is the start of a line plus its 7-byte key: 0, 12, 23, 64 and 106 give 7, 19, 30,
  // 71 and 113. The title checks include the line end, to show that the surplus character did not
  // push it along.
  EXPECT_EQ(image.substr(7, 3), "   ");
  EXPECT_EQ(image.substr(19, 2), "  ");
  EXPECT_EQ(image.substr(30, 34), std::string(32, 'a') + "\r\n");
  EXPECT_EQ(image.substr(71, 22), std::string(20, 'b') + "\r\n");
  EXPECT_EQ(image.substr(113, 5), "   \r\n");
}

TEST(ZaqeCnfImage, ParsesBothFormsTrimmingTitlesButNotNames) {
  const CnfContent project = ParseCnf(ReadBuffer(ComposeProjectCnf(std::string(40, 'T'))));
  EXPECT_EQ(project.form, CnfContent::Form::project);
  EXPECT_EQ(project.title, std::string(32, 'T'));

  const std::string sub = ComposeSubProjectCnf({"B2 ", "40", "XD "}, "Line  ", "Two  ");
  const CnfContent full = ParseCnf(ReadBuffer(sub));
  EXPECT_EQ(full.form, CnfContent::Form::subProject);
  EXPECT_EQ(full.title, "Line");
  EXPECT_EQ(full.extraText, "Two");
  EXPECT_EQ(full.exName, "XD ");
  // The PC name is left empty when an EXNAME was found, so a caller sees one name to resolve and
  // not two.
  EXPECT_EQ(full.pcName, "");

  // Ending before the EXNAME line, the file is resolved through its PC name.
  const CnfContent shortFile = ParseCnf(ReadBuffer(sub.substr(0, 106)));
  EXPECT_EQ(shortFile.pcName, "B2 ");
  EXPECT_EQ(shortFile.exName, "");
}

TEST(ZaqeCnfImage, ReadsFieldsOfAShortFileUpToTheFirstZeroByte) {
  const CnfContent content = ParseCnf(ReadBuffer("PCNAME=A"));
  EXPECT_EQ(content.form, CnfContent::Form::subProject);
  EXPECT_EQ(content.pcName, "A");
  EXPECT_EQ(content.title, "");
  // The first key alone decides the form, and TITLE2 opens neither of them.
  EXPECT_EQ(ParseCnf(ReadBuffer("TITLE2=x")).form, CnfContent::Form::unknown);
  EXPECT_EQ(ParseCnf(ReadBuffer("")).form, CnfContent::Form::unknown);
}

TEST(ZaqeMotionImage, TakesTheFirstLineAfterCpuOnlyWhenItEndsWithLineFeed) {
  struct Case {
    std::string text;
    // An empty value and no value differ: "CPU=" with a line feed is well formed and gives an
    // empty model, while nullopt marks the text as malformed.
    std::optional<std::string> value;
  };
  // The text with the zero byte is built with an explicit length of 9, since a plain literal would
  // end at that byte and the line feed behind it would be lost.
  const Case cases[] = {
      {"CPU=MCU3200\nOS=X\n", "MCU3200"},
      {"CPU=MCU3200\r\nOS=X\n", "MCU3200\r"},  // a CR belongs to the value
      {"CPU=\n", ""},
      {"CPU=MCU3200", std::nullopt},                   // the line end is required
      {"OS=X\nCPU=MCU3200\n", std::nullopt},           // the first line must be the CPU line
      {std::string("CPU=A\0\nB\n", 9), std::nullopt},  // the text ends at the first zero byte
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseMotionCpu(c.text), c.value) << c.text;
  }
}

}  // namespace
