#include "support/temp_tree.h"

namespace dtesk::test {

std::string TempTree::Win(std::string_view relative) const {
  std::string path = m_winRoot;
  for (char c : relative) path += c == '/' ? '\\' : c;
  return path;
}

std::string TempTree::Posix(std::string_view relative) const {
  return relative.empty() ? m_root : m_root + "/" + std::string(relative);
}

}  // namespace dtesk::test
