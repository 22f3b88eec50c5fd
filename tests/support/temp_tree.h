#pragma once

// TempTree: a fresh temporary directory for one test, with helpers that build and inspect it
// through the system's own calls (not through the layer under test). On Linux it is mapped to a
// drive letter for its lifetime; on Windows, which has its drives, it lies in the real temporary
// directory and the layer sees it by its native path.
//
//   dtesk::test::TempTree tree;                      // Linux: /tmp/dtesk-XXXXXX mapped to T:
//   tree.WriteFile("Resource/ZAQE.CNF", "text");     // parents created as needed
//   CFile f; f.Open(tree.Win("resource/zaqe.cnf").c_str(), CFile::modeRead);
//   EXPECT_EQ(tree.ReadFile("Resource/ZAQE.CNF"), "text");
//
// Relative paths use '/' and the names as UTF-8 (on Linux: the bytes of the names on disk, which
// may be raw code-page bytes too); Win() turns them into the layer's paths ("T:\..." on Linux,
// "C:\Users\...\Temp\dtesk-XXXXXX\..." on Windows) with their bytes unchanged, so give it
// code-page bytes for names that are not ASCII.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "dtesk/types.h"

namespace dtesk::test {

// An entry's access and modification times in nanoseconds since 1970 (Windows keeps them in steps
// of 100 ns).
struct EntryTimes {
  std::int64_t accessed = 0;
  std::int64_t modified = 0;
};

class TempTree {
 public:
  explicit TempTree(char drive = 'T');
  ~TempTree();  // unmaps the drive and removes the tree (read-only entries included)
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The drive the layer sees the tree on (on Windows: the temporary directory's).
  char Drive() const { return m_drive; }
  // The tree's directory as the system names it (on Windows: the native path, ASCII).
  const std::string& PosixRoot() const { return m_root; }
  // The tree's root as the layer sees it, with its trailing separator, + relative with '/' turned
  // into '\' (on Linux "" gives the drive root "T:\").
  std::string Win(std::string_view relative = "") const;
  // The root of the drive the tree lies on, as the layer sees it, + relative as for Win(): on Linux
  // the tree's own root (what Win gives); on Windows the root of the temporary directory's drive
  // ("C:\"), which is not the tree's, so a test only reads there.
  std::string DriveRoot(std::string_view relative = "") const;
  // PosixRoot() + "/" + relative ("" gives the root).
  std::string Posix(std::string_view relative = "") const;

  void WriteFile(std::string_view relative, std::string_view content = "",
                 mode_t mode = 0644) const;
  void MakeDir(std::string_view relative, mode_t mode = 0755) const;
  // Stores `attributes` as user.DOSATTRIB in the text form ("0x21"); on Windows sets them with
  // SetFileAttributes.
  void SetDosAttributes(std::string_view relative, DWORD attributes) const;
  // Linux only: stores a raw user.DOSATTRIB value (for the binary form).
  void SetDosAttributeValue(std::string_view relative, std::string_view value) const;
  // The raw user.DOSATTRIB value, "" when there is none; on Windows the attribute word in its text
  // form ("0x21"), which Windows keeps itself.
  std::string DosAttributeValue(std::string_view relative) const;
  // Sets the entry's access and modification times (seconds since 1970; a directory too).
  void SetTimes(std::string_view relative, std::time_t accessed, std::time_t modified) const;
  EntryTimes Times(std::string_view relative) const;
  // On Windows only the owner's write bit counts: without it the entry is made read-only.
  void Chmod(std::string_view relative, mode_t mode) const;
  mode_t Mode(std::string_view relative) const;  // permission bits
  std::string ReadFile(std::string_view relative) const;
  bool Exists(std::string_view relative) const;  // lstat succeeds
  // Removes the file (or, on Linux, the link itself) behind the layer's back.
  void Remove(std::string_view relative) const;
  // Names in the directory (no "." and ".."), sorted bytewise.
  std::vector<std::string> List(std::string_view relative = "") const;

 private:
  char m_drive;
  std::string m_winRoot;  // what Win("") gives
  std::string m_root;
};

}  // namespace dtesk::test
