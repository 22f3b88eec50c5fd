/*
 * Builds a test's paths by joining strings, without touching the disk: Below() swaps each '/' for
 * '\' in the layer's form, so "a/b" under "T:\" becomes "T:\a\b".
 */
#include "support/temp_tree.h"

namespace dtesk::test {

namespace {

std::string Below(std::string root, std::string_view relative) {
  for (char c : relative) root += c == '/' ? '\\' : c;
  return root;
}

}  // namespace

std::string TempTree::Win(std::string_view relative) const { return Below(m_winRoot, relative); }

std::string TempTree::DriveRoot(std::string_view relative) const {
  return Below({m_drive, ':', '\\'}, relative);
}

std::string TempTree::Posix(std::string_view relative) const {
  return relative.empty() ? m_root : m_root + "/" + std::string(relative);
}

}  // namespace dtesk::test
