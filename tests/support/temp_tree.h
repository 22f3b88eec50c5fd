#pragma once

// TempTree: a fresh temporary directory for one test, mapped to a drive letter for its lifetime,
// with helpers that build and inspect it through plain POSIX calls (not through the layer under
// test).
//
//   dtesk::test::TempTree tree;                      // /tmp/dtesk-XXXXXX mapped to T:
//   tree.WriteFile("Resource/ZAQE.CNF", "text");     // parents created as needed
//   CFile f; f.Open(tree.Win("resource/zaqe.cnf").c_str(), CFile::modeRead);
//   EXPECT_EQ(tree.ReadFile("Resource/ZAQE.CNF"), "text");
//
// Relative paths use '/' and the bytes of the names on disk; Win() turns them into "T:\..." paths
// (bytes unchanged, so give it code-page bytes for names that are not ASCII).

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "dtesk/types.h"

namespace dtesk::test {

class TempTree {
 public:
  explicit TempTree(char drive = 'T');
  ~TempTree();  // unmaps the drive and removes the tree (read-only entries included)
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  char Drive() const { return m_drive; }
  const std::string& PosixRoot() const { return m_root; }
  // "T:\" + relative with '/' turned into '\' ("" gives the drive root "T:\").
  std::string Win(std::string_view relative = "") const;
  // PosixRoot() + "/" + relative ("" gives the root).
  std::string Posix(std::string_view relative = "") const;

  void WriteFile(std::string_view relative, std::string_view content = "",
                 mode_t mode = 0644) const;
  void MakeDir(std::string_view relative, mode_t mode = 0755) const;
  // Stores `attributes` as user.DOSATTRIB in the text form ("0x21").
  void SetDosAttributes(std::string_view relative, DWORD attributes) const;
  // Stores a raw user.DOSATTRIB value (for the binary form).
  void SetDosAttributeValue(std::string_view relative, std::string_view value) const;
  // The raw user.DOSATTRIB value, "" when there is none.
  std::string DosAttributeValue(std::string_view relative) const;
  void Chmod(std::string_view relative, mode_t mode) const;
  mode_t Mode(std::string_view relative) const;  // permission bits
  std::string ReadFile(std::string_view relative) const;
  bool Exists(std::string_view relative) const;  // lstat succeeds
  // Names in the directory (no "." and ".."), sorted bytewise.
  std::vector<std::string> List(std::string_view relative = "") const;

 private:
  char m_drive;
  std::string m_root;
};

}  // namespace dtesk::test
