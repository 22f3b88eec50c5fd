// The wildcard matcher and the full-path builders: a pattern and a name matched both ways, the
// full form of a path against a current directory, its split into drive and components, the
// C-runtime form with a caller's buffer, and the engine's composition of a file's path from a
// project path and a file name. The input is cut into pieces by length bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dtesk/raw_file_handler.h"
#include "dtesk/tables.h"
#include "fuzz_tree.h"
#include "platform/fs/paths.h"
#include "platform/fs/wildcard.h"
#include "platform/platform.h"

namespace {

const S_RawFileInf kKinds[] = {{TRUE, "Prog\\", nullptr, ".prg", 0, 0}};
const unsigned kCodePages[] = {1252, 932, 936, 950};

class Composer : public VEZTeskRawFileHandler {
 public:
  using VEZTeskRawFileHandler::ComposeFilePath;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dtesk::fuzz::Pieces pieces(data, size);
  dtesk::platform::SetCodePage(kCodePages[pieces.Byte() % 4]);
  const std::string pattern(pieces.Next());
  const std::string name(pieces.Next());
  const std::string path(pieces.Next());
  const std::string current = "C:\\" + std::string(pieces.Next(64));

  (void)dtesk::platform::detail::HasWildcards(pattern);
  (void)dtesk::platform::detail::MatchesWildcard(pattern, name);
  (void)dtesk::platform::detail::MatchesWildcard(name, pattern);

  const std::string full = dtesk::platform::detail::FullPathFrom(path, current);
  dtesk::platform::detail::SplitPath split;
  (void)dtesk::platform::detail::SplitFullPath(full, split, false);
  (void)dtesk::platform::detail::SplitFullPath(full, split, true);
  (void)dtesk::platform::WindowsToPosixPath(path);

  // The C-runtime form writes no more than the caller's buffer holds, terminator included.
  const std::size_t room = 1 + pieces.Byte();
  std::vector<char> buffer(room);
  const std::string cPath = path.substr(0, path.find('\0'));
  if (char* written = crt::_fullpath(buffer.data(), cPath.c_str(), room)) {
    Check(written == buffer.data());
    Check(std::memchr(buffer.data(), '\0', room) != nullptr);
  }

  static Composer composer;
  const CString projectPath(path.c_str());
  const CString fileName(name.c_str());
  CString composed;
  if (composer.ComposeFilePath(kKinds[0], &projectPath, &fileName, 0, &composed)) {
    const std::string result(composed);
    Check(result.find(std::string(fileName)) != std::string::npos);
  }
  return 0;
}
