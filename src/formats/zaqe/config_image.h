#pragma once

// Byte images of the two text files that describe ZAQE projects, without any file access:
// "ZAQE.CNF" (41 bytes for a project, 118 for a sub-project; fixed-width lines ended by CR LF) and
// "HOBT.CNF" (the motion controller's text, whose first line "CPU=<model>" is all that is read).

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dtesk::zaqe {

inline constexpr std::size_t kProjectCnfSize = 41;
inline constexpr std::size_t kSubProjectCnfSize = 118;
// Readers take at most this much of "ZAQE.CNF" into a zeroed buffer; bytes past the end read as 0.
inline constexpr std::size_t kCnfReadSize = 128;
// Readers take at most this much of "HOBT.CNF".
inline constexpr std::size_t kMotionReadSize = 100;

// The project form: "TITLE1=" and the title, cut to 32 bytes or padded with blanks.
std::string ComposeProjectCnf(std::string_view title);

// The CPU fields of a sub-project: the table's values, which have exactly their field's width (a
// shorter value leaves the rest blank, a longer one is cut).
struct SubProjectCpuNames {
  std::string_view pcName;  // 3 bytes at offset 7
  std::string_view pcFlag;  // 2 bytes at offset 19
  std::string_view exName;  // 3 bytes at offset 113
};

// The sub-project form: PCNAME, PCFLAG, TITLE1 (32 bytes), TITLE2 (20 bytes), EX_COM=1111, EXNAME.
std::string ComposeSubProjectCnf(const SubProjectCpuNames& cpu, std::string_view title1,
                                 std::string_view title2);

// What the first kCnfReadSize bytes of a "ZAQE.CNF" say. Every field is the text of its byte range
// up to its first zero byte; titles are trimmed of white space on the right, the CPU names are not
// (a blank belongs to a three-byte name).
struct CnfContent {
  enum class Form { project, subProject, unknown };
  Form form = Form::unknown;
  std::string title;      // TITLE1 of either form
  std::string extraText;  // TITLE2 (sub-project form)
  std::string pcName;     // sub-project form without the EXNAME line, else ""
  std::string exName;     // sub-project form with the EXNAME line, else ""
};

CnfContent ParseCnf(const std::array<unsigned char, kCnfReadSize>& bytes);

// The value of the first line of a "HOBT.CNF" after "CPU=" (a CR before the LF belongs to the
// value), or nothing when the text is malformed: no LF, or a first line that does not begin with
// "CPU=". The text is taken up to its first zero byte.
std::optional<std::string> ParseMotionCpu(std::string_view bytes);

}  // namespace dtesk::zaqe
