#pragma once

// Every double-byte character of code page 932 whose trail byte is '\' (0x5C) or '|' (0x7C): one
// per lead byte (0x81-0x9F, 0xE0-0xFC) and trail byte, 120 in all. These are the characters a byte
// test would take for a separator or a forbidden character.

#include <string>
#include <vector>

namespace dtesk::test {

inline std::vector<std::string> TrailByteCharacters() {
  std::vector<std::string> characters;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    for (char trail : {'\x5C', '\x7C'}) characters.push_back({static_cast<char>(lead), trail});
  }
  return characters;
}

}  // namespace dtesk::test
