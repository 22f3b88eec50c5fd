#include "formats/zaqr/information_file.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/zaqr/zaqr_file_handler.h"

namespace dtesk::zaqr {
namespace {

std::string Image(WORD level, const char* title, WORD cpuType = 0, const char* cpuName = "") {
    const ZaqrPrjInf info{level, title, cpuName, cpuType};
    const std::vector<BYTE> image = InformationFileImage(info, VEZTeskZAQRFileHandler::m_ZaqrCpuTypeInfo);
    return std::string(image.begin(), image.end());
}

std::string Ff(std::size_t count) { return std::string(count, '\xFF'); }

std::string TitleHeader(const std::string& paddedTitle) {
    return std::string("\x40\x00\x22\x01", 4) + paddedTitle;
}

TEST(InformationFile, ProjectFileHoldsTheTitleAlone) {
    EXPECT_EQ(Image(1, "Line one"), TitleHeader("Line one" + std::string(24, ' ')) + Ff(28));
}

TEST(InformationFile, TitleIsCutTo32Bytes) {
    const std::string title(40, 'T');
    EXPECT_EQ(Image(1, title.c_str()), TitleHeader(std::string(32, 'T')) + Ff(28));
}

TEST(InformationFile, SubProjectWithATableCpu) {
    // Host code 0x0022 is file code 0x0013; its model name "ZQ-13H" keeps 5 bytes.
    const std::string expected = TitleHeader("CPU one" + std::string(25, ' ')) +
                                 std::string("\x04\x02\x13\x00", 4) + Ff(24) +
                                 std::string("\x08\x00\x00", 3) + "ZQ-13";
    EXPECT_EQ(Image(2, "CPU one", 0x0022, "ignored"), expected);
}

TEST(InformationFile, SubProjectWithAnUnknownCpuKeepsItsCodeAndName) {
    const std::string expected = TitleHeader(std::string(32, ' ')) +
                                 std::string("\x04\x02\x34\x12", 4) + Ff(24) +
                                 std::string("\x08\x00\x00", 3) + "AB   ";
    EXPECT_EQ(Image(2, "", 0x1234, "AB"), expected);
    EXPECT_EQ(Image(2, "", 0x1234, "LONGNAME").substr(67), "LONGN");
}

TEST(InformationFile, OtherLevelsGiveTheLongFormWithoutCpu) {
    EXPECT_EQ(Image(3, "X"), TitleHeader("X" + std::string(31, ' ')) + Ff(36));
    EXPECT_EQ(Image(0, "X").size(), 72u);
}

}  // namespace
}  // namespace dtesk::zaqr
