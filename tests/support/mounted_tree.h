#pragma once

// MountedTree: a fresh file system mounted for one test and mapped to a drive letter, with a second
// path to the same files that bypasses the mount's own view: the backing directory of a bindfs
// (FUSE) mount, where plain POSIX calls change the tree without any event reaching the mount's
// watchers, or, for the local controls (tmpfs, a loop-mounted ext4 image), the mount itself.
//
//   std::string whyNot;
//   auto tree = dtesk::test::MountedTree::Mount(dtesk::test::MountKind::kBindfs, whyNot);
//   if (!tree) GTEST_SKIP() << whyNot;
//   tree->WriteUnderneath("Prog/A.DAT", "text");   // parents created as needed
//   CFile f; f.Open(tree->Win("PROG\\a.dat").c_str(), CFile::modeRead);
//
// The destructor unmaps the drive and unmounts (lazily when the mount is still busy), then removes
// everything it made.

#include <memory>
#include <string>
#include <string_view>

namespace dtesk::test {

// kBindfs turns the kernel's caching of names and attributes off, so that every stale answer is
// the library's own; kBindfsKernelCache keeps FUSE's default one-second caching on top of it.
enum class MountKind { kBindfs, kBindfsKernelCache, kTmpfs, kExt4 };

const char* MountKindName(MountKind kind);

class MountedTree {
 public:
  // Mounts a tree of `kind`, or returns null with `whyNot` telling what is missing (bindfs or
  // /dev/fuse not installed, no right to mount, no loop device).
  static std::unique_ptr<MountedTree> Mount(MountKind kind, std::string& whyNot, char drive = 'S');
  ~MountedTree();
  MountedTree(const MountedTree&) = delete;
  MountedTree& operator=(const MountedTree&) = delete;

  MountKind Kind() const { return m_kind; }
  // "S:\" + relative with '/' turned into '\'.
  std::string Win(std::string_view relative = "") const;
  // The path the library sees (under the mount point).
  std::string Mounted(std::string_view relative = "") const;
  // The same entry reached underneath the mount.
  std::string Underneath(std::string_view relative = "") const;

  void WriteUnderneath(std::string_view relative, std::string_view content) const;
  std::string ReadUnderneath(std::string_view relative) const;  // "" when it cannot be read
  bool ExistsUnderneath(std::string_view relative) const;

 private:
  MountedTree(MountKind kind, char drive, std::string base);
  bool IsFuse() const {
    return m_kind == MountKind::kBindfs || m_kind == MountKind::kBindfsKernelCache;
  }
  bool MountIt(std::string& whyNot);

  MountKind m_kind;
  char m_drive;
  std::string m_base;        // the temporary directory holding everything below
  std::string m_mountPoint;  // m_base + "/mnt"
  std::string m_backing;     // where changes are made underneath
  bool m_mounted = false;
  bool m_mapped = false;
};

}  // namespace dtesk::test
