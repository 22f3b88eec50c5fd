#pragma once

// A relative path of directories whose full path passes 260 bytes in code page 932 while its
// UTF-16 form stays short: each name is 20 double-byte characters (40 bytes in the code page, 60
// in UTF-8, 20 UTF-16 units), so that Windows itself still lets the directory be made, named and
// made current, and only the layer's byte limit is met. Seven levels below a short first name give
// more than 290 bytes below any tree root.

#include <string>

namespace dtesk::test {

struct DoubleBytePath {
  std::string onDisk;      // UTF-8, for TempTree's helpers
  std::string inCodePage;  // code page 932, for TempTree::Win
};

inline DoubleBytePath DoubleByteDirectories(const std::string& first, int levels = 7) {
  DoubleBytePath path{first, first};
  for (int level = 0; level < levels; ++level) {
    path.onDisk += '/';
    path.inCodePage += '/';
    for (int i = 0; i < 20; ++i) {
      path.onDisk += "\xE3\x81\x82";  // あ
      path.inCodePage += "\x82\xA0";
    }
  }
  return path;
}

}  // namespace dtesk::test
