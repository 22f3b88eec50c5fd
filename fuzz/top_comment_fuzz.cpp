// The top-comment reader and the header readers of the engine, on a real file: the input is the
// file's content, behind one byte that sets the comment buffer's size (1 to 64 bytes) and one that
// picks the code page (double-byte code pages change which bytes may match).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "dtesk/dtesk.h"
#include "dtesk/tables.h"
#include "fuzz_tree.h"
#include "platform/platform.h"

namespace {

const S_RawFileInf kKinds[] = {{TRUE, "", nullptr, ".src", 0, 0}};
const bool kKindsKnown = (dtesk::engine::KnowKindTable(dtesk::engine::TableOf(kKinds)), true);
const unsigned kCodePages[] = {1252, 932, 936, 950};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static dtesk::fuzz::FuzzTree tree('F');
  static VEZTeskZAQMFileHandler handler;
  if (size < 2) return 0;
  const LONG commentSize = 1 + data[0] % 64;
  dtesk::platform::SetCodePage(kCodePages[data[1] % 4]);
  tree.WriteFile("PROG.src", std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));

  CString fileName = "PROG";
  CString projectPath = tree.Win().c_str();
  // The buffer is exactly commentSize bytes, so writing past it is out of bounds.
  std::vector<char> comment(static_cast<std::size_t>(commentSize), 'x');
  const int result = handler.GetTopComment_IEC1131(comment.data(), commentSize, &fileName, 0,
                                                   &projectPath, kKinds);
  Check(std::memchr(comment.data(), '\0', comment.size()) != nullptr);
  if (!result) Check(comment[0] == '\0');

  _STCOMMONHEADER_EX info{};
  Check(handler.GetHeaderInfEx(&fileName, 0, &projectPath, &info, kKinds) == TRUE);
  Check(info.szTitle[32] == '\0');
  unsigned char header[64];
  Check(handler.GetCommonHeader(&fileName, 0, &projectPath, header, kKinds) == TRUE);
  return 0;
}
