// The readers of the two ZAQE text files: "ZAQE.CNF" (its first 128 bytes, zero-filled past the
// end of the file) and "HOBT.CNF" (its first 100 bytes). Fields taken apart must stay within
// their byte ranges, and a text written by the composers must read back as written.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/zaqe/config_image.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<unsigned char, dtesk::zaqe::kCnfReadSize> cnf{};
  std::copy_n(data, std::min(size, cnf.size()), cnf.begin());
  const dtesk::zaqe::CnfContent content = dtesk::zaqe::ParseCnf(cnf);
  Check(content.title.size() <= 32);
  Check(content.extraText.size() <= 20);
  Check(content.pcName.size() <= 3 && content.exName.size() <= 3);
  Check(content.pcName.empty() || content.exName.empty());

  const std::string text(reinterpret_cast<const char*>(data),
                         std::min(size, dtesk::zaqe::kMotionReadSize));
  if (const auto cpu = dtesk::zaqe::ParseMotionCpu(text)) {
    Check(text.rfind("CPU=", 0) == 0);
    Check(cpu->size() + 4 < text.size());
    Check(cpu->find('\n') == std::string::npos);
  }

  // The input as a title: what the composers write reads back cut and trimmed.
  const std::string_view title(reinterpret_cast<const char*>(data),
                               std::min<std::size_t>(size, 40));
  const std::string project = dtesk::zaqe::ComposeProjectCnf(title);
  Check(project.size() == dtesk::zaqe::kProjectCnfSize);
  std::array<unsigned char, dtesk::zaqe::kCnfReadSize> image{};
  std::copy(project.begin(), project.end(), image.begin());
  const dtesk::zaqe::CnfContent back = dtesk::zaqe::ParseCnf(image);
  Check(back.form == dtesk::zaqe::CnfContent::Form::project);
  Check(title.substr(0, 32).starts_with(back.title));

  const std::string sub = dtesk::zaqe::ComposeSubProjectCnf({"G10", "30", "XG2"}, title, title);
  Check(sub.size() == dtesk::zaqe::kSubProjectCnfSize);
  std::array<unsigned char, dtesk::zaqe::kCnfReadSize> subImage{};
  std::copy(sub.begin(), sub.end(), subImage.begin());
  const dtesk::zaqe::CnfContent subBack = dtesk::zaqe::ParseCnf(subImage);
  Check(subBack.form == dtesk::zaqe::CnfContent::Form::subProject);
  Check(subBack.exName == "XG2" && subBack.pcName.empty());
  return 0;
}
