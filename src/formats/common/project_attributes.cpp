/*
 * Applies the length limits on project names and on the paths to classify. Both count bytes, not
 * characters, so shortening a name has to step over double-byte characters whole.
 */
#include "formats/common/project_attributes.h"

#include <array>
#include <string>

namespace dtesk::attributes {
namespace {

constexpr int kDriveRootLength = 3;

// The current directory's drive root ("C:\"), or nothing when it has no Windows form.
std::optional<CString> CurrentDriveRoot() {
  std::array<char, MAX_PATH> buffer{};
  DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
  // A buffer that is too small yields the size needed, terminating zero included: for 300, the
  // second call gets 300 bytes and returns 299. A failure returns 0 and is caught by the test for
  // the root's length.
  if (length >= buffer.size()) {
    std::string large(length, '\0');
    length = GetCurrentDirectoryA(length, large.data());
    if (length == 0 || length >= large.size()) return std::nullopt;
    return CString(large.c_str(), kDriveRootLength);
  }
  if (length < kDriveRootLength) return std::nullopt;
  return CString(buffer.data(), kDriveRootLength);
}

}  // namespace

bool IsLongProjectName(const CString& name) { return name.GetLength() > kLongestProjectName; }

CString ShortenedProjectName(const CString& name) {
  int length = 0;
  // Seven single bytes followed by a double-byte character stop at 7, since 7 + 2 exceeds 8.
  while (length < name.GetLength()) {
    const bool pair = crt::_ismbblead(static_cast<unsigned char>(name.GetAt(length))) &&
                      length + 1 < name.GetLength();
    const int step = pair ? 2 : 1;
    if (length + step > kLongestProjectName) break;
    length += step;
  }
  return name.Left(length);
}

std::optional<CString> FullPathToClassify(const CString& path) {
  CString trimmed = path;
  trimmed.TrimRight();
  // Trimming only decides whether the path is blank; a path that is not goes on untrimmed.
  const std::optional<CString> source = trimmed.IsEmpty() ? CurrentDriveRoot() : path;
  if (!source) return std::nullopt;
  std::array<char, MAX_PATH> buffer{};
  if (crt::_fullpath(buffer.data(), *source, buffer.size()) == nullptr) return std::nullopt;
  CString full(buffer.data());
  if (full.GetLength() > kLongestClassifiedPath) return std::nullopt;
  return full;
}

}  // namespace dtesk::attributes
